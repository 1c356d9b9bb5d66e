/*
 * Checks how the practice server is found on the local network, first with a scripted interface
 * list and prober, then with the real HTTP prober against local servers, and last with real sweeps
 * in a private network. Discovery probes the cached addresses first; without an answer it sweeps
 * the /24 of each private IPv4 address in batches and puts the hit at the front of the cache. The
 * tests follow this through the preference store, the prober's counters and the recorded progress.
 * These are renewed before each test and data row, while the private network is set up once for
 * the run.
 */
#include "api_server_test_support.h"

#include "platform/storage/preference_store.h"
#include "src/features/api_server/data/datasources/network_interface_lister.h"
#include "src/features/api_server/data/datasources/server_prober.h"
#include "src/features/api_server/data/repositories/server_discovery_repository_impl.h"
#include "src/features/api_server/data/utils/async_wakeup.h"
#include "src/features/api_server/domain/usecases/discover_server_use_case.h"
#include "testing/http/fake_http_server.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/private_test_network.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const QString kCacheKey = QStringLiteral("server_discovery.cached_ips");

class FakeLister : public INetworkInterfaceLister {
public:
    QList<NetworkInterfaceAddresses> listInterfaces() override
    {
        // Counted before the throw, so a failing call shows up as well. Zero calls prove that
        // discovery did not ask for the local addresses.
        ++calls;
        if (fail) {
            throw std::runtime_error("interfaces unavailable");
        }
        return interfaces;
    }
    QList<NetworkInterfaceAddresses> interfaces;
    bool fail = false;
    int calls = 0;
};

// Answers per host after a delay; a cancelled probe ends at once without an answer.
class FakeProber : public IServerProber {
public:
    // Scripted behaviour of one host. Host{1, 2} takes 1 ms for each probe, gives nothing the
    // first time and answers from the second on.
    struct Host {
        int delayMs = 20;
        // The attempt (1 = first probe of this host) from which the host answers; 0: never.
        int answersFromAttempt = 0;
    };

    QCoro::Task<std::optional<QString>> probe(QString host,
                                              std::shared_ptr<CancelToken> token) override
    {
        // QCoro tasks run at once up to their first suspension, so the bookkeeping here is done in
        // the order in which the probes are started.
        probed.append(host);
        tokens.insert(host, token);
        const int attempt = ++attempts[host];
        const Host behaviour = hosts.value(host, Host{defaultDelayMs, 0});
        ++running;
        maxRunning = qMax(maxRunning, running);
        // Both handlers below refer to this local. The timer is their context object and is
        // declared later, so it is destroyed first and takes the connections with it; a token
        // cancelled after the probe can then no longer reach a dead object.
        AsyncWakeup done;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&done]() { done.notify(); });
        QObject::connect(token.get(), &CancelToken::cancelled, &timer,
                         [&done]() { done.notify(); });
        // The signal of a token cancelled beforehand has already gone out, so waiting would last
        // the full delay. Otherwise the probe resumes on whichever comes first, the timer or the
        // cancel.
        if (!token->isCancelled()) {
            timer.start(behaviour.delayMs);
            co_await done.wait();
        }
        --running;
        // Cancellation is checked before the answer, so a cancelled probe gives nothing even when
        // its host was due to answer.
        if (token->isCancelled()) {
            ++cancelled;
            co_return std::nullopt;
        }
        if (behaviour.answersFromAttempt > 0 && attempt >= behaviour.answersFromAttempt) {
            co_return host;
        }
        co_return std::nullopt;
    }

    QHash<QString, Host> hosts;
    int defaultDelayMs = 20;
    QStringList probed;
    QHash<QString, std::shared_ptr<CancelToken>> tokens;
    QHash<QString, int> attempts;
    int running = 0;
    int maxRunning = 0;
    int cancelled = 0;
};

using Progress = QList<QPair<int, int>>;

bool ip(const QString& arguments)
{
    return testing::PrivateTestNetwork::ip(arguments);
}

} // namespace

