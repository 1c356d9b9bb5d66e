/*
 * Runs the usage-statistics report against a fake cloud and a practice server, with a virtual
 * clock in place of real time. Two tests go through UserStatsSyncManager and look at the schedule:
 * when a run starts, whether it counts as done and when the next is due. The other two call
 * UpdateUserStatsUseCase directly and look at what was sent and stored. Cloud, server, log and
 * service locator are shared by the tests, while init() renews the clock, the server address and
 * the use case.
 */
#include "platform/async/wait_for.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/storage/preference_store.h"
#include "platform/time/clock.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/api/application/user_stats_service.h"
#include "src/features/api/domain/repositories/i_user_stats_repository.h"
#include "src/features/api/domain/usecases/update_user_stats_use_case.h"
#include "src/features/api/presentation/user_stats_sync_manager.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/application/current_user_service.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/practice_server/fake_practice_server.h"
#include "tests/features/api_server/api_server_test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const FakeCloudAccount kAccount{QStringLiteral("dr.martin@example.com"),
                                QStringLiteral("Tr3s-secret"), QStringLiteral("uid-martin"), false};
} // namespace

class TestUsageStatistics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunAt30sCountsAsDoneWithoutServer();
    void reportBodyAndDayCounter();
    void forcedIdWithoutCloudUserSendsNothing();
    void failuresRetryIn5Minutes_data();
    void failuresRetryIn5Minutes();

private:
    void reportBodyAndDayCounterSteps();
    // The use case anew, with a report builder on the test's clock.
    void useClock()
    {
        // The capture copies the shared pointer, so the factory stays on this test's clock after
        // init() has put another in m_clock. The other parts are looked up when the use case is
        // first built, from the registrations in force then.
        sl().registerLazySingleton<UpdateUserStatsUseCase>([clock = m_clock]() {
            return std::make_shared<UpdateUserStatsUseCase>(
                sl().get<IUserStatsRepository>(), sl().get<IApiServerRepository>(),
                sl().get<ApiServerConfig>(), std::make_shared<UserStatsService>(clock));
        });
    }

    std::unique_ptr<CloudTestEnvironment> m_cloud;
    std::unique_ptr<FakePracticeServer> m_server;
    std::shared_ptr<VirtualClock> m_clock;
    std::shared_ptr<RecordingLogRepository> m_log;
    std::unique_ptr<QWidget> m_root;
};

void TestUsageStatistics::initTestCase()
{
    m_cloud = std::make_unique<CloudTestEnvironment>();
    orvanta::waitFor(orvanta::init());
    m_server = std::make_unique<FakePracticeServer>();
    QVERIFY(m_server->listen());
    m_log = std::make_shared<RecordingLogRepository>();
    sl().registerSingleton<ILogRepository>(m_log);
}

void TestUsageStatistics::init()
{
    // The morning start leaves room to add an hour and stay on the same date, which the day
    // counter test relies on.
    m_clock = std::make_shared<VirtualClock>(
        QDateTime(QDate(2026, 12, 15), QTime(9, 0)).toMSecsSinceEpoch());
    registerFreshServerAddress();
    // A use case built for an earlier test would keep that test's ApiServerConfig and clock, so it
    // is registered anew together with the address.
    useClock();
    m_cloud->cloud().setFunctionResponse(QStringLiteral("updateUserStatsWithDaily"), 200,
                                         "{\"success\":true}");
    m_cloud->cloud().clearRecords();
    m_log->clear();
    m_root = std::make_unique<QWidget>();
    m_root->resize(1280, 720);
}

void TestUsageStatistics::cleanup()
{
    m_root.reset();
    // CurrentUserService outlives the test, so its id must not reach the next one. The cloud
    // sign-in is not undone here; the test that needs no cloud user signs out itself.
    sl().get<CurrentUserService>()->setUserId(std::nullopt);
}

