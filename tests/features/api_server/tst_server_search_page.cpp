/*
 * Drives the server search page from its opening to the hand-over to the home page, against a fake
 * practice server that listens on this machine. The page gets an address from the cache, from a
 * network sweep or from the manual dialog, checks it through the status route, stores it and
 * announces the user. The tests follow this through the routes the server received, the recorded
 * log and the navigator's stack. Before each test a new set of services, preferences, server and
 * window is built; a test then swaps registrations, fills the cache or scripts answers, and has to
 * do so before it opens the page, because the search starts at once.
 */
#include "platform/async/wait_for.h"
#include "platform/async/wake_up.h"
#include "platform/http/http_client.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preference_store.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/secure_store_in_memory.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/device_id_service.h"
#include "src/core/services/version_service.h"
#include "src/features/access_gate/application/access_gate_notifier.h"
#include "src/features/access_gate/domain/repositories/i_access_gate_repository.h"
#include "src/features/access_gate/domain/usecases/run_access_gate_remote_sync_use_case.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/datasources/network_interface_lister.h"
#include "src/features/api_server/data/repositories/server_discovery_repository_impl.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/api_server/domain/repositories/i_server_discovery_repository.h"
#include "src/features/api_server/domain/usecases/discover_server_use_case.h"
#include "src/features/api_server/presentation/pages/search_server_page.h"
#include "src/features/api_server/presentation/utils/server_address_check.h"
#include "src/features/api_server/presentation/widgets/manual_ip_dialog.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/home/presentation/pages/home_page.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/private_test_network.h"
#include "testing/screenshots.h"

#include <QCoroSignal>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Upper limit for the QTRY waits, which return as soon as their condition holds, so a generous
// value costs time only when a test fails.
constexpr int kWaitMs = 8000;
const QString kUserId = QStringLiteral("dr.martin@example.org");

// No interface with a private address: the sweep has nothing to probe, so nothing is ever sent
// beyond loopback.
class NoInterfaces : public INetworkInterfaceLister {
public:
    // With an empty list only cached addresses are left to probe, so a test with an empty cache
    // sees the search fail without any request.
    QList<NetworkInterfaceAddresses> listInterfaces() override { return {}; }
};

// A cloud session that is signed in, as the access gate asks for it.
class SignedInAuthRepository : public IAuthRepository {
public:
    // The co_return is what makes such a body a coroutine; without it the function would have to
    // build and return a task itself.
    QCoro::Task<> login(QString, QString) override { co_return; }
    QCoro::Task<bool> loginWithSavedToken() override { co_return true; }
    QCoro::Task<> logout() override { co_return; }
    std::optional<QString> getCurrentUserEmail() const override { return QStringLiteral("x@y.z"); }
    std::optional<QString> getCurrentUserUid() const override { return QStringLiteral("uid-1"); }
};

// Records the access gate's questions and answers "no restriction".
class RecordingAccessGate : public IAccessGateRepository {
public:
    QCoro::Task<AccessGateOutcome> resolveRemoteAccessGate(QString, QString, QString clientVersion,
                                                           QString, QString,
                                                           QString serverVersion) override
    {
        // Stored as client version, a bar, then server version, for example "1.0.0+1|1.0.0", so
        // that one text comparison covers both.
        calls.append(clientVersion + QLatin1Char('|') + serverVersion);
        co_return AccessGateOutcome::initial();
    }
    QStringList calls;
};

// Reports a stage under way and finds nothing until told to.
class HeldDiscovery : public IServerDiscoveryRepository {
public:
    // Reports progress, then stays suspended until the release timer fires, which lets a test look
    // at the searching view for as long as it needs.
    QCoro::Task<std::optional<QString>>
    discoverServer(DiscoveryProgressCallback onProgress) override
    {
        // The second call leaves the page at 103 of 254, which is 40.55 percent and so should be
        // shown as 41 %.
        if (onProgress) {
            onProgress(0, 254);
            onProgress(103, 254);
        }
        // The lambda refers to a local of this coroutine. That holds because the coroutine's
        // frame, with its locals, stays alive while it is suspended at the co_await below.
        WakeUp released;
        QObject::connect(&release, &QTimer::timeout, released.context(),
                         [&released]() { released.wake(); });
        co_await released;
        co_return std::nullopt;
    }
    // Nothing in this class starts the timer. The test has to do it, otherwise the search never
    // ends.
    QTimer release;
};