class TestServerDiscovery : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<FakeLister> m_lister;
    std::shared_ptr<FakeProber> m_prober;
    // Times the repository asked the factory for a prober. A cache run and a sweep ask once each,
    // so finding nothing in the cache and then sweeping gives 2.
    int m_proberRuns = 0;
    Progress m_progress;
    // The private network made for the real sweep; its interface is empty when none could be.
    testing::PrivateTestNetwork m_network;
    QString m_sweepInterface;
    QString m_namespaceSkipReason;

    // Builds a repository around the current fakes, with pauses short enough for tests. Each call
    // gives a new object, so two of them share just the preferences, the lister and the prober.
    // The factory also captures this, so the repository must not outlive the test object.
    std::shared_ptr<ServerDiscoveryRepositoryImpl> repository(int batchPauseMs = 1,
                                                              int noAddressWaitMs = 10)
    {
        ServerDiscoveryTiming timing;
        timing.batchPauseMs = batchPauseMs;
        timing.noAddressWaitMs = noAddressWaitMs;
        auto prober = m_prober;
        return std::make_shared<ServerDiscoveryRepositoryImpl>(
            m_preferences, m_lister,
            [this, prober]() -> std::shared_ptr<IServerProber> {
                ++m_proberRuns;
                return prober;
            },
            timing);
    }

    DiscoveryProgressCallback recordProgress()
    {
        return [this](int done, int total) {
            m_progress.append({done, total});
        };
    }

    void setCache(const QString& text)
    {
        QVERIFY(awaitTask(m_preferences->setString(kCacheKey, text)));
    }

    QStringList cache() const
    {
        const QJsonDocument document = QJsonDocument::fromJson(
            m_preferences->getString(kCacheKey).value_or(QString()).toUtf8());
        return document.toVariant().toStringList();
    }

    static NetworkInterfaceAddresses interface(const QString& name, const QStringList& addresses)
    {
        return NetworkInterfaceAddresses{name, addresses};
    }

    bool setRoutesSilent(bool silent) { return m_network.setRoutesSilent(silent); }

