/*
 * Sends method calls through a named channel and checks what the caller gets back: a value, a
 * platform error or a missing handler. A test installs a handler with MethodChannel, calls it
 * through the helper below and compares the fields of the outcome. Handlers and the error hook sit
 * in the shared BinaryMessenger instance, so they outlast the test that set them until cleanup
 * clears them. MethodCodec::normalize is also tested directly, by the type it gives back.
 */
#include "engine/binary_messenger.h"
#include "engine/method_codec.h"
#include "engine/platform_exception.h"
#include "testing/channel_call.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace orvanta;

namespace {
using Outcome = testing::ChannelOutcome;

// Without arguments the handler receives an invalid QVariant, not an empty map.
Outcome call(const QString& channel, const QString& method, const QVariant& arguments = {})
{
    return testing::callChannel(channel, method, arguments);
}
} // namespace

class TestMethodChannel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // A handler left in the shared messenger would answer in the next test, so a test that
        // uses a new channel name must add it here. "test/nobody" is absent because it has to stay
        // without a handler.
        for (const char* name :
             {"test/echo", "test/later", "test/twice", "test/drop", "test/throw"}) {
            BinaryMessenger::instance().setMethodCallHandler(QString::fromLatin1(name), {});
        }
        // The hook of the throwing test holds a reference to a local counter and must not outlive
        // that test.
        BinaryMessenger::instance().setDispatcherErrorHook({});
    }

    void answersValueErrorAndNotImplemented()
    {
        // The MethodChannel is a temporary that is gone after this statement. The calls below are
        // still answered, so the registration does not depend on the object's life.
        MethodChannel(QStringLiteral("test/echo"))
            .setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
                if (call.method == QLatin1String("echo")) {
                    result.success(call.arguments);
                } else if (call.method == QLatin1String("fail")) {
                    result.error(QStringLiteral("bad_args"), QStringLiteral("Nope"),
                                 QVariantMap{{QStringLiteral("k"), 1}});
                } else if (call.method == QLatin1String("failBare")) {
                    result.errorWithoutMessage(QStringLiteral("no_window"));
                } else {
                    result.notImplemented();
                }
            });

        const Outcome echoed = call(QStringLiteral("test/echo"), QStringLiteral("echo"),
                                    QVariantMap{{QStringLiteral("n"), 3}});
        QCOMPARE(echoed.kind, QStringLiteral("value"));
        // The int 3 goes out and comes back as a 64-bit integer, so numbers inside a map are
        // converted too, not just a bare argument.
        QCOMPARE(echoed.value.toMap().value(QStringLiteral("n")).typeId(), QMetaType::LongLong);

        const Outcome failed = call(QStringLiteral("test/echo"), QStringLiteral("fail"));
        QCOMPARE(failed.kind, QStringLiteral("platform"));
        QCOMPARE(failed.code, QStringLiteral("bad_args"));
        QCOMPARE(failed.message, std::optional<QString>(QStringLiteral("Nope")));
        QCOMPARE(failed.details.toMap().value(QStringLiteral("k")).toLongLong(), 1);

        // An error without a message must arrive as an empty optional, which differs from a
        // message with empty text.
        const Outcome bare = call(QStringLiteral("test/echo"), QStringLiteral("failBare"));
        QCOMPARE(bare.code, QStringLiteral("no_window"));
        QVERIFY(!bare.message.has_value());

        // Two different ways lead to "missing": a handler that answers notImplemented, and a
        // channel that has no handler.
        QCOMPARE(call(QStringLiteral("test/echo"), QStringLiteral("other")).kind,
                 QStringLiteral("missing"));
        QCOMPARE(call(QStringLiteral("test/nobody"), QStringLiteral("echo")).kind,
                 QStringLiteral("missing"));
    }

    void keepsIntegersAndDoublesApart_data()
    {
        // The expected type is an int column because typeId() returns int; the enum values are
        // cast so that they match the column's type.
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<int>("expectedType");
        QTest::newRow("int") << QVariant(7) << int(QMetaType::LongLong);
        QTest::newRow("uint") << QVariant(7u) << int(QMetaType::LongLong);
        // A whole number stored as double stays a double: 7.0 must not turn into the integer 7.
        QTest::newRow("double") << QVariant(7.0) << int(QMetaType::Double);
        QTest::newRow("float") << QVariant(0.5f) << int(QMetaType::Double);
        QTest::newRow("bool") << QVariant(true) << int(QMetaType::Bool);
        QTest::newRow("text") << QVariant(QStringLiteral("é")) << int(QMetaType::QString);
        // A QVariant around a null QString still has the type text, whereas the default QVariant
        // in the last row has no type.
        QTest::newRow("empty text") << QVariant(QString()) << int(QMetaType::QString);
        // The length is given because the data begins with a zero byte; without it the array would
        // end there and be empty.
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01", 2)) << int(QMetaType::QByteArray);
        QTest::newRow("string list")
            << QVariant(QStringList{QStringLiteral("a")}) << int(QMetaType::QVariantList);
        QTest::newRow("null") << QVariant() << int(QMetaType::UnknownType);
    }
    void keepsIntegersAndDoublesApart()
    {
        QFETCH(QVariant, input);
        QFETCH(int, expectedType);
        QCOMPARE(MethodCodec::normalize(input).typeId(), expectedType);
    }

    void refusesValuesOutsideTheContract()
    {
        // QPoint has no place among the types the codec carries, so it must throw instead of being
        // passed on or turned into something else.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 MethodCodec::normalize(QVariant(QPoint(1, 2))));
    }

    void answersLaterAndOnlyOnce()
    {
        MethodChannel(QStringLiteral("test/later"))
            .setMethodCallHandler([](const MethodCall&, const MethodResult& result) {
                // The handler returns before any answer exists. The lambda keeps a copy of result,
                // since the reference would no longer be valid when the timer fires 20 ms later.
                QTimer::singleShot(20, [result]() {
                    result.success(QStringLiteral("first"));
                    // The first answer settles the call, so this value and the error after it must
                    // have no effect on the outcome.
                    result.success(QStringLiteral("second"));
                    result.error(QStringLiteral("late"));
                });
            });
        const Outcome outcome = call(QStringLiteral("test/later"), QStringLiteral("go"));
        QCOMPARE(outcome.kind, QStringLiteral("value"));
        QCOMPARE(outcome.value.toString(), QStringLiteral("first"));
    }

    void aDroppedCallFailsInsteadOfHanging()
    {
        // This handler neither answers nor keeps a copy of result, so no answer can come later.
        // The caller must then get the error "no_reply" instead of waiting forever.
        MethodChannel(QStringLiteral("test/drop"))
            .setMethodCallHandler([](const MethodCall&, const MethodResult&) {});
        const Outcome outcome = call(QStringLiteral("test/drop"), QStringLiteral("go"));
        QCOMPARE(outcome.kind, QStringLiteral("platform"));
        QCOMPARE(outcome.code, QStringLiteral("no_reply"));
    }

    void aThrowingHandlerGoesToTheDispatcherHook()
    {
        int hookCalls = 0;
        BinaryMessenger::instance().setDispatcherErrorHook([&hookCalls](std::exception_ptr) {
            ++hookCalls;
            return true;
        });
        MethodChannel(QStringLiteral("test/throw"))
            .setMethodCallHandler(
                [](const MethodCall&, const MethodResult&) { throw std::runtime_error("boom"); });
        // The exception has two effects: the hook sees it exactly once, and the caller still gets
        // a platform error carrying the exception's text.
        const Outcome outcome = call(QStringLiteral("test/throw"), QStringLiteral("go"));
        QCOMPARE(hookCalls, 1);
        QCOMPARE(outcome.kind, QStringLiteral("platform"));
        QCOMPARE(outcome.message, std::optional<QString>(QStringLiteral("boom")));
    }
};

// A core application without a GUI is enough here, since the delayed answer needs just an event
// loop for its timer.
QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