void TestUsageStatistics::firstRunAt30sCountsAsDoneWithoutServer()
{
    auto* manager = new UserStatsSyncManager(m_root.get(), m_clock);
    QSignalSpy finished(manager->schedule(), &BackgroundSchedule::runFinished);
    // The first run is due 30,000 ms after the manager is made: none has started at 29,999 ms, and
    // one more millisecond starts it.
    m_clock->advanceMs(29'999);
    QCOMPARE(manager->schedule()->runsStarted(), 0);
    m_clock->advanceMs(1);
    QTRY_COMPARE(finished.size(), 1);
    // No server address yet: nothing sent, and the run counts as done.
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(m_cloud->cloud().functionCalls().size(), 0);
    // 14,400,000 ms are 4 hours, the wait after a run that counts as done; a failed run waits 5
    // minutes.
    QCOMPARE(manager->schedule()->pendingRunAtMs(), m_clock->nowMs() + 14'400'000);
}

void TestUsageStatistics::reportBodyAndDayCounter()
{
    try {
        // The steps have their own function so that one handler covers them all and an exception
        // becomes a test failure with its text.
        reportBodyAndDayCounterSteps();
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void TestUsageStatistics::reportBodyAndDayCounterSteps()
{
    m_cloud->signIn(kAccount);
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    sl().get<CurrentUserService>()->setUserId(QStringLiteral("uid-martin"));
    m_server->addPatient(QStringLiteral("uid-martin"), QStringLiteral("Anne"),
                         QStringLiteral("Durand"));
    m_server->setServerInfo({{QStringLiteral("serverPlatform"), QStringLiteral("linux")},
                             {QStringLiteral("serverVersion"), QStringLiteral("3.2.0")}});
    const auto store = sl().get<PreferenceStore>();
    // No stored date and a count of 4 make the next report the first of a new day, so the count
    // must become 5.
    orvanta::waitFor(store->remove(QStringLiteral("lastStatsUpdateDate")));
    orvanta::waitFor(store->setInt(QStringLiteral("daysUsedCount"), 4));

    const auto useCase = sl().get<UpdateUserStatsUseCase>();
    // The height comes first: 720 and 1280 return below as screenHeight 720 and screenWidth 1280.
    QVERIFY(orvanta::waitFor(useCase->execute(720, 1280)));
    auto calls = m_cloud->cloud().functionCalls(QStringLiteral("updateUserStatsWithDaily"));
    QCOMPARE(calls.size(), 1);
    QVERIFY(calls.first().header("Authorization").startsWith("Bearer "));
    const QVariantMap body = calls.first().json().toMap();
    QCOMPARE(body.value("uid").toString(), QStringLiteral("uid-martin"));
    QCOMPARE(body.value("email").toString(), QStringLiteral("dr.martin@example.com"));
    QCOMPARE(body.value("patientsCount").toInt(), 1);
    QCOMPARE(body.value("platform").toString(), QStringLiteral("linux"));
    QCOMPARE(body.value("channel").toString(), QStringLiteral("stable"));
    QCOMPARE(body.value("screenWidth").toDouble(), 1280.0);
    QCOMPARE(body.value("screenHeight").toDouble(), 720.0);
    QCOMPARE(body.value("daysUsedCount").toInt(), 5);
    QCOMPARE(body.value("isNewAppLaunch").toBool(), true);
    QCOMPARE(body.value("serverVersion").toString(), QStringLiteral("3.2.0"));
    QVERIFY(!body.contains("serverChannel"));
    QCOMPARE(store->getString(QStringLiteral("lastStatsUpdateDate")),
             std::optional<QString>(QStringLiteral("2026-12-15")));

    // Within 5 s: nothing is built, nothing sent.
    m_clock->advanceMs(4999);
    QVERIFY(!orvanta::waitFor(useCase->execute(720, 1280)));
    // Later the same day: the count stays; the next day it rises.
    m_clock->advanceMs(3'600'000);
    // The clock now reads 10:00:04.999 on the 15th; another 24 hours bring it to the 16th.
    QVERIFY(orvanta::waitFor(useCase->execute(720, 1280)));
    m_clock->advanceMs(24 * 3'600'000);
    QVERIFY(orvanta::waitFor(useCase->execute(720, 1280)));
    calls = m_cloud->cloud().functionCalls(QStringLiteral("updateUserStatsWithDaily"));
    // Four calls of execute() gave three requests, as the one at 4,999 ms sent nothing.
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls[1].json().toMap().value("daysUsedCount").toInt(), 5);
    QCOMPARE(calls[1].json().toMap().value("isNewAppLaunch").toBool(), false);
    QCOMPARE(calls[2].json().toMap().value("daysUsedCount").toInt(), 6);
    QCOMPARE(store->getString(QStringLiteral("lastStatsUpdateDate")),
             std::optional<QString>(QStringLiteral("2026-12-16")));
}

void TestUsageStatistics::forcedIdWithoutCloudUserSendsNothing()
{
    orvanta::waitFor(CloudAuth::instance()->signOut());
    QVERIFY(!CloudAuth::instance()->currentUser());
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    sl().get<CurrentUserService>()->setUserId(QStringLiteral("uid-martin"));
    m_server->addPatient(QStringLiteral("uid-martin"), QStringLiteral("Luc"),
                         QStringLiteral("Bernard"));
    m_server->clearRequests();
    const auto useCase = sl().get<UpdateUserStatsUseCase>();
    // Starts as true so that the check below passes on a value execute() returned, not on the
    // initial one.
    bool sent = true;
    try {
        sent = orvanta::waitFor(useCase->execute(720, 1280));
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    QVERIFY(!sent);
    // The server is still asked for its statistics; the missing cloud user stops the report after
    // that. clearRequests() above keeps earlier tests out of the count.
    QCOMPARE(m_server->requestsFor(FakePracticeServer::routeStats()).size(), 1);
    QCOMPARE(m_cloud->cloud().functionCalls().size(), 0);
}

void TestUsageStatistics::failuresRetryIn5Minutes_data()
{
    QTest::addColumn<int>("cloudStatus");
    QTest::addColumn<int>("serverStatus");
    QTest::addColumn<bool>("logged");
    // A serverStatus of 0 leaves the server's route unscripted. The cloud's 201 counts as a
    // failure, although it lies in the success range.
    QTest::newRow("cloud answers 201") << 201 << 0 << true;
    // A server that does not know the user fails the run too, but without the log line that a 500
    // leaves.
    QTest::newRow("server without the user") << 200 << 404 << false;
    QTest::newRow("server error") << 200 << 500 << true;
}

void TestUsageStatistics::failuresRetryIn5Minutes()
{
    QFETCH(int, cloudStatus);
    QFETCH(int, serverStatus);
    QFETCH(bool, logged);
    m_cloud->signIn(kAccount);
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    sl().get<CurrentUserService>()->setUserId(QStringLiteral("uid-martin"));
    m_cloud->cloud().setFunctionResponse(QStringLiteral("updateUserStatsWithDaily"), cloudStatus,
                                         "{\"queued\":true}");
    // The server is shared, and a failed check returns before the clearScripts() at the end, so
    // leftovers are cleared here as well.
    m_server->clearScripts();
    if (serverStatus) {
        PracticeRouteScript failing;
        failing.statusCode = serverStatus;
        failing.body = R"({"error":{"code":"E","message":"m"}})";
        m_server->scriptRoute(FakePracticeServer::routeStats(), failing);
    }
    auto* manager = new UserStatsSyncManager(m_root.get(), m_clock);
    QSignalSpy finished(manager->schedule(), &BackgroundSchedule::runFinished);
    m_clock->advanceMs(30'000);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    // 300,000 ms are 5 minutes. QTRY_COMPARE waits in real time, which does not move the virtual
    // clock, so nowMs() is still the time of the run.
    QCOMPARE(manager->schedule()->pendingRunAtMs(), m_clock->nowMs() + 300'000);
    QCOMPARE(m_log->messages().contains(UserStatsSyncManager::kErrorMessage), logged);
    if (cloudStatus == 201) {
        const auto entries = m_log->entries(RecordingLogRepository::Level::Exception);
        QVERIFY(!entries.isEmpty());
        QCOMPARE(entries.first().errorText(),
                 QStringLiteral("Exception: API returned status 201: {\"queued\":true}"));
    }
    m_server->clearScripts();
}

// m_root is a QWidget, and widgets need the QApplication that this macro creates.
QTEST_MAIN(TestUsageStatistics)
#include "tst_usage_statistics.moc"