private Q_SLOTS:
    void initTestCase()
    {
        if (m_network.setUp(&m_namespaceSkipReason)) {
            m_sweepInterface = m_network.interfaceName();
        }
    }

    // Qt Test calls this before each data row too, so one row's cached hit cannot answer for the
    // next row.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_preferences = PreferenceStore::open(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_lister = std::make_shared<FakeLister>();
        m_prober = std::make_shared<FakeProber>();
        m_proberRuns = 0;
        m_progress.clear();
    }

    void privateTest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("10/8") << "10.0.0.1" << true;
        QTest::newRow("10/8 high") << "10.255.255.254" << true;
        QTest::newRow("172.16") << "172.16.0.1" << true;
        QTest::newRow("172.31") << "172.31.255.255" << true;
        QTest::newRow("172.15") << "172.15.0.1" << false;
        QTest::newRow("172.32") << "172.32.0.1" << false;
        QTest::newRow("192.168") << "192.168.1.10" << true;
        QTest::newRow("192.169") << "192.169.1.10" << false;
        QTest::newRow("public") << "8.8.8.8" << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("link-local") << "169.254.3.4" << false;
        // With four parts present, the first two decide. "10.0.1" below fails on the number of
        // parts although it starts with 10.
        QTest::newRow("third and fourth not examined") << "10.1.x.y" << true;
        QTest::newRow("second not a number") << "172.a.0.1" << false;
        QTest::newRow("three parts") << "10.0.1" << false;
        QTest::newRow("five parts") << "10.0.0.1.5" << false;
        QTest::newRow("IPv6") << "fd00::1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void privateTest()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(ServerDiscoveryRepositoryImpl::isPrivateIPv4(address), isPrivate);
    }

    void hostList()
    {
        const QStringList hosts = ServerDiscoveryRepositoryImpl::hostsToSweep(
            {QStringLiteral("10.1.2.7"), QStringLiteral("192.168.5.9"),
             QStringLiteral("10.1.2.8")});
        QCOMPARE(hosts.size(), 3 * 254);
        QCOMPARE(hosts.first(), QStringLiteral("10.1.2.1"));
        QCOMPARE(hosts.at(253), QStringLiteral("10.1.2.254"));
        QCOMPARE(hosts.at(254), QStringLiteral("192.168.5.1"));
        QCOMPARE(hosts.last(), QStringLiteral("10.1.2.254"));
        QVERIFY(!hosts.contains(QStringLiteral("10.1.2.0")));
        QVERIFY(!hosts.contains(QStringLiteral("10.1.2.255")));
        QVERIFY(hosts.contains(QStringLiteral("10.1.2.7")));
    }

    void privateAddressesKeepInterfaceOrder()
    {
        m_lister->interfaces = {
            interface(QStringLiteral("wlan0"),
                      {QStringLiteral("fd00::5"), QStringLiteral("192.168.1.20"),
                       QStringLiteral("8.8.8.8")}),
            interface(QStringLiteral("eth0"), {QStringLiteral("10.0.0.5")}),
        };
        QCOMPARE(repository()->privateIPv4Addresses(),
                 (QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")}));
        m_lister->fail = true;
        QVERIFY(repository()->privateIPv4Addresses().isEmpty());
    }

    void cachedAddressesAnswerInCacheOrder()
    {
        // With a blank after the comma: the text must stay exactly as written.
        const QString text = QStringLiteral(R"(["10.0.0.5", "10.0.0.6", "10.0.0.7"])");
        setCache(text);
        // The file's bytes are kept so that the end of the test can show that a cache hit writes
        // nothing, not even the same list in another form.
        const QByteArray fileBefore = [&] {
            QFile file(m_preferences->filePath());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        m_prober->hosts.insert(QStringLiteral("10.0.0.5"), FakeProber::Host{80, 1});
        m_prober->hosts.insert(QStringLiteral("10.0.0.6"), FakeProber::Host{5, 1});
        m_prober->hosts.insert(QStringLiteral("10.0.0.7"), FakeProber::Host{10, 0});
        m_lister->interfaces = {interface(QStringLiteral("eth0"), {QStringLiteral("10.0.0.9")})};

        DiscoverServerUseCase useCase(repository());
        const std::optional<QString> found = awaitTask(useCase.execute(recordProgress()));
        QCOMPARE(found, std::optional<QString>(QStringLiteral("10.0.0.5")));
        QCOMPARE(m_lister->calls, 0);
        QCOMPARE(m_prober->probed.size(), 3);
        // The three cached hosts are probed side by side, not one after another; each finished
        // probe adds one to the progress, answered or not.
        QCOMPARE(m_prober->maxRunning, 3);
        QCOMPARE(m_progress, (Progress{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(m_preferences->getString(kCacheKey), std::optional<QString>(text));
        QFile file(m_preferences->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fileBefore);
    }

    void unreadableCacheMeansASweep_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << "10.0.0.5";
        QTest::newRow("JSON object") << R"({"ip":"10.0.0.5"})";
        QTest::newRow("empty array") << "[]";
        QTest::newRow("empty texts only") << R"(["", ""])";
    }

    void unreadableCacheMeansASweep()
    {
        QFETCH(QString, text);
        setCache(text);
        m_lister->interfaces = {interface(QStringLiteral("eth0"), {QStringLiteral("10.4.4.4")})};
        m_prober->defaultDelayMs = 1;
        m_prober->hosts.insert(QStringLiteral("10.4.4.3"), FakeProber::Host{1, 1});
        const std::optional<QString> found = awaitTask(repository()->discoverServer());
        QCOMPARE(found, std::optional<QString>(QStringLiteral("10.4.4.3")));
        QCOMPARE(m_lister->calls, 1);
        // The first two texts contain this address, but it must not be picked out of text that is
        // not a JSON array. The new hit then replaces the text as the cache's one entry.
        QVERIFY(!m_prober->probed.contains(QStringLiteral("10.0.0.5")));
        QCOMPARE(cache(), QStringList{QStringLiteral("10.4.4.3")});
    }

    void sweepHitGoesToTheFrontOfTheCache_data()
    {
        QTest::addColumn<bool>("alreadyCached");
        QTest::addColumn<QStringList>("expected");
        QStringList others;
        for (int i = 1; i <= 10; ++i) {
            others.append(QStringLiteral("10.9.0.%1").arg(i));
        }
        QTest::newRow("new address: the last entry drops out")
            << false << (QStringList{QStringLiteral("10.1.2.30")} + others.mid(0, 9));
        // The expected list is worked out in the test: the hit leaves its place for the front.
        QTest::newRow("cached address moves to the front") << true << QStringList();
    }

    void sweepHitGoesToTheFrontOfTheCache()
    {
        QFETCH(bool, alreadyCached);
        QFETCH(QStringList, expected);
        QStringList cached;
        for (int i = 1; i <= 10; ++i) {
            cached.append(QStringLiteral("10.9.0.%1").arg(i));
        }
        // The hit takes the place of 10.9.0.5. Expected is then the hit followed by .1 to .4 and
        // .6 to .10, again ten entries, so the hit must not also remain in its old place.
        if (alreadyCached) {
            cached[4] = QStringLiteral("10.1.2.30");
            expected = QStringList{QStringLiteral("10.1.2.30")};
            for (const QString& entry : cached) {
                if (entry != QLatin1String("10.1.2.30")) {
                    expected.append(entry);
                }
            }
        }
        setCache(QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(cached)).toJson(QJsonDocument::Compact)));
        m_lister->interfaces = {interface(QStringLiteral("eth0"), {QStringLiteral("10.1.2.7")})};
        m_prober->defaultDelayMs = 1;
        // Silent while the cache is probed, answering in the sweep.
        m_prober->hosts.insert(QStringLiteral("10.1.2.30"),
                               FakeProber::Host{1, alreadyCached ? 2 : 1});

        const std::optional<QString> found =
            awaitTask(repository()->discoverServer(recordProgress()));
        QCOMPARE(found, std::optional<QString>(QStringLiteral("10.1.2.30")));
        QCOMPARE(cache(), expected);
        QCOMPARE(cache().size(), 10);
        QCOMPARE(m_progress.first(), (QPair<int, int>(0, 10)));
        // The cache run reports 0 to 10 done at indexes 0 to 10, and the sweep starts again from 0
        // with its own total at index 11.
        QCOMPARE(m_progress.at(10), (QPair<int, int>(10, 10)));
        QCOMPARE(m_progress.at(11), (QPair<int, int>(0, 254)));
        QCOMPARE(m_proberRuns, 2);
    }

    void noPrivateAddressGivesNoneAfterOneSecond()
    {
        m_lister->interfaces = {interface(QStringLiteral("eth0"), {QStringLiteral("192.0.2.10"),
                                                                   QStringLiteral("2001:db8::1"),
                                                                   QStringLiteral("172.32.0.1")})};
        // Built without the repository() helper, whose short wait would replace the default timing
        // that is measured here.
        auto discovery = std::make_shared<ServerDiscoveryRepositoryImpl>(
            m_preferences, m_lister, [this]() -> std::shared_ptr<IServerProber> {
                ++m_proberRuns;
                return m_prober;
            });
        QElapsedTimer elapsed;
        elapsed.start();
        const std::optional<QString> found = awaitTask(discovery->discoverServer(recordProgress()));
        QVERIFY(!found);
        QVERIFY2(elapsed.elapsed() >= 950, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(m_progress.isEmpty());
        QCOMPARE(m_proberRuns, 0);
        QVERIFY(!m_preferences->getString(kCacheKey));
        // The wait never ends early, as a coarse timer may by a twentieth of its time.
        for (int attempt = 0; attempt < 8; ++attempt) {
            // A twentieth of 230 ms is 11.5 ms, so a coarse timer could end at about 219 ms. The
            // repeats give such an early end several chances to show.
            elapsed.restart();
            QVERIFY(!awaitTask(repository(1, 230)->discoverServer(recordProgress())));
            QVERIFY2(elapsed.elapsed() >= 230,
                     qPrintable(
                         QStringLiteral("attempt %1: %2 ms").arg(attempt).arg(elapsed.elapsed())));
        }
    }

    void poolStopsAtTheFirstHit()
    {
        m_lister->interfaces = {interface(QStringLiteral("eth0"), {QStringLiteral("10.1.2.7")})};
        // The hit needs 10 ms against 30 ms for its neighbours, so the other 19 probes of its
        // batch are still running when it answers.
        m_prober->defaultDelayMs = 30;
        // Third batch (hosts 41 to 60).
        m_prober->hosts.insert(QStringLiteral("10.1.2.45"), FakeProber::Host{10, 1});

        const std::optional<QString> found =
            awaitTask(repository(5)->discoverServer(recordProgress()));
        QCOMPARE(found, std::optional<QString>(QStringLiteral("10.1.2.45")));
        // Hosts start in batches of 20, so three batches are begun and the remaining 194 hosts are
        // never probed.
        QCOMPARE(m_prober->probed.size(), 60);
        QCOMPARE(m_prober->probed.last(), QStringLiteral("10.1.2.60"));
        // A batch that started before the previous one had ended would push this above 20.
        QCOMPARE(m_prober->maxRunning, 20);
        for (int n = 41; n <= 60; ++n) {
            const auto token = m_prober->tokens.value(QStringLiteral("10.1.2.%1").arg(n));
            QVERIFY(token);
            // Every token of the run is cancelled, the winner's (already ended) included.
            QVERIFY(token->isCancelled());
            QCOMPARE(token->reason(), QStringLiteral("Server found"));
        }
        // The probes still running in the third batch end cancelled.
        QCOMPARE(m_prober->cancelled, 19);
        QCOMPARE(m_progress.first(), (QPair<int, int>(0, 254)));
        for (qsizetype i = 1; i < m_progress.size(); ++i) {
            QCOMPARE(m_progress.at(i), (QPair<int, int>(static_cast<int>(i), 254)));
        }
        // At least 42 reports: the start, 40 from the first two batches and the hit. Whether the
        // cancelled probes also report is left open.
        QVERIFY(m_progress.size() >= 42);
        QCOMPARE(cache(), QStringList{QStringLiteral("10.1.2.45")});

        // Nothing starts later either.
        QTest::qWait(50);
        QCOMPARE(m_prober->probed.size(), 60);
    }

    void sweepWithoutAnswerProbesEveryHost()
    {
        m_lister->interfaces = {interface(QStringLiteral("eth0"), {QStringLiteral("192.168.3.3")})};
        m_prober->defaultDelayMs = 1;
        const std::optional<QString> found =
            awaitTask(repository(1)->discoverServer(recordProgress()));
        QVERIFY(!found);
        QCOMPARE(m_prober->probed.size(), 254);
        QCOMPARE(m_progress.last(), (QPair<int, int>(254, 254)));
        QCOMPARE(m_progress.size(), 255);
        QVERIFY(!m_preferences->getString(kCacheKey));
    }

    void probeReadsTheAnswer_data()
    {
        // The rows fix what counts as an answer. The status must be exactly 200. A JSON body is
        // parsed, so blanks do not matter, but the top level must be an object whose status is the
        // text ok. With a plain text type, or none, the exact characters {"status":"ok"} must
        // occur somewhere in the body, so one blank after the colon is enough to fail.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("answered");
        QTest::newRow("JSON ok") << 200 << QByteArray("application/json")
                                 << QByteArray(R"({"status":"ok"})") << true;
        QTest::newRow("JSON ok with blanks") << 200 << QByteArray("application/json; charset=utf-8")
                                             << QByteArray(R"({ "status" : "ok" })") << true;
        QTest::newRow("JSON other status") << 200 << QByteArray("application/json")
                                           << QByteArray(R"({"status":"starting"})") << false;
        QTest::newRow("JSON status not a text")
            << 200 << QByteArray("application/json") << QByteArray(R"({"status":true})") << false;
        QTest::newRow("JSON array")
            << 200 << QByteArray("application/json") << QByteArray(R"([{"status":"ok"}])") << false;
        QTest::newRow("text with exact marker")
            << 200 << QByteArray("text/plain") << QByteArray(R"(x {"status":"ok"} y)") << true;
        QTest::newRow("text with a blank after the colon")
            << 200 << QByteArray("text/plain") << QByteArray(R"({"status": "ok"})") << false;
        QTest::newRow("no content type")
            << 200 << QByteArray() << QByteArray(R"({"status":"ok"})") << true;
        QTest::newRow("404 with ok body")
            << 404 << QByteArray("application/json") << QByteArray(R"({"status":"ok"})") << false;
        QTest::newRow("500") << 500 << QByteArray("application/json")
                             << QByteArray(R"({"status":"ok"})") << false;
        QTest::newRow("201 with ok body")
            << 201 << QByteArray("application/json") << QByteArray(R"({"status":"ok"})") << false;
    }

    void probeReadsTheAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, answered);
        FakePracticeServer server;
        // The prober is given an address without a port, so the server has to listen on the port
        // the prober uses, 32768.
        QVERIFY(server.listen(QHostAddress::LocalHost, 32768));
        PracticeRouteScript script;
        script.statusCode = status;
        script.contentType = contentType;
        script.body = body;
        server.scriptRoute(FakePracticeServer::routeStatus(), script);
        HttpServerProber prober;
        const std::optional<QString> result =
            awaitTask(prober.probe(QStringLiteral("127.0.0.1"), std::make_shared<CancelToken>()));
        QCOMPARE(result.has_value(), answered);
        if (answered) {
            QCOMPARE(*result, QStringLiteral("127.0.0.1"));
        }
        // One request per probe, so a bad status such as 500 is not tried again.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/api/status"));
    }

    void probeOfATricklingHostEndsWithinItsBudget_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("paddingBytes");
        // Each pause stays under the receive time-out, the whole answer takes 6 s.
        QTest::newRow("one byte every 400 ms") << 15 << 400 << 0;
        // A status answer far larger than any server's.
        QTest::newRow("a huge answer") << 1 << 0 << 8 * 1024 * 1024;
    }

    void probeOfATricklingHostEndsWithinItsBudget()
    {
        QFETCH(int, pieces);
        QFETCH(int, intervalMs);
        QFETCH(int, paddingBytes);
        FakeHttpServer host;
        QVERIFY(host.listen(32768, QHostAddress::LocalHost));
        // The padding is blanks before a valid status text, so the body would count as an answer
        // if it were read to the end. The empty result must come from the time or the size.
        FakeHttpAnswer answer = FakeHttpAnswer::text(200, QString(paddingBytes, QLatin1Char(' ')) +
                                                              QStringLiteral(R"({"status":"ok"})"));
        answer.bodyChunks = pieces;
        answer.chunkIntervalMs = intervalMs;
        host.setAnswer(QStringLiteral("GET"), QStringLiteral("/api/status"), answer);
        HttpServerProber prober;
        QVERIFY(
            !awaitTask(prober.probe(QStringLiteral("127.0.0.1"), std::make_shared<CancelToken>())));
        // Shows that the host was reached, so the empty result does not come from a failed
        // connection.
        QCOMPARE(host.requestCount(), 1);
    }

    void probeNeverFails()
    {
        // In each case below the probe must give an empty result and not throw. The first one
        // needs the port free, so it runs before the server is made.
        HttpServerProber prober;
        // Nobody listens.
        QVERIFY(
            !awaitTask(prober.probe(QStringLiteral("127.0.0.1"), std::make_shared<CancelToken>())));
        FakePracticeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 32768));
        PracticeRouteScript silent;
        silent.neverAnswer = true;
        server.scriptRoute(FakePracticeServer::routeStatus(), silent);
        // Time-out (700 ms).
        QVERIFY(
            !awaitTask(prober.probe(QStringLiteral("127.0.0.1"), std::make_shared<CancelToken>())));
        // Cancelled.
        auto token = std::make_shared<CancelToken>();
        QTimer::singleShot(20, token.get(),
                           [token]() { token->cancel(QStringLiteral("Server found")); });
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!awaitTask(prober.probe(QStringLiteral("127.0.0.1"), token)));
        // Below the 700 ms time-out, so the cancel after 20 ms must have ended the probe and not
        // the time-out.
        QVERIFY(elapsed.elapsed() < 650);
        // Not an address at all.
        QVERIFY(!awaitTask(
            prober.probe(QStringLiteral("not a host name!"), std::make_shared<CancelToken>())));
    }

    void realSweepInAPrivateNetwork()
    {
        if (m_sweepInterface.isEmpty()) {
            QSKIP(qPrintable(m_namespaceSkipReason));
        }
        FakePracticeServer server;
        QVERIFY2(server.listen(QHostAddress(QStringLiteral("10.77.0.200")), 32768),
                 qPrintable(server.errorString()));
        ServerDiscoveryTiming timing;
        timing.batchPauseMs = 10;
        // No lister and no prober factory are passed, so the repository falls back on its real
        // ones; just the pause between batches is shortened.
        ServerDiscoveryRepositoryImpl discovery(m_preferences, nullptr, nullptr, timing);
        const QStringList local = discovery.privateIPv4Addresses();
        QVERIFY2(local.contains(QStringLiteral("10.77.0.1")), qPrintable(local.join(',')));
        QVERIFY(!local.contains(QStringLiteral("127.0.0.1")));

        const std::optional<QString> found = awaitTask(discovery.discoverServer(recordProgress()));
        QCOMPARE(found, std::optional<QString>(QStringLiteral("10.77.0.200")));
        QCOMPARE(cache(), QStringList{QStringLiteral("10.77.0.200")});
        QCOMPARE(server.requestsFor(FakePracticeServer::routeStatus()).size(), 1);
        QVERIFY(m_progress.last().first >= 181);

        // The next run finds it in the cache with one probe.
        m_progress.clear();
        QCOMPARE(awaitTask(discovery.discoverServer(recordProgress())),
                 std::optional<QString>(QStringLiteral("10.77.0.200")));
        QCOMPARE(m_progress, (Progress{{0, 1}, {1, 1}}));
    }

    // Not a test: ORVANTA_DISCOVERY_BENCHMARK=1 measures full sweeps of one /24 with the real
    // time-outs and pauses, nobody answering and a server at .200.
    void benchmarkSweep()
    {
        if (qEnvironmentVariableIntValue("ORVANTA_DISCOVERY_BENCHMARK") != 1) {
            QSKIP("set ORVANTA_DISCOVERY_BENCHMARK=1 to run the sweep benchmark");
        }
        if (m_sweepInterface.isEmpty()) {
            QSKIP(qPrintable(m_namespaceSkipReason));
        }
        // The connect time-outs in the expected figures come about only if a host stays silent
        // instead of refusing the connection at once, so the routes are switched for the
        // measurement and switched back at the end.
        QVERIFY(setRoutesSilent(true));
        const int runs = qMax(1, qEnvironmentVariableIntValue("ORVANTA_DISCOVERY_RUNS"));
        auto measure = [&](bool withServer) {
            QList<qint64> durations;
            for (int i = 0; i < runs; ++i) {
                // A new folder for each run keeps the cache empty; with a shared one the second
                // run with a server would find it by one probe and measure no sweep.
                QTemporaryDir dir;
                auto preferences = PreferenceStore::open(dir.filePath(QStringLiteral("p.ini")));
                FakePracticeServer server;
                if (withServer) {
                    server.listen(QHostAddress(QStringLiteral("10.77.0.200")), 32768);
                }
                ServerDiscoveryRepositoryImpl discovery(preferences);
                QElapsedTimer elapsed;
                elapsed.start();
                const std::optional<QString> found = awaitTask(discovery.discoverServer());
                durations.append(elapsed.elapsed());
                // Warns instead of using QVERIFY, which returns without a value and so does not
                // fit in a lambda that returns one.
                if (withServer != found.has_value()) {
                    qWarning("unexpected result");
                }
            }
            std::sort(durations.begin(), durations.end());
            // The middle entry of the sorted list, for an even number the upper of the two: with 4
            // runs, index 2, the third smallest.
            return durations.at(durations.size() / 2);
        };
        QVERIFY(ip(QStringLiteral("addr del 10.77.0.200/32 dev ") + m_sweepInterface));
        const qint64 nobody = measure(false);
        // The server binds to this address, so it has to be back on the interface before the
        // second measurement.
        QVERIFY(ip(QStringLiteral("addr add 10.77.0.200/32 dev ") + m_sweepInterface));
        const qint64 hit = measure(true);
        // 254 hosts in batches of 20 make 13 batches with 12 pauses between them, 6500 + 6000 ms.
        // With a server, nine full batches with their pauses pass before the one that holds .200.
        qInfo("sweep of one /24, nobody answering: median %lld ms over %d runs (rules: 13 x 500 ms "
              "connect time-out + 12 x 500 ms pause = 12500 ms)",
              nobody, runs);
        qInfo("sweep with a server at .200: median %lld ms over %d runs (rules: 9 x (500 + 500) ms "
              "before the tenth batch = 9000 ms, plus the answer)",
              hit, runs);
        QVERIFY(setRoutesSilent(false));
    }
};

QTEST_GUILESS_MAIN(TestServerDiscovery)
#include "tst_server_discovery.moc"
