// The window capture plug-in where there is no X server to talk to (a Wayland session without
// X, a headless run): nothing is listed or captured, and every call still answers.
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "engine/plugin_registry.h"
#include "native_plugins/scopelet/linux/scopelet_plugin.h"
#include "testing/channel_call.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QTest>

#include <optional>

using namespace orvanta;

namespace {

using Outcome = testing::ChannelOutcome;

// Leaving out the arguments sends an invalid QVariant, the same null that the data rows pass as
// QVariant().
Outcome call(const QString& method, const QVariant& arguments = {})
{
    return testing::callChannel(QString::fromLatin1(ScopeletPlugin::kChannel), method, arguments);
}

} // namespace

// Drives the plug-in through its channel, as an application would, so that registration, method
// lookup and the encoding of results are tested together. The slots share one registration and the
// process-wide DISPLAY variable.
class TestScopelet : public QObject {
    Q_OBJECT

private:
    PluginRegistry m_registry;

private Q_SLOTS:
    void initTestCase()
    {
        // Cleared before the plug-in is registered, so that neither registration nor a later call
        // can pick up the display of the developer's session.
        qunsetenv("DISPLAY");
        ScopeletPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("ScopeletPlugin")).get());
    }

    void answersWithoutAnXServer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("permission")
            << QStringLiteral("hasScreenCapturePermission") << QVariant() << QVariant(false);
        QTest::newRow("settings") << QStringLiteral("openScreenCaptureSettings") << QVariant()
                                  << QVariant();
        QTest::newRow("list") << QStringLiteral("listRunningApps") << QVariant()
                              << QVariant(QVariantList());
        QTest::newRow("activate") << QStringLiteral("activateApp") << QVariant() << QVariant();
        // The method takes no argument, so a stray integer must give the same answer as null.
        QTest::newRow("argument not read") << QStringLiteral("hasScreenCapturePermission")
                                           << QVariant(qint64(3)) << QVariant(false);
    }

    void answersWithoutAnXServer()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QVariant, expected);

        const Outcome outcome = call(method, arguments);
        QCOMPARE(outcome.kind, QStringLiteral("value"));
        // QVariant's == converts between numeric types, so an integer 0 would equal false.
        // Comparing the types first rules that out; for the null rows both types are invalid.
        QCOMPARE(outcome.value.metaType(), expected.metaType());
        QCOMPARE(outcome.value, expected);
    }

    void refusesTheCapture()
    {
        const Outcome capture = call(QStringLiteral("captureWindowPng"), QStringLiteral("gimp"));
        QCOMPARE(capture.kind, QStringLiteral("platform"));
        QCOMPARE(capture.code, QStringLiteral("no_permission"));
        QCOMPARE(capture.message,
                 std::optional<QString>(QStringLiteral("Screen recording permission not granted")));
        QVERIFY(!capture.details.isValid());

        // The argument is checked first.
        const Outcome badArgs = call(QStringLiteral("captureWindowPng"), qint64(7));
        QCOMPARE(badArgs.code, QStringLiteral("bad_args"));
        // An empty optional means that no message was sent, which differs from an empty string.
        QCOMPARE(badArgs.message, std::optional<QString>());

        // Method names are matched by exact case: a small p in "png" is enough to make the method
        // unknown.
        QCOMPARE(call(QStringLiteral("captureWindowpng"), QStringLiteral("gimp")).kind,
                 QStringLiteral("missing"));
    }

    // A display that nobody serves counts as no X server.
    void treatsADeadDisplayAsNone()
    {
        qputenv("DISPLAY", ":4095");
        // A failing QCOMPARE returns from the slot at once, and the guard clears the variable on
        // that path too.
        const auto restore = qScopeGuard([] { qunsetenv("DISPLAY"); });
        QCOMPARE(call(QStringLiteral("hasScreenCapturePermission")).value, QVariant(false));
        QCOMPARE(call(QStringLiteral("listRunningApps")).value, QVariant(QVariantList()));
        QCOMPARE(call(QStringLiteral("captureWindowPng"), QStringLiteral("gimp")).code,
                 QStringLiteral("no_permission"));
    }
};

// Runs on a QCoreApplication, which loads no platform plug-in and so starts without a display.
QTEST_GUILESS_MAIN(TestScopelet)
#include "tst_scopelet.moc"
