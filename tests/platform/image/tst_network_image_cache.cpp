/*
 * Exercises the network image cache end to end against a fake HTTP server on this machine. Each
 * test registers answers for paths, asks the cache through coroutine tasks run to their end by
 * waitFor, then compares what came back with the stored files, the decoded pictures in memory and
 * the server's request count. That count is the main evidence: it tells an answer from memory or
 * disk apart from a new fetch, so an extra request in a test shifts its expected number. Folder,
 * server and cache are rebuilt for each test, so counts start from a fresh server.
 */
#include "platform/async/wait_for.h"
#include "platform/image/network_image_cache.h"
#include "testing/http/fake_http_server.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/widgets/test_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

using namespace orvanta;
using namespace orvanta::testing;

// Lets a whole answer travel as a column of a QtTest data table; addColumn and QFETCH need the
// type known to the meta-type system, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(orvanta::testing::FakeHttpAnswer)

class TestNetworkImageCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this before each test function and each data row, so nothing cached by one row
    // is seen by the next.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->listen());
        // The two pictures differ in size, 64 x 48 against 40 x 40, so comparing sizes is enough
        // to tell which one came back.
        m_red = makeSampleJpeg(QSize(64, 48), Qt::red, 1);
        m_blue = makeSampleJpeg(QSize(40, 40), Qt::blue, 2);
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/red/thumbnail"),
                            FakeHttpAnswer::bytes(200, m_red, QStringLiteral("image/jpeg")));
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/blue/thumbnail"),
                            FakeHttpAnswer::bytes(200, m_blue, QStringLiteral("image/jpeg")));
        NetworkImageCacheOptions options;
        // The test names this subfolder but does not create it; that is left to the cache, whose
        // choice of permissions is checked below.
        options.directory = m_folder->filePath(QStringLiteral("images"));
        m_cache = std::make_unique<NetworkImageCache>(options);
    }

    // Runs after each test, also after a failed one. The cache goes before the server it fetches
    // from, and resetting it is harmless when a test has already dropped it. The folder stays
    // until the next init replaces it.
    void cleanup()
    {
        m_cache.reset();
        m_server.reset();
    }

    // One fetch per address: concurrent askers share it, later ones are answered from memory,
    // and once memory is cleared from the file, which is named by the hash of the address in a
    // folder only its owner may enter.
    void fetchesEachAddressOnce()
    {
        const QString red = url(QStringLiteral("/m/red/thumbnail"));
        QImage first;
        QImage second;
        // QCoro tasks start running when called, so both requests are under way before the first
        // co_await. The captures live in the lambda object, not in the coroutine, so the lambda
        // has to outlive the task; waitFor blocks until the task is done, which ensures that.
        auto both = [&]() -> QCoro::Task<> {
            auto a = m_cache->getImage(red);
            auto b = m_cache->getImage(red);
            first = co_await a;
            second = co_await b;
        };
        orvanta::waitFor(both());
        QCOMPARE(first.size(), QSize(64, 48));
        QCOMPARE(second.size(), QSize(64, 48));
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_cache->memoryImage(red).size(), QSize(64, 48));

        // The stored file holds the server's bytes unchanged, not a re-encoded picture, and its
        // name is the key alone, without an extension.
        const QString path = m_cache->filePathFor(red);
        QCOMPARE(QFileInfo(path).fileName(), NetworkImageCache::keyFor(red));
        QCOMPARE(NetworkImageCache::keyFor(red).size(), 64);
        QFile stored(path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), m_red);
        // The mask keeps reading by the group, reading by others and entering by others; comparing
        // with an empty set requires all three to be clear.
        QCOMPARE(QFileInfo(m_cache->directory()).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());

        // With memory empty the next picture has to come from the file. The request count is still
        // 1 after the picture, the bytes and the path have each been asked for.
        m_cache->clearMemory();
        QVERIFY(m_cache->memoryImage(red).isNull());
        QCOMPARE(orvanta::waitFor(m_cache->getImage(red)).size(), QSize(64, 48));
        QCOMPARE(orvanta::waitFor(m_cache->getBytes(red)), m_red);
        QCOMPARE(orvanta::waitFor(m_cache->getSingleFile(red)), path);
        QCOMPARE(m_server->requestCount(), 1);
    }

    // Evicting one address drops its file and its decoded picture and nothing else; the next
    // use fetches it again.
    void evictsOneAddress()
    {
        const QString red = url(QStringLiteral("/m/red/thumbnail"));
        const QString blue = url(QStringLiteral("/m/blue/thumbnail"));
        orvanta::waitFor(m_cache->getImage(red));
        orvanta::waitFor(m_cache->getImage(blue));
        QCOMPARE(m_server->requestCount(), 2);

        // Connected after both fetches, so the list holds only what the removal announces.
        // Comparing the whole list also catches a signal sent twice or for the other address.
        QStringList evicted;
        connect(m_cache.get(), &NetworkImageCache::evicted, this,
                [&evicted](const QString& address) { evicted.append(address); });
        orvanta::waitFor(m_cache->removeFile(red));
        QCOMPARE(evicted, QStringList{red});
        QVERIFY(!QFileInfo::exists(m_cache->filePathFor(red)));
        QVERIFY(m_cache->memoryImage(red).isNull());
        QVERIFY(QFileInfo::exists(m_cache->filePathFor(blue)));
        QVERIFY(!m_cache->memoryImage(blue).isNull());

        // A retouched picture answers new bytes at the same address.
        const QByteArray green = makeSampleJpeg(QSize(30, 20), Qt::green, 3);
        // Replaces the answer for the red path. A size of 30 x 20 proves a new fetch, where a
        // stale copy would give 64 x 48. Blue is still cached, so the count goes from 2 to 3 and
        // not to 4.
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/red/thumbnail"),
                            FakeHttpAnswer::bytes(200, green, QStringLiteral("image/jpeg")));
        QCOMPARE(orvanta::waitFor(m_cache->getImage(red)).size(), QSize(30, 20));
        QCOMPARE(orvanta::waitFor(m_cache->getImage(blue)).size(), QSize(40, 40));
        QCOMPARE(m_server->requestCount(), 3);
    }

    // An eviction that comes while the address is being fetched keeps the fetched bytes out of
    // the folder, so the old picture cannot come back.
    void evictionDuringAFetchStoresNothing()
    {
        FakeHttpAnswer slow = FakeHttpAnswer::bytes(200, m_red, QStringLiteral("image/jpeg"));
        // Holds the answer back long enough for the removal to arrive while the request is still
        // open.
        slow.delayBeforeHeadersMs = 150;
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/slow"), slow);
        const QString address = url(QStringLiteral("/m/slow"));
        auto loading = m_cache->getImage(address);
        // Runs the event loop until the server has seen the request; removing earlier might test
        // an eviction before the fetch instead of one during it.
        QTRY_COMPARE(m_server->requestCount(), 1);
        orvanta::waitFor(m_cache->removeFile(address));
        // The eviction does not fail the asker: it still receives the picture, which is merely not
        // kept. The task is moved because QCoro tasks cannot be copied.
        QCOMPARE(orvanta::waitFor(std::move(loading)).size(), QSize(64, 48));
        QVERIFY(!QFileInfo::exists(m_cache->filePathFor(address)));
        QVERIFY(m_cache->memoryImage(address).isNull());
    }

    // Each row pairs an answer with the status code the exception must carry. These rows also
    // serve the test on flushed deletions.
    void failuresKeepNothing_data()
    {
        QTest::addColumn<FakeHttpAnswer>("answer");
        QTest::addColumn<int>("statusCode");
        QTest::newRow("not found") << FakeHttpAnswer::json(404, QVariantMap{{"error", "x"}}) << 404;
        QTest::newRow("server error") << FakeHttpAnswer::empty(500) << 500;
        // The transfer succeeds but the bytes do not decode, and the expected code is then 0
        // rather than the server's 200. The empty body in the next row does keep its 200.
        QTest::newRow("no picture")
            << FakeHttpAnswer::bytes(200, QByteArray("not a picture"), QStringLiteral("image/jpeg"))
            << 0;
        QTest::newRow("empty") << FakeHttpAnswer::bytes(200, QByteArray(),
                                                        QStringLiteral("image/jpeg"))
                               << 200;
    }

    void failuresKeepNothing()
    {
        QFETCH(FakeHttpAnswer, answer);
        QFETCH(int, statusCode);
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/bad"), answer);
        const QString address = url(QStringLiteral("/m/bad"));
        try {
            orvanta::waitFor(m_cache->getImage(address));
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            QFAIL("a picture came back");
        } catch (const NetworkImageLoadException& error) {
            QCOMPARE(error.statusCode(), statusCode);
            QCOMPARE(error.url(), address);
            QVERIFY(QString::fromUtf8(error.what()).contains(address));
        }
        QVERIFY(!QFileInfo::exists(m_cache->filePathFor(address)));
        QVERIFY(m_cache->memoryImage(address).isNull());
    }

    // A failure is told to its waiter also when the loop flushes deferred deletions before the
    // queued wake-ups, as QTest::qWait and nested event loops do, with other fetches running.
    void failureReachesItsWaiterWhileDeletionsAreFlushed()
    {
        // Only the answer is fetched from the shared rows; this test asks whether the waiter is
        // woken, not which code it is told.
        QFETCH(FakeHttpAnswer, answer);
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/bad"), answer);
        int ended = 0;
        // The lambda captures nothing and takes its state as parameters, which are copied into the
        // coroutine and so do not depend on the lambda object. Swallowing the exception makes the
        // counter rise on success and failure alike.
        auto run = [](NetworkImageCache* cache, QString address, int* done) -> QCoro::Task<> {
            try {
                co_await cache->getImage(address);
            } catch (...) {
            }
            ++*done;
        };
        std::vector<QCoro::Task<>> waiting;
        waiting.push_back(run(m_cache.get(), url(QStringLiteral("/m/red/thumbnail")), &ended));
        waiting.push_back(run(m_cache.get(), url(QStringLiteral("/m/bad")), &ended));
        waiting.push_back(run(m_cache.get(), url(QStringLiteral("/m/blue/thumbnail")), &ended));
        // Waiting this way spins the event loop with deferred deletions flushed. A waiter that was
        // never woken would leave the counter below 3 and fail here by timeout instead of hanging
        // the test.
        QTRY_COMPARE(ended, 3);
        for (QCoro::Task<>& task : waiting) {
            orvanta::waitFor(std::move(task));
        }
    }

    // QtTest finds a data function by the test's name followed by _data, so sharing the rows takes
    // this forwarding slot.
    void failureReachesItsWaiterWhileDeletionsAreFlushed_data() { failuresKeepNothing_data(); }

    // Relies on nothing listening on port 1 of the local machine, so no HTTP answer ever arrives.
    // The failure must still surface as the same exception type.
    void unreachableServerFails()
    {
        const QString address = QStringLiteral("http://127.0.0.1:1/nothing");
        QVERIFY_THROWS_EXCEPTION(NetworkImageLoadException,
                                 orvanta::waitFor(m_cache->getImage(address)));
    }

    void emptiesEverything()
    {
        const QString red = url(QStringLiteral("/m/red/thumbnail"));
        const QString blue = url(QStringLiteral("/m/blue/thumbnail"));
        orvanta::waitFor(m_cache->getImage(red));
        orvanta::waitFor(m_cache->getSingleFile(blue));
        // Exactly one file for each address, whether it was asked for as a picture or as a file; a
        // leftover helper file would break the count.
        QCOMPARE(QDir(m_cache->directory()).entryList(QDir::Files).size(), 2);
        orvanta::waitFor(m_cache->emptyCache());
        m_cache->clearMemory();
        QCOMPARE(QDir(m_cache->directory()).entryList(QDir::Files).size(), 0);
        QCOMPARE(m_cache->memoryCount(), 0);
        orvanta::waitFor(m_cache->getImage(red));
        // Two first fetches plus red once more, since neither memory nor disk could answer it.
        QCOMPARE(m_server->requestCount(), 3);
    }

    // Many fetches at once and back to back, large answers among small pictures, each address
    // asked twice at once, some askers gone before their answer, deferred deletions flushed
    // all the while as a real event loop does: every one of them ends.
    void everyFetchEndsUnderLoad()
    {
        constexpr int kLargeCount = 8;
        constexpr int kSmallCount = 16;
        constexpr qsizetype kLargeBytes = 6 * 1024 * 1024;
        QList<QByteArray> large;
        for (int i = 0; i < kLargeCount; ++i) {
            // Left uninitialized because the loop below writes every byte.
            QByteArray body(kLargeBytes, Qt::Uninitialized);
            for (qsizetype at = 0; at < body.size(); ++at) {
                // The pattern depends on the index, so bodies mixed up between addresses are
                // noticed: the first byte is 0 in body 0, 7 in body 1 and 49 in body 7. These
                // bodies are not pictures and are therefore asked for only as bytes.
                body[at] = static_cast<char>((at * 31 + i * 7) & 0xff);
            }
            const QString path = QStringLiteral("/large/%1").arg(i);
            m_server->setAnswer(QStringLiteral("GET"), path,
                                FakeHttpAnswer::bytes(200, body, QStringLiteral("image/jpeg")));
            large.append(body);
        }
        for (int i = 0; i < kSmallCount; ++i) {
            m_server->setAnswer(
                QStringLiteral("GET"), QStringLiteral("/small/%1").arg(i),
                FakeHttpAnswer::bytes(200, i % 2 ? m_red : m_blue, QStringLiteral("image/jpeg")));
        }
        // A timer of 0 ms fires on each pass of the event loop, and the null receiver flushes
        // deferred deletions for every object, so one scheduled too early takes effect while
        // fetches are running.
        QTimer flushing;
        connect(&flushing, &QTimer::timeout, this,
                []() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
        flushing.start(0);
        // The main thread also paints large pictures now and then.
        QTimer busy;
        // Blocks the main thread for 15 ms at a time, so network events and wake-ups pile up and
        // are then handled in bursts.
        connect(&busy, &QTimer::timeout, this, []() { QThread::msleep(15); });
        busy.start(1);

        int ended = 0;
        int failed = 0;
        // Wrong bytes and exceptions both count as failures, while the ended counter rises in
        // either case. The counters are passed as pointers, so they must outlive the coroutine,
        // even one whose task has been destroyed.
        auto bytesOf = [](NetworkImageCache* cache, QString address, QByteArray expected, int* done,
                          int* failures) -> QCoro::Task<> {
            try {
                const QByteArray bytes = co_await cache->getBytes(address);
                if (bytes != expected) {
                    ++*failures;
                }
            } catch (...) {
                ++*failures;
            }
            ++*done;
        };
        auto imageOf = [](NetworkImageCache* cache, QString address, int* done,
                          int* failures) -> QCoro::Task<> {
            try {
                const QImage image = co_await cache->getImage(address);
                if (image.isNull()) {
                    ++*failures;
                }
            } catch (...) {
                ++*failures;
            }
            ++*done;
        };
        constexpr int kRounds = 4;
        for (int round = 0; round < kRounds; ++round) {
            ended = 0;
            failed = 0;
            // Reaches 48 in each round: 8 large and 16 small addresses, each asked twice.
            int expected = 0;
            std::vector<QCoro::Task<>> waiting;
            for (int i = 0; i < kLargeCount; ++i) {
                const QString address = url(QStringLiteral("/large/%1").arg(i));
                for (int twice = 0; twice < 2; ++twice) {
                    waiting.push_back(bytesOf(m_cache.get(), address, large[i], &ended, &failed));
                    ++expected;
                }
            }
            for (int i = 0; i < kSmallCount; ++i) {
                const QString address = url(QStringLiteral("/small/%1").arg(i));
                for (int twice = 0; twice < 2; ++twice) {
                    waiting.push_back(imageOf(m_cache.get(), address, &ended, &failed));
                    ++expected;
                }
            }
            // Half of the askers go away before their answer; their fetches run on.
            if (round % 2 == 1) {
                QTest::qWait(5);
                // Drops the first 24 of 48 tasks: the 16 for large bodies and those for the first
                // four small addresses. Destroying a QCoro task does not stop its coroutine, so
                // the dropped ones must still raise the counter and the wait below still expects
                // 48.
                waiting.erase(waiting.begin(), waiting.begin() + expected / 2);
            }
            QElapsedTimer clock;
            clock.start();
            QTRY_VERIFY_WITH_TIMEOUT(ended == expected, 60000);
            qInfo("round %d: %lld ms, %d failed", round, clock.elapsed(), failed);
            QCOMPARE(failed, 0);
            waiting.clear();
            // Emptying both disk and memory forces the next round to fetch everything again; the
            // final count of 4 x 24 = 96 requests depends on it.
            orvanta::waitFor(m_cache->emptyCache());
            m_cache->clearMemory();
        }
        QCOMPARE(m_server->requestCount(), kRounds * (kLargeCount + kSmallCount));
    }

    // A cache dropped while its fetches run (the process-wide one replaced) still wakes every
    // waiter, with the answer, and stores nothing.
    void waitersEndWhenTheCacheGoesAway()
    {
        FakeHttpAnswer slow = FakeHttpAnswer::bytes(200, m_red, QStringLiteral("image/jpeg"));
        slow.delayBeforeHeadersMs = 200;
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/slow"), slow);
        const QString address = url(QStringLiteral("/m/slow"));
        int ended = 0;
        // A default QSize is invalid, so the later comparison with 64 x 48 passes only if a
        // picture really arrived and not a swallowed exception.
        QSize size;
        auto run = [](NetworkImageCache* cache, QString address, int* done,
                      QSize* got) -> QCoro::Task<> {
            try {
                *got = (co_await cache->getImage(address)).size();
            } catch (...) {
            }
            ++*done;
        };
        std::vector<QCoro::Task<>> waiting;
        waiting.push_back(run(m_cache.get(), address, &ended, &size));
        waiting.push_back(run(m_cache.get(), address, &ended, &size));
        // Both askers share one request, and the cache must not be dropped before that request is
        // on its way.
        QTRY_COMPARE(m_server->requestCount(), 1);
        // Taken now because the cache that computes it is gone after the next line. The coroutines
        // do not touch their cache pointer again once getImage has been called.
        const QString path = m_cache->filePathFor(address);
        m_cache.reset();
        QTRY_COMPARE_WITH_TIMEOUT(ended, 2, 30000);
        QCOMPARE(size, QSize(64, 48));
        QVERIFY(!QFileInfo::exists(path));
    }

    // Decoded pictures stay within the memory budget, the least recently used leaving first.
    void memoryStaysWithinItsBudget()
    {
        NetworkImageCacheOptions options;
        options.directory = m_folder->filePath(QStringLiteral("small"));
        // Room for three decoded pictures of 256 x 256 at four bytes a pixel: 3 x 262144 = 786432
        // bytes.
        options.memoryBudgetBytes = 3 * 256 * 256 * 4;
        NetworkImageCache cache(options);
        const QByteArray big = makeSampleJpeg(QSize(256, 256), Qt::darkCyan, 4);
        QStringList addresses;
        for (int i = 0; i < 6; ++i) {
            const QString path = QStringLiteral("/big/%1").arg(i);
            m_server->setAnswer(QStringLiteral("GET"), path,
                                FakeHttpAnswer::bytes(200, big, QStringLiteral("image/jpeg")));
            addresses.append(url(path));
            // Waiting for each picture in turn fixes the order of use, so after six of them the
            // last three remain and the first is gone.
            orvanta::waitFor(cache.getImage(addresses.last()));
        }
        QVERIFY(cache.memoryBytes() <= options.memoryBudgetBytes);
        QCOMPARE(cache.memoryCount(), 3);
        QVERIFY(cache.memoryImage(addresses.first()).isNull());
        QVERIFY(!cache.memoryImage(addresses.last()).isNull());
    }

    // A picture asked for a box is decoded no larger than needed to cover it and kept so; a
    // larger box decodes it again from the stored file, and the sharper copy serves both.
    void decodesAtTheSizeAskedFor()
    {
        const QByteArray camera = makeSampleJpeg(QSize(1200, 800), Qt::darkYellow, 5);
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/camera"),
                            FakeHttpAnswer::bytes(200, camera, QStringLiteral("image/jpeg")));
        const QString address = url(QStringLiteral("/m/camera"));
        const QImage small =
            orvanta::waitFor(m_cache->getImage(address, QSize(150, 150), PictureFit::Cover));
        // Covering 150 x 150 from 1200 x 800 takes the larger of the two ratios, 150/800 = 0.1875,
        // which gives 225 x 150.
        QCOMPARE(small.size(), QSize(225, 150));
        QCOMPARE(m_cache->memoryImage(address, QSize(150, 150), PictureFit::Cover).size(),
                 QSize(225, 150));
        // Neither lookup may settle for the small copy: the 600 box needs 600 x 400, and asking
        // without a box means the full size.
        QVERIFY(m_cache->memoryImage(address, QSize(600, 600), PictureFit::Contain).isNull());
        QVERIFY(m_cache->memoryImage(address).isNull());
        const QImage larger =
            orvanta::waitFor(m_cache->getImage(address, QSize(600, 600), PictureFit::Contain));
        // Containing takes the smaller ratio, 600/1200 = 0.5, hence 600 x 400. The small box is
        // then answered with this larger copy, not with one scaled down to 225 x 150.
        QCOMPARE(larger.size(), QSize(600, 400));
        QCOMPARE(m_cache->memoryImage(address, QSize(150, 150), PictureFit::Cover).size(),
                 QSize(600, 400));
        QCOMPARE(orvanta::waitFor(m_cache->getImage(address)).size(), QSize(1200, 800));
        QCOMPARE(m_server->requestCount(), 1);
    }

    // A picture that declares more than 100 megapixels is never decoded: the asker gets the
    // text shown in its place, and the stored file answers the next ask without a fetch.
    void refusesPicturesDeclaringTooManyPixels()
    {
        // 23000 x 23000 is 529 million pixels, declared by the file without having to hold them.
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/bomb"),
                            FakeHttpAnswer::bytes(200, jpegDeclaring(QSize(23000, 23000)),
                                                  QStringLiteral("image/jpeg")));
        const QString address = url(QStringLiteral("/m/bomb"));
        for (int ask = 0; ask < 2; ++ask) {
            // Declared outside the try block so that they stay empty when nothing is thrown, which
            // makes the comparisons below fail.
            QString text;
            QSize declared;
            try {
                orvanta::waitFor(m_cache->getImage(address, QSize(200, 200)));
            } catch (const PictureTooLargeException& error) {
                text = QString::fromUtf8(error.what());
                declared = error.declaredSize();
            }
            QCOMPARE(text, QStringLiteral("Image trop grande (23000 x 23000)"));
            QCOMPARE(declared, QSize(23000, 23000));
        }
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_cache->memoryCount(), 0);
    }

private:
    // Builds the absolute address the cache is asked for. It reads the current server, so it can
    // only be called between init and cleanup.
    QString url(const QString& path) const { return m_server->baseUrl() + path; }

    // Members are destroyed in reverse order, so the cache would go before the server and the
    // server before the folder, the same order cleanup follows.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<NetworkImageCache> m_cache;
    QByteArray m_red;
    QByteArray m_blue;
};

// Supplies main with an application object, whose event loop the fetches and timers need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestNetworkImageCache)
#include "tst_network_image_cache.moc"
