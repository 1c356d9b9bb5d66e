/*
 * Checks how a notifier turns the answer of a permission method channel into one boolean, which is
 * true while the permission is missing. The tests put a fake handler on the process-wide
 * BinaryMessenger, run a check and read state() afterwards. Handler and shared notifier both
 * outlive a test function, so cleanup() clears them before the next one.
 */
#include "engine/binary_messenger.h"
#include "platform/async/wait_for.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/macos_permission_service.h"

#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace orvanta;

namespace {
QString permissionsChannel()
{
    return QString::fromLatin1(MacOSPermissionService::kChannel);
}
} // namespace

class TestRequiredActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // The fakes capture locals of a test by reference, so one left installed could write to a
        // dead stack frame.
        BinaryMessenger::instance().setMethodCallHandler(permissionsChannel(), {});
        resetRequiredActionsProviderForTesting();
    }

    void stateFollowsThePermission_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("permission missing") << "false" << true;
        QTest::newRow("permission granted") << "true" << false;
        // From here on the rows give no usable boolean, and the state must fall to false rather
        // than raise a required action.
        QTest::newRow("no plug-in serves the channel") << "absent" << false;
        QTest::newRow("platform error") << "error" << false;
        QTest::newRow("no answer value") << "null" << false;
        QTest::newRow("method not implemented") << "notImplemented" << false;
    }

    void stateFollowsThePermission()
    {
        QFETCH(QString, answer);
        QFETCH(bool, expected);
        QStringList calls;
        if (answer != QLatin1String("absent")) {
            BinaryMessenger::instance().setMethodCallHandler(
                permissionsChannel(),
                [answer, &calls](const MethodCall& call, const MethodResult& result) {
                    calls.append(call.method);
                    if (answer == QLatin1String("error")) {
                        result.error(QStringLiteral("denied"), QStringLiteral("no access"));
                    } else if (answer == QLatin1String("null")) {
                        // Success without a value differs from success(false), which would make
                        // the state true.
                        result.success();
                    } else if (answer == QLatin1String("notImplemented")) {
                        result.notImplemented();
                    } else {
                        result.success(answer == QLatin1String("true"));
                    }
                });
        }
        auto notifier = std::make_shared<RequiredActionsNotifier>(nullptr);
        QCOMPARE(notifier->state(), false);
        // A stale true must be replaced too.
        notifier->setState(!expected);
        // The state now holds the opposite of the expected value: "null" goes in as true and must
        // come out false, so a check that writes nothing fails in every row.
        orvanta::waitFor(notifier->checkPermissions());
        QCOMPARE(notifier->state(), expected);
        if (answer != QLatin1String("absent")) {
            QCOMPARE(calls, QStringList({QStringLiteral("checkAppManagement")}));
        }
    }

    void providerCreatesOneHolderAndChecksAtOnce()
    {
        int calls = 0;
        BinaryMessenger::instance().setMethodCallHandler(
            permissionsChannel(), [&calls](const MethodCall&, const MethodResult& result) {
                ++calls;
                result.success(false);
            });
        const std::shared_ptr<RequiredActionsNotifier> first = requiredActionsProvider();
        // Nobody calls checkPermissions() here; the state can turn true only through the check
        // that the provider starts itself.
        QTRY_COMPARE(first->state(), true);
        QCOMPARE(requiredActionsProvider(), first);
        QCOMPARE(calls, 1);

        // A later check follows a change of the permission.
        BinaryMessenger::instance().setMethodCallHandler(
            permissionsChannel(),
            [](const MethodCall&, const MethodResult& result) { result.success(true); });
        orvanta::waitFor(first->checkPermissions());
        QCOMPARE(first->state(), false);
    }

    void holderGoneBeforeTheAnswerChangesNothing()
    {
        // Keeping the result object lets the test answer after the notifier is gone.
        std::optional<MethodResult> pending;
        BinaryMessenger::instance().setMethodCallHandler(
            permissionsChannel(),
            [&pending](const MethodCall&, const MethodResult& result) { pending = result; });
        int changes = 0;
        auto notifier = std::make_shared<RequiredActionsNotifier>(nullptr);
        notifier->addListener([&changes](const bool&) { ++changes; });
        auto check = notifier->checkPermissions();
        QTRY_VERIFY(pending.has_value());
        notifier.reset();
        // With a living notifier this answer would set the state to true and count one change.
        pending->success(false);
        // The check must still finish although its notifier no longer exists.
        orvanta::waitFor(std::move(check));
        QCOMPARE(changes, 0);
    }
};

QTEST_GUILESS_MAIN(TestRequiredActions)
#include "tst_required_actions.moc"
