/*
 * Calls the permissions channel through the shared messenger and checks its answers, first without
 * the plug-in and then with it. The slots depend on their order, which Qt Test takes from the
 * declarations: registers() adds the handler that the later slots call, and nothing here takes it
 * away again. Run alone, a later slot would find no handler.
 */
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/grantly/grantly_plugin.h"
#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QTest>

using namespace orvanta;

namespace {
const QString kChannel = QStringLiteral("com.orvanta.app/permissions");

// Blocks until the answer has come. What the call throws must leave this function, since the
// refusals are checked by the exception's type.
QVariant call(const QString& method)
{
    return orvanta::waitFor(MethodChannel(kChannel).invokeMethod(method));
}
} // namespace

class TestGrantly : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run: the messenger keeps routing to its delegate.
    PluginRegistry m_registry;

private Q_SLOTS:
    // Runs first, before the plug-in is registered.
    void withoutThePlugInTheChannelIsMissing()
    {
        QVERIFY(!BinaryMessenger::instance().hasHandler(kChannel));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 call(QStringLiteral("checkAppManagement")));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, call(QStringLiteral("openSettings")));
    }

    void registers()
    {
        GrantlyPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GrantlyPlugin")).get());
        QVERIFY(BinaryMessenger::instance().hasHandler(kChannel));
        QCOMPARE(m_registry.requestedKeys(), QStringList{QStringLiteral("GrantlyPlugin")});
    }

    void appManagementIsAlwaysGranted()
    {
        const QVariant answer = call(QStringLiteral("checkAppManagement"));
        // toBool() would also turn a number or a text into true, so the type is checked first.
        QCOMPARE(answer.typeId(), QMetaType::Bool);
        QCOMPARE(answer.toBool(), true);
    }

    void openSettingsAnswersNothing()
    {
        const QVariant answer = call(QStringLiteral("openSettings"));
        QVERIFY(answer.isNull());
    }

    void otherMethodsAreNotImplemented_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("other letter case") << QStringLiteral("CheckAppManagement");
        QTest::newRow("unknown") << QStringLiteral("requestAppManagement");
        QTest::newRow("empty") << QString();
    }

    void otherMethodsAreNotImplemented()
    {
        QFETCH(QString, method);
        // A refused name gives the same exception as a channel with no handler.
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, call(method));
    }
};

QTEST_GUILESS_MAIN(TestGrantly)
#include "tst_grantly.moc"