// Builds a scripted answer that by default serves one request. Scripts for the same route are used
// in the order they were added, so two calls can give a good first answer and a failing second
// one. It also serves routes other than the status route.
PracticeRouteScript statusAnswer(int statusCode, const QByteArray& body, int times = 1)
{
    PracticeRouteScript script;
    script.statusCode = statusCode;
    script.body = body;
    script.times = times;
    return script;
}

} // namespace

// QTest runs init and cleanup around every test and every data row, so the members below hold the
// state of the current one, apart from the temporary folder, the saved directory, the counter and
// the private network, which last for the whole run.
class TestServerSearchPage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_previousDirectory;
    int m_counter = 0;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<RecordingLogRepository> m_log;
    std::unique_ptr<FakePracticeServer> m_server;
    // Made once, by the sweep test; later tests keep their own lister.
    testing::PrivateTestNetwork m_network;
    // Owned by this class and deleted in cleanup. The navigator is its child and goes with it, so
    // neither pointer may be used after that.
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;

    // Builds the page through the application's own factory, so it gets its services from the
    // locator as it stands at this moment. The result is null if the factory gives another page
    // type. Once homeShown() is true the page is off the stack and the pointer should no longer be
    // used.
    SearchServerPage* openPage()
    {
        auto* page = qobject_cast<SearchServerPage*>(createServerSearchPage(m_navigator));
        (void)m_navigator->push(page, RouteTransition::Fade);
        return page;
    }

    // Depth 1 matters as much as the page type: the home page must have replaced the search page,
    // not just cover it.
    bool homeShown() const
    {
        return m_navigator->depth() == 1 && qobject_cast<HomePage*>(m_navigator->currentPage());
    }

    void cacheAddresses(const QStringList& addresses)
    {
        const QString text = QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(addresses)).toJson(QJsonDocument::Compact));
        QVERIFY(orvanta::waitFor(
            m_preferences->setString(ServerDiscoveryRepositoryImpl::cacheKey(), text)));
    }

    // The routes the fake server saw, in order.
    QStringList routesSeen() const
    {
        QStringList routes;
        for (const PracticeReceivedRequest& request : m_server->requests()) {
            routes.append(request.route);
        }
        return routes;
    }

    // Opens the dialog and types the address key by key, as a user would, without submitting it.
    // Returns null when the page gives no dialog, so callers check that before they go on.
    static ManualIpDialog* typeAddress(SearchServerPage* page, const QString& address)
    {
        ManualIpDialog* dialog = page->showManualIpDialog();
        if (!dialog) {
            return nullptr;
        }
        QTest::keyClicks(dialog->field(), address);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // No forced-id file can come from the folder the test was started in.
        m_previousDirectory = QDir::currentPath();
        // The working directory belongs to the whole process, so the old one is kept and put back
        // in cleanupTestCase, before m_dir removes its folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(m_previousDirectory); }

    // Builds the world for one test. The order counts: the plain services come first, then the
    // feature set-up that builds on the locator, then the replacements for single registrations,
    // and the window last.
    void init()
    {
        sl().reset();
        resetRequiredActionsProviderForTesting();
        // The counter gives every test its own file, prefs-1.ini, prefs-2.ini and so on, so an
        // address cached by one test cannot be found by the next.
        m_preferences =
            PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_counter)));
        sl().registerSingleton<PreferenceStore>(m_preferences);
        m_log = std::make_shared<RecordingLogRepository>();
        sl().registerSingleton<ILogRepository>(m_log);
        sl().registerSingleton<SecureStore>(std::make_shared<InMemorySecureStore>());
        // The access gate test expects this exact version text in the gate's record.
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.0.0+1"), QStringLiteral("stable")));
        sl().registerLazySingleton<DeviceIdService>(
            []() { return std::make_shared<DeviceIdService>(sl().get<PreferenceStore>()); });
        // A factory, so each request for a client builds a new one. Each of the timeouts lies
        // below kWaitMs, so a stalled step can end while a test is still waiting.
        sl().registerFactory<HttpClient>([]() {
            HttpClientOptions options;
            options.connectTimeoutMs = 2000;
            options.sendTimeoutMs = 6000;
            options.receiveTimeoutMs = 6000;
            return std::make_shared<HttpClient>(options);
        });
        orvanta::waitFor(initFeatureUserSettings());
        orvanta::waitFor(initFeatureAuth());
        orvanta::waitFor(initFeatureApiServer());
        // Short pauses, so that a search without any address fails after milliseconds.
        ServerDiscoveryTiming timing;
        timing.batchPauseMs = 1;
        timing.noAddressWaitMs = 10;
        // Registered after initFeatureApiServer(), which makes this the latest registration for
        // the interface. It is lazy: the repository is built at first use, so a test can still
        // register another one before it opens the page.
        sl().registerLazySingleton<IServerDiscoveryRepository>([this, timing]() {
            return std::make_shared<ServerDiscoveryRepositoryImpl>(
                m_preferences, std::make_shared<NoInterfaces>(),
                ServerDiscoveryRepositoryImpl::ProberFactory(), timing);
        });
        // Holding an id here lets the announcement go through without a cloud sign-in; one test
        // clears it to see the announcement fail.
        sl().get<CurrentUserService>()->setUserId(kUserId);

        m_server = std::make_unique<FakePracticeServer>();
        // The port is fixed because the page adds it to a bare address by itself. Only one server
        // can hold it on the same address, so cleanup has to release it before the next init.
        QVERIFY2(m_server->listen(QHostAddress::LocalHost, FakePracticeServer::kDefaultPort),
                 qPrintable(m_server->errorString()));

        m_window = new QWidget();
        m_window->resize(900, 640);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new Navigator(m_window);
        layout->addWidget(m_navigator);
        m_window->show();
        // Several tests ask isVisible() and send mouse clicks, which need a window that is really
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // The pause lets a page transition or repaint finish, so the picture does not show a
    // half-faded state.
    void grab(const QString& name)
    {
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_window, name));
    }

    // The window goes first, because the page in it works with the server and the services.
    // Deleting a null window is harmless if init stopped early, and the reset pointer keeps a
    // later call from deleting it twice.
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        m_server.reset();
        sl().reset();
    }

    // Fixes the rounding and the limits: 1 of 3 gives 33 %, 2 of 3 gives 67 %, and 1 of 8 is 12.5
    // and goes up to 13 %. A total of 0 allows no percentage, so a general text stands in, and 300
    // of 254 stays at 100 %.
    void progressText_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no stage yet") << 0 << 0 << QStringLiteral("Analyse du réseau...");
        QTest::newRow("start") << 0 << 254 << QStringLiteral("0 %");
        QTest::newRow("one third") << 1 << 3 << QStringLiteral("33 %");
        QTest::newRow("two thirds") << 2 << 3 << QStringLiteral("67 %");
        QTest::newRow("half rounds up") << 1 << 8 << QStringLiteral("13 %");
        QTest::newRow("all") << 254 << 254 << QStringLiteral("100 %");
        QTest::newRow("above") << 300 << 254 << QStringLiteral("100 %");
    }

    void progressText()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, expected);
        QCOMPARE(SearchServerPage::progressText(done, total), expected);
    }

    // An accepted address is paired with the host text to put into a URL, a refused one with an
    // empty text. No accepted address has an empty host, so the two cannot be confused.
    void addressCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::newRow("ipv4") << "192.168.1.20"
                              << "192.168.1.20";
        QTest::newRow("loopback") << "127.0.0.1"
                                  << "127.0.0.1";
        QTest::newRow("host name") << "cabinet-server.local"
                                   << "cabinet-server.local";
        QTest::newRow("single label") << "praticien"
                                      << "praticien";
        // An IPv6 address gets brackets, because its colons would otherwise run into the port that
        // follows. An address typed with brackets keeps the single pair.
        QTest::newRow("ipv6") << "::1"
                              << "[::1]";
        QTest::newRow("ipv6 in brackets") << "[fe80::1]"
                                          << "[fe80::1]";
        // Blanks are refused, not trimmed, so the address that is checked is exactly the one in
        // the field.
        QTest::newRow("blank before") << " 127.0.0.1"
                                      << "";
        QTest::newRow("blank after") << "127.0.0.1 "
                                     << "";
        QTest::newRow("number out of range") << "256.1.1.1"
                                             << "";
        QTest::newRow("three numbers") << "10.1.1"
                                       << "";
        QTest::newRow("leading zero") << "127.0.0.01"
                                      << "";
        // This row and the next three hold URL parts other than a host. Put into the base URL they
        // would change its path, port, user or scheme, so only a bare host is accepted.
        QTest::newRow("with a path") << "evil.example/x?y="
                                     << "";
        QTest::newRow("with a port") << "127.0.0.1:80"
                                     << "";
        QTest::newRow("with a user") << "me@127.0.0.1"
                                     << "";
        QTest::newRow("with a scheme") << "http://127.0.0.1"
                                       << "";
        QTest::newRow("ipv6 zone") << "fe80::1%eth0"
                                   << "";
        QTest::newRow("label with hyphen at end") << "server-.local"
                                                  << "";
        QTest::newRow("empty label") << "server..local"
                                     << "";
        QTest::newRow("non ascii") << "sérveur"
                                   << "";
    }

    void addressCheck()
    {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        // Both entry points are tested with each row, so the yes or no answer and the conversion
        // that throws cannot drift apart.
        if (host.isEmpty()) {
            QVERIFY(!ServerAddressCheck::isValid(typed));
            QVERIFY_THROWS_EXCEPTION(InvalidServerAddressException,
                                     ServerAddressCheck::hostForAddress(typed));
        } else {
            QVERIFY(ServerAddressCheck::isValid(typed));
            QCOMPARE(ServerAddressCheck::hostForAddress(typed), host);
        }
    }

    // The whole successful path: the cached address answers the probe, passes the page's own
    // check, is stored, the user is announced, and the home page takes over.
    void foundThroughTheCacheOpensHomeAfterAnnouncingTheUser()
    {
        cacheAddresses({QStringLiteral("127.0.0.1")});
        SearchServerPage* page = openPage();
        // Asked before the event loop runs again, so the page has to be searching from the moment
        // it opens.
        QVERIFY(page->isSearching());
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);

        // Only the bare address is stored; the scheme and the port are added when the base URL is
        // formed.
        QCOMPARE(sl().get<ApiServerConfig>()->serverIp(), std::optional<QString>("127.0.0.1"));
        QCOMPARE(sl().get<ApiServerConfig>()->baseUrl(), QStringLiteral("http://127.0.0.1:32768"));
        // The probe of the cache, the check, then the user.
        QCOMPARE(routesSeen(),
                 QStringList({FakePracticeServer::routeStatus(), FakePracticeServer::routeStatus(),
                              FakePracticeServer::routeInitUser()}));
        // value(0) gives an empty request when none arrived, so the comparisons below fail cleanly
        // instead of reading past the end of the list.
        const PracticeReceivedRequest announce =
            m_server->requestsFor(FakePracticeServer::routeInitUser()).value(0);
        QCOMPARE(announce.parameters.value(QStringLiteral("userId")).toString(), kUserId);
        // The device id is not set in init, so the test can only ask that one was sent.
        QVERIFY(!announce.queryValue(QStringLiteral("deviceId")).isEmpty());
        QVERIFY(m_log->entries(RecordingLogRepository::Level::Exception).isEmpty());
        QVERIFY(m_log->entries(RecordingLogRepository::Level::Error).isEmpty());
        // The cache is left as it was after a hit among the cached addresses.
        QCOMPARE(m_preferences->getString(ServerDiscoveryRepositoryImpl::cacheKey()),
                 std::optional<QString>(QStringLiteral("[\"127.0.0.1\"]")));
    }

    // The server answers while the automatic sign-in is still under way: the page says that it
    // waits for the sign-in, and the user is announced only once it has ended.
    void serverAnsweredBeforeTheSignInEndsSaysSo()
    {
        // The sign-in is begun before the page opens, so that it is already under way when the
        // server answers. It has to be ended again below, since the page waits for that.
        const std::shared_ptr<CurrentUserService> currentUser = sl().get<CurrentUserService>();
        currentUser->beginAutomaticSignIn();
        cacheAddresses({QStringLiteral("127.0.0.1")});
        SearchServerPage* page = openPage();
        auto* text = page->findChild<QLabel*>(QStringLiteral("SearchingText"));
        QTRY_COMPARE_WITH_TIMEOUT(text->text(), QStringLiteral("Connexion en cours..."), kWaitMs);
        QVERIFY(text->isVisible());
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("SearchProgressText"))->isVisible());
        QVERIFY(!homeShown());
        // The address has been found by now, yet the announcement must still be held back, because
        // the sign-in may decide which user is announced.
        QVERIFY(m_server->requestsFor(FakePracticeServer::routeInitUser()).isEmpty());

        currentUser->endAutomaticSignIn();
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);
        QCOMPARE(m_server->requestsFor(FakePracticeServer::routeInitUser()).size(), 1);
    }

    // Uses real interface addresses and real probes on a private network set up for the test.
    // Where that network cannot be set up, the test is skipped with the reason.
    void foundByTheSweepOfThisMachinesPrivateNetwork()
    {
        QString skipReason;
        if (!m_network.isUp() && !m_network.setUp(&skipReason)) {
            QSKIP(qPrintable(skipReason));
        }
        // The server answers only on the private network; the cache is empty.
        m_server = std::make_unique<FakePracticeServer>();
        // Assigning the new server has already destroyed the one from init, so the loopback
        // address no longer answers and the sweep is the only way to a hit.
        QVERIFY2(m_server->listen(
                     QHostAddress(QString::fromLatin1(testing::PrivateTestNetwork::kServerAddress)),
                     FakePracticeServer::kDefaultPort),
                 qPrintable(m_server->errorString()));
        ServerDiscoveryTiming timing;
        timing.batchPauseMs = 1;
        sl().registerLazySingleton<IServerDiscoveryRepository>([this, timing]() {
            // The system's own interface list and the real HTTP prober.
            return std::make_shared<ServerDiscoveryRepositoryImpl>(
                m_preferences, nullptr, ServerDiscoveryRepositoryImpl::ProberFactory(), timing);
        });

        openPage();
        // A longer limit than kWaitMs, because the sweep may have to try many addresses before it
        // reaches the server.
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), 30000);
        const QString server = QString::fromLatin1(testing::PrivateTestNetwork::kServerAddress);
        QCOMPARE(sl().get<ApiServerConfig>()->serverIp(), std::optional<QString>(server));
        QCOMPARE(m_server->requestsFor(FakePracticeServer::routeInitUser()).size(), 1);
        // The hit goes to the front of the cache.
        QCOMPARE(m_preferences->getString(ServerDiscoveryRepositoryImpl::cacheKey()),
                 std::optional<QString>(QStringLiteral("[\"%1\"]").arg(server)));
    }

    // With an empty cache and no interfaces the search fails by itself. The test then goes through
    // the manual dialog with real clicks and keys up to the home page.
    void notFoundThenTypedByHand()
    {
        SearchServerPage* page = openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSearching(), kWaitMs);
        QCOMPARE(page->errorText(), std::optional<QString>(SearchServerPage::kDiscoveryFailedText));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("SearchResultText"))->text(),
                 SearchServerPage::kDiscoveryFailedText);
        const auto exceptions = m_log->entries(RecordingLogRepository::Level::Exception);
        QCOMPARE(exceptions.size(), 1);
        QCOMPARE(exceptions[0].message,
                 QStringLiteral("An error occurred discovering the server IP address"));
        QCOMPARE(exceptions[0].errorText(),
                 QStringLiteral("L'ip du serveur n'a pas pu être trouvée"));
        // The failure came from having nothing to try, not from a server that refused.
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(page->manualIpButton()->isEnabled());
        QVERIFY(page->searchAgainButton()->isEnabled());

        QTest::mouseClick(page->manualIpButton(), Qt::LeftButton);
        ManualIpDialog* dialog = page->manualIpDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->field()->text(), QString());
        // An empty field: "Vérifier" is off and the done action does nothing.
        QVERIFY(!dialog->verifyButton()->isEnabled());
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QVERIFY(!dialog->isChecking());

        QTest::keyClicks(dialog->field(), QStringLiteral("127.0.0.1"));
        QVERIFY(dialog->verifyButton()->isEnabled());
        QTest::mouseClick(dialog->verifyButton(), Qt::LeftButton);
        // Checked right after the click, with no wait in between: the dialog must lock its buttons
        // at once, so that a second click cannot start another check.
        QVERIFY(dialog->isChecking());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QVERIFY(!dialog->verifyButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);

        QCOMPARE(sl().get<ApiServerConfig>()->serverIp(), std::optional<QString>("127.0.0.1"));
        // One status request instead of the two seen with the cache: a typed address has no probe
        // before it, only the check.
        QCOMPARE(routesSeen(), QStringList({FakePracticeServer::routeStatus(),
                                            FakePracticeServer::routeInitUser()}));
    }

    // The Return key must start the same check as the button. The search sends no request here, so
    // the slow answer is still unused when the typed address is checked, and its 150 ms leave time
    // to see the locked state.
    void typedAddressWithTheKeyboardsDoneAction()
    {
        PracticeRouteScript slow;
        slow.delayMs = 150;
        slow.times = 1;
        m_server->scriptRoute(FakePracticeServer::routeStatus(), slow);
        SearchServerPage* page = openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSearching(), kWaitMs);
        ManualIpDialog* dialog = typeAddress(page, QStringLiteral("127.0.0.1"));
        QVERIFY(dialog);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QVERIFY(dialog->isChecking());
        // While it checks, the page's own button is off too.
        QVERIFY(!page->manualIpButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);
    }

    // The shown column is the address as the error text repeats it. It equals the typed text
    // except in the last row, where 3000 letters are cut to 39 and an ellipsis, 40 characters in
    // all.
    void typedInvalidHostFails_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blank after") << "127.0.0.1 "
                                     << "127.0.0.1 ";
        QTest::newRow("blank before") << " 127.0.0.1"
                                      << " 127.0.0.1";
        QTest::newRow("path") << "127.0.0.1/api"
                              << "127.0.0.1/api";
        QTest::newRow("user and host") << "x@127.0.0.1"
                                       << "x@127.0.0.1";
        QTest::newRow("not a number") << "300.0.0.1"
                                      << "300.0.0.1";
        QTest::newRow("words") << "mon serveur"
                               << "mon serveur";
        // Longer than any address: cut, so that the page keeps the window's width.
        QTest::newRow("very long")
            << QString(3000, QLatin1Char('a')) << QString(39, QLatin1Char('a')) + QChar(0x2026);
    }

    void typedInvalidHostFails()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        SearchServerPage* page = openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSearching(), kWaitMs);
        // The failed search at opening has already logged an exception; without clearing, the
        // count of 1 below would be 2.
        m_log->clear();

        ManualIpDialog* dialog = typeAddress(page, typed);
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), typed);
        QTest::mouseClick(dialog->verifyButton(), Qt::LeftButton);
        // An invalid address closes the dialog, and the error appears on the page behind it.
        QTRY_VERIFY_WITH_TIMEOUT(!page->manualIpDialog(), kWaitMs);

        const QString expected = QStringLiteral("Erreur lors de la vérification de l'adresse IP ") +
                                 shown + QStringLiteral(":\n") +
                                 InvalidServerAddressException::kMessage;
        QCOMPARE(page->errorText(), std::optional<QString>(expected));
        auto* resultText = page->findChild<QLabel*>(QStringLiteral("SearchResultText"));
        QCOMPARE(resultText->text(), expected);
        // A long word without blanks cannot wrap and would force the label, and with it the page,
        // to become wider. The measured width is printed on failure.
        QVERIFY2(resultText->minimumSizeHint().width() <= SearchServerPage::kMaxContentWidthPx,
                 qPrintable(QString::number(resultText->minimumSizeHint().width())));
        QVERIFY(!page->isSearching());
        QVERIFY(!page->isChecking());
        QVERIFY(page->manualIpButton()->isEnabled());
        QVERIFY(page->searchAgainButton()->isEnabled());
        // Nothing was sent, nothing stored.
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!sl().get<ApiServerConfig>()->serverIp());
        const auto exceptions = m_log->entries(RecordingLogRepository::Level::Exception);
        QCOMPARE(exceptions.size(), 1);
        // The log keeps the typed address in full, although the page shows the cut form.
        QCOMPARE(exceptions[0].message,
                 QStringLiteral("An error occurred checking the server IP address (") + typed +
                     QLatin1Char(')'));
        QVERIFY(m_navigator->currentPage() == page);

        // A new opening gives a new, empty dialog.
        QTest::mouseClick(page->manualIpButton(), Qt::LeftButton);
        QVERIFY(page->manualIpDialog());
        QCOMPARE(page->manualIpDialog()->field()->text(), QString());
    }

    // A probe that passes does not guarantee a check that passes. When the second request fails,
    // the page has to show the error and offer both buttons, and must not store the address.
    void foundAddressWhoseCheckFailsShowsTheResultView()
    {
        cacheAddresses({QStringLiteral("127.0.0.1")});
        // The cache's probe passes, the page's own check meets a server error.
        m_server->scriptRoute(FakePracticeServer::routeStatus(),
                              statusAnswer(200, R"({"status":"ok"})"));
        // Added second, so the probe uses up the good answer and the check gets this one. After
        // both, the route answers normally again, which the repeated search at the end relies on.
        m_server->scriptRoute(
            FakePracticeServer::routeStatus(),
            statusAnswer(500, R"({"error":{"code":"INTERNAL_ERROR","message":"disk full"}})"));
        SearchServerPage* page = openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSearching(), kWaitMs);

        // The text comes from the kind of error; the server's own message, "disk full", does not
        // appear in it.
        QCOMPARE(page->errorText(),
                 std::optional<QString>(QStringLiteral(
                     "Erreur lors de la vérification de l'adresse IP 127.0.0.1:\nErreur interne du "
                     "serveur.\nUne erreur s'est produite côté serveur. Veuillez réessayer plus "
                     "tard.")));
        QVERIFY(!sl().get<ApiServerConfig>()->serverIp());
        QVERIFY(m_server->requestsFor(FakePracticeServer::routeInitUser()).isEmpty());
        const auto exceptions = m_log->entries(RecordingLogRepository::Level::Exception);
        QCOMPARE(exceptions.size(), 1);
        QCOMPARE(exceptions[0].message,
                 QStringLiteral("An error occurred checking the server IP address (127.0.0.1)"));
        QVERIFY(page->manualIpButton()->isEnabled());
        QVERIFY(page->searchAgainButton()->isEnabled());

        // "Chercher à nouveau" searches again, and this time the server answers.
        QTest::mouseClick(page->searchAgainButton(), Qt::LeftButton);
        QVERIFY(page->isSearching());
        // Starting a new search clears the old error at once, before any result is known.
        QCOMPARE(page->errorText(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);
    }

    // The check asks for a readable status answer, not for the word "ok". The failed search sends
    // no request, so the scripted answer is still there for the typed address. The host name is
    // stored as typed, not as a resolved IP address.
    void statusOtherThanOkStillPasses()
    {
        m_server->scriptRoute(FakePracticeServer::routeStatus(),
                              statusAnswer(200, R"({"status":"maintenance"})"));
        SearchServerPage* page = openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSearching(), kWaitMs);
        ManualIpDialog* dialog = typeAddress(page, QStringLiteral("localhost"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->verifyButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);
        QCOMPARE(sl().get<ApiServerConfig>()->serverIp(), std::optional<QString>("localhost"));
    }

    // The server is already configured when the announcement fails, so the failure is logged as an
    // error and must not keep the user on the search page.
    void userAnnouncementFailureStillOpensHome()
    {
        // No id is held, no forced id, no cloud user.
        sl().get<CurrentUserService>()->setUserId(QString());
        cacheAddresses({QStringLiteral("127.0.0.1")});
        openPage();
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);
        const auto errors = m_log->entries(RecordingLogRepository::Level::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].message,
                 QStringLiteral("Error initializing user after server configuration"));
        QVERIFY(errors[0].error);
        // The announcement stopped for want of an id, before anything was sent.
        QVERIFY(m_server->requestsFor(FakePracticeServer::routeInitUser()).isEmpty());
    }

    // The same outcome as in the test above, but this time the request is sent and the server
    // answers it with 403. Both causes end in the same log message.
    void serverRefusingTheUserStillOpensHome()
    {
        m_server->scriptRoute(
            FakePracticeServer::routeInitUser(),
            statusAnswer(403, R"({"error":{"code":"UNAUTHORIZED","message":"no"}})"));
        cacheAddresses({QStringLiteral("127.0.0.1")});
        openPage();
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);
        const auto errors = m_log->entries(RecordingLogRepository::Level::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].message,
                 QStringLiteral("Error initializing user after server configuration"));
    }

    // Closing the dialog takes away the view only, not the running check. The answer is held back
    // for 300 ms, so the dialog can be closed while the check is still open.
    void dialogClosedByAClickOutsideWhileItChecks()
    {
        PracticeRouteScript slow;
        slow.delayMs = 300;
        slow.times = 1;
        m_server->scriptRoute(FakePracticeServer::routeStatus(), slow);
        SearchServerPage* page = openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSearching(), kWaitMs);
        ManualIpDialog* dialog = typeAddress(page, QStringLiteral("127.0.0.1"));
        QTest::mouseClick(dialog->verifyButton(), Qt::LeftButton);
        QVERIFY(dialog->isChecking());
        // The click is sent to the dialog widget itself, at a point close to its corner, and has
        // to count as one outside its content.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!page->manualIpDialog(), kWaitMs);
        // The check goes on and hands over to the home page.
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);
    }

    void leavingThePageDuringTheSearchChangesNothing()
    {
        PracticeRouteScript slow;
        slow.delayMs = 300;
        m_server->scriptRoute(FakePracticeServer::routeStatus(), slow);
        cacheAddresses({QStringLiteral("127.0.0.1")});
        openPage();
        // Waits for the first request to arrive, so the page is left in the middle of a probe and
        // not before the search has begun.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->requests().isEmpty(), kWaitMs);
        // A sign-out from the support menu puts another page alone on the stack.
        auto* other = new QWidget(m_navigator);
        // The predicate below is false for every page, so nothing is kept under the new page and
        // the search page leaves the stack.
        other->setObjectName(QStringLiteral("LoginStandIn"));
        (void)m_navigator->pushAndRemoveUntil(other, RouteTransition::Plain,
                                              [](QWidget*) { return false; });
        // Long enough for two answers of 300 ms in a row, a probe and a check, so a late
        // continuation would have had time to store the address or open the home page.
        QTest::qWait(800);
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_navigator->currentPage(), other);
        QVERIFY(m_server->requestsFor(FakePracticeServer::routeInitUser()).isEmpty());
        QVERIFY(!sl().get<ApiServerConfig>()->serverIp());
    }

    // Replaces the gate's use case with one that has a signed-in user and a recording repository,
    // then counts the calls. The expected record joins the client version registered in init with
    // the version the fake server reports.
    void accessGateRunsOnceAtTheHandOver()
    {
        auto gate = std::make_shared<RecordingAccessGate>();
        sl().registerLazySingleton<RunAccessGateRemoteSyncUseCase>([gate]() {
            return std::make_shared<RunAccessGateRemoteSyncUseCase>(
                std::make_shared<SignedInAuthRepository>(), sl().get<GetCurrentIdUseCase>(),
                sl().get<IApiServerRepository>(), sl().get<VersionService>(), gate,
                std::make_shared<AccessGateNotifier>(), sl().get<ILogRepository>());
        });
        cacheAddresses({QStringLiteral("127.0.0.1")});
        openPage();
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kWaitMs);
        // The server's address is known by then: the gate asks it for its version.
        QTRY_COMPARE_WITH_TIMEOUT(gate->calls, QStringList{QStringLiteral("1.0.0+1|1.0.0")},
                                  kWaitMs);
        // Leaves time for a second, unwanted run to show up before the calls are counted.
        QTest::qWait(100);
        QCOMPARE(gate->calls.size(), 1);
        QCOMPARE(m_server->requestsFor(FakePracticeServer::routeStats()).size(), 1);
    }

    // Takes pictures of the searching view, the failed result and the manual dialog, with checks
    // of the progress display on the way.
    void searchingShowsTheProgress()
    {
        auto held = std::make_shared<HeldDiscovery>();
        sl().registerSingleton<IServerDiscoveryRepository>(held);
        // Registered again so that the use case is built with the held repository; the lambda
        // looks the repository up when the use case is first needed.
        sl().registerLazySingleton<DiscoverServerUseCase>([]() {
            return std::make_shared<DiscoverServerUseCase>(sl().get<IServerDiscoveryRepository>());
        });
        AppThemeData::apply(qApp);
        // The window was made in init, before the theme was applied, so it is given the new
        // palette explicitly.
        m_window->setPalette(qApp->palette());
        SearchServerPage* page = openPage();
        QTRY_COMPARE(page->total(), 254);
        QCOMPARE(page->done(), 103);
        auto* progress = page->findChild<QLabel*>(QStringLiteral("SearchProgressText"));
        // 103 of 254 is 40.55 percent, rounded to 41 %.
        QCOMPARE(progress->text(), QStringLiteral("41 %"));
        QVERIFY(progress->isVisible());
        auto* bar = page->findChild<QProgressBar*>(QStringLiteral("SearchProgressBar"));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), 200);
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("SearchingText"))->isVisible());
        QVERIFY(!page->manualIpButton()->isVisible());
        grab(QStringLiteral("server_search_searching.png"));

        // Nothing found: the result view with the failure.
        held->release.start(0);
        // The timer fires once the event loop runs, which this wait does; the held search then
        // ends without an address.
        QTRY_VERIFY(!page->isSearching());
        grab(QStringLiteral("server_search_not_found.png"));
        ManualIpDialog* dialog = typeAddress(page, QStringLiteral("192.168.1.20"));
        QVERIFY(dialog);
        grab(QStringLiteral("server_search_manual_dialog.png"));
        // Sets the checking look directly, without a click on the button, so no request goes to
        // the typed address.
        dialog->setChecking(true);
        grab(QStringLiteral("server_search_manual_dialog_checking.png"));
        // Closes the dialog before cleanup deletes the window.
        dialog->reject();
    }
};

QTEST_MAIN(TestServerSearchPage)
#include "tst_server_search_page.moc"
