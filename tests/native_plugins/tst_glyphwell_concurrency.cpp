// The text reader's threads: the engines its workers start, and decodes that share the memory
// budget and wait for room in the order they came.
#include "glyphwell_test_support.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/decode_memory_budget.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "platform/async/wait_for.h"
#include "testing/pictures/jpeg_coding.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

namespace {

constexpr std::int64_t kMegabyte = 1024 * 1024;
// Every worker starts its engine (a few hundred milliseconds each, one at a time) before its
// reading waits: on a loaded machine, well within this.
constexpr int kEveryWorkerWaitingMs = 60'000;

} // namespace

class TestGlyphwellConcurrency : public QObject, ReaderTestProgram {
    Q_OBJECT

private:
    PluginRegistry m_registry;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folderIsReady());
        QVERIFY(readerIsRegistered(m_registry));
        writeNamePage();
    }

    // Runs first, while the plug-in's workers are fresh. The engine's OpenMP teams would be
    // threads of their own beside every worker (they stay after their section ends); with the
    // teams off, a batch adds no more threads than the plug-in's pool holds.
    void aBatchOnEveryWorkerStartsNoEngineThreads()
    {
        QStringList paths;
        const QImage picture = renderLines({kName}, 64, QSize(900, 200));
        for (int index = 0; index < 2 * QThread::idealThreadCount(); ++index) {
            paths.append(save(QStringLiteral("team/%1.png").arg(index), picture, "PNG"));
        }
        const qsizetype threadsBefore = processThreadCount();
        const QVariantList answers =
            call(QStringLiteral("ocrBatch"), batchArguments(paths)).toList();
        QCOMPARE(answers.size(), paths.size());
        const qsizetype threadsAfter = processThreadCount();
        QVERIFY2(threadsAfter <= threadsBefore + GlyphwellPlugin::workerCount(),
                 qPrintable(QStringLiteral("%1 threads before the batch, %2 after")
                                .arg(threadsBefore)
                                .arg(threadsAfter)));
    }

    // The pool's threads end when they have been idle a while; the engines they started stay
    // for the next import.
    void aSecondLoadOnAnotherThreadStartsNoEngine()
    {
        TextRecognizer recognizer;
        for (int load = 0; load < 2; ++load) {
            RecognizedText recognized;
            const std::unique_ptr<QThread> thread(QThread::create([&recognizer, &recognized, this] {
                recognized = recognizer.recognizeFile(m_namePath);
            }));
            thread->start();
            QVERIFY(thread->wait(QDeadlineTimer(kThreadWaitMs)));
            QCOMPARE(recognized.text, kName);
        }
        QCOMPARE(recognizer.startedEngineCount(), 1);
    }

    // Two pages that do not fit the budget together are read one after the other, the second
    // waiting for the room the first gives back, instead of being refused.
    void pagesThatDoNotFitTheBudgetTogetherWaitForRoom()
    {
        using orvanta::testing::JpegCoding;
        JpegCoding fullChroma;
        fullChroma.progressive = true;
        fullChroma.fullChroma = true;
        const QByteArray first = coded(renderLines({kName}, 64, QSize(1600, 1200)), fullChroma);
        const QByteArray second = coded(
            renderLines({QStringLiteral("MARTIN Claire")}, 64, QSize(1600, 1200)), fullChroma);
        // One page's coefficients (11 MB) and its copy fit; two do not.
        DecodeMemoryBudget budget(std::int64_t(20) * 1024 * 1024);
        // Held while both readers start, so that both find the budget full.
        std::optional<DecodeMemoryBudget::Share> blocker(budget.take(budget.totalBytes()));
        QImage firstPicture;
        QImage secondPicture;
        const std::unique_ptr<QThread> firstThread(
            QThread::create([&] { firstPicture = GreyJpegPage(first, budget).whole(2); }));
        const std::unique_ptr<QThread> secondThread(
            QThread::create([&] { secondPicture = GreyJpegPage(second, budget).whole(2); }));
        firstThread->start();
        secondThread->start();
        QTRY_COMPARE_WITH_TIMEOUT(budget.waitCount(), 2, kThreadWaitMs);
        blocker.reset();
        QVERIFY(firstThread->wait(QDeadlineTimer(kThreadWaitMs)));
        QVERIFY(secondThread->wait(QDeadlineTimer(kThreadWaitMs)));
        QCOMPARE(firstPicture, GreyJpegPage(first).whole(2));
        QCOMPARE(secondPicture, GreyJpegPage(second).whole(2));
        QVERIFY(!firstPicture.isNull());
        QCOMPARE(budget.heldBytes(), 0);
    }

    // Decodes waiting for room are served in the order they came: a later one that would fit
    // waits behind an earlier large one, which would otherwise wait while later ones pass it.
    void aDecodeWaitingForRoomIsServedBeforeLaterOnes()
    {
        constexpr std::int64_t kMb = 1024 * 1024;
        DecodeMemoryBudget budget(100 * kMb);
        std::optional<DecodeMemoryBudget::Share> firstHalf(budget.take(50 * kMb));
        std::optional<DecodeMemoryBudget::Share> secondHalf(budget.take(50 * kMb));
        std::atomic<bool> largeServed{false};
        std::atomic<bool> smallServed{false};
        const std::unique_ptr<QThread> large(QThread::create([&] {
            const DecodeMemoryBudget::Share share = budget.take(75 * kMb);
            largeServed = share.isHeld();
        }));
        large->start();
        QTRY_COMPARE_WITH_TIMEOUT(budget.waitCount(), 1, kThreadWaitMs);
        // Room for a small decode, not for the large one.
        secondHalf.reset();
        const std::unique_ptr<QThread> small(QThread::create([&] {
            const DecodeMemoryBudget::Share share = budget.take(10 * kMb);
            smallServed = share.isHeld();
        }));
        small->start();
        // Whatever the checks find, the takes are served and their threads end.
        const auto release = qScopeGuard([&] {
            firstHalf.reset();
            large->wait();
            small->wait();
        });
        QTRY_VERIFY_WITH_TIMEOUT(budget.waitCount() == 2 || smallServed, kThreadWaitMs);
        QVERIFY(!smallServed);
        QVERIFY(!largeServed);
        firstHalf.reset();
        QVERIFY(large->wait(QDeadlineTimer(kThreadWaitMs)));
        QVERIFY(small->wait(QDeadlineTimer(kThreadWaitMs)));
        QVERIFY(largeServed);
        QVERIFY(smallServed);
        QCOMPARE(budget.heldBytes(), 0);
    }

    // Room given back serves the waiting takes in the order they came: a later take that now
    // fits still waits behind an earlier one that does not, and each give-back serves the
    // earliest ones that fit, up to the first that does not. (A take is served, its bytes
    // counted as held, within the give-back that makes its room.)
    void aGiveBackServesTheWaitingTakesInTheOrderTheyCame()
    {
        DecodeMemoryBudget budget(100 * kMegabyte);
        std::optional<DecodeMemoryBudget::Share> first(budget.take(50 * kMegabyte));
        std::optional<DecodeMemoryBudget::Share> second(budget.take(25 * kMegabyte));
        std::optional<DecodeMemoryBudget::Share> third(budget.take(25 * kMegabyte));
        // Each waiting take holds what it was served until the row ends.
        QSemaphore ended;
        std::vector<std::unique_ptr<QThread>> takers;
        const auto waitingTake = [&](std::int64_t bytes) {
            takers.emplace_back(QThread::create([&budget, &ended, bytes] {
                const DecodeMemoryBudget::Share share = budget.take(bytes);
                ended.acquire();
            }));
            takers.back()->start();
            QTRY_COMPARE_WITH_TIMEOUT(budget.waitCount(), int(takers.size()), kThreadWaitMs);
        };
        // Whatever the checks find, the takes are served and their threads end.
        const auto release = qScopeGuard([&] {
            first.reset();
            second.reset();
            third.reset();
            ended.release(int(takers.size()));
            for (const std::unique_ptr<QThread>& taker : takers) {
                taker->wait();
            }
        });
        waitingTake(75 * kMegabyte);
        waitingTake(10 * kMegabyte);
        waitingTake(5 * kMegabyte);
        // Room for the later two, not for the first waiting: none is served.
        third.reset();
        QCOMPARE(budget.heldBytes(), 75 * kMegabyte);
        // Room for the first waiting: it alone is served, the next not fitting beside it.
        first.reset();
        QCOMPARE(budget.heldBytes(), 100 * kMegabyte);
        // Room for the other two: both.
        second.reset();
        QCOMPARE(budget.heldBytes(), 90 * kMegabyte);
        ended.release(int(takers.size()));
        for (const std::unique_ptr<QThread>& taker : takers) {
            QVERIFY(taker->wait(QDeadlineTimer(kThreadWaitMs)));
        }
        QCOMPARE(budget.heldBytes(), 0);
    }

    // The plug-in reads on every core, as many pictures at once as the memory its engines and
    // decodes may take allows: on a machine with room, one on every core.
    void thePlugInHasAWorkerOnEveryCoreWhenMemoryAllows()
    {
        const int cores = QThread::idealThreadCount();
        const std::int64_t memoryBytes =
            std::int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
        // A quarter of the memory, less the decode budget, holds 64 MB for every worker.
        const bool roomForEveryCore =
            memoryBytes / 4 - kJpegDecodeBudgetBytes >= std::int64_t(cores) * 64 * kMegabyte;
        const QString said = QStringLiteral("%1 workers, %2 cores, %3 MB")
                                 .arg(GlyphwellPlugin::workerCount())
                                 .arg(cores)
                                 .arg(memoryBytes / kMegabyte);
        if (roomForEveryCore) {
            QVERIFY2(GlyphwellPlugin::workerCount() == cores, qPrintable(said));
        } else {
            QVERIFY2(GlyphwellPlugin::workerCount() >= 1 && GlyphwellPlugin::workerCount() < cores,
                     qPrintable(said));
        }
    }

    // A batch is read by all the plug-in's workers at once: with the decode budget held, each
    // worker's reading waits for room, and as many wait together as there are workers.
    void aBatchIsReadByEveryWorkerAtOnce()
    {
        const int workers = GlyphwellPlugin::workerCount();
        const QByteArray page = jpegBytes(renderLines({kName}, 32, QSize(480, 120)), false);
        QStringList paths;
        for (int index = 0; index < workers * 2; ++index) {
            paths.append(m_dir.filePath(QStringLiteral("workers-%1.jpg").arg(index)));
            QVERIFY(writeBytes(paths.last(), page));
        }
        DecodeMemoryBudget& budget = DecodeMemoryBudget::shared();
        const int waitsBefore = budget.waitCount();
        std::optional<DecodeMemoryBudget::Share> blocker(budget.take(budget.totalBytes()));
        QVERIFY(blocker->isHeld());
        const MethodChannel channel(kChannel);
        QCoro::Task<QVariant> answer = channel.invokeMethod(
            QStringLiteral("ocrBatch"), QVariantMap{{QStringLiteral("imagePaths"), paths}});
        // Waited for as QTRY does, without its second, longer wait after a failure: a pool of
        // fewer workers fails well within the function watchdog, once its batch is read.
        const QDeadlineTimer deadline(kEveryWorkerWaitingMs);
        while (budget.waitCount() - waitsBefore < workers && !deadline.hasExpired()) {
            QTest::qWait(20);
        }
        const int waitingTogether = budget.waitCount() - waitsBefore;
        blocker.reset();
        const QVariantList read = orvanta::waitFor(std::move(answer)).toList();
        QCOMPARE(waitingTogether, workers);
        QCOMPARE(read.size(), paths.size());
        for (const QVariant& item : read) {
            QCOMPARE(item.toMap().value(QStringLiteral("text")).toString(), kName);
        }
    }
};

QTEST_MAIN(TestGlyphwellConcurrency)
#include "tst_glyphwell_concurrency.moc"
