// The text reader's threads: the engines its workers start, and decodes that share the memory
// budget and wait for room in the order they came.
#include "glyphwell_test_support.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/decode_memory_budget.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/pictures/jpeg_coding.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellConcurrency : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run: the messenger keeps routing to its delegate.
    PluginRegistry m_registry;
    QTemporaryDir m_dir;
    QString m_namePath;

    QString save(const QString& relativePath, const QImage& image, const char* format)
    {
        return savePicture(m_dir, relativePath, image, format);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        GlyphwellPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());
        QVERIFY(BinaryMessenger::instance().hasHandler(kChannel));
        m_namePath =
            save(QStringLiteral("name.png"), renderLines({kName}, 64, QSize(900, 200)), "PNG");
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
};

QTEST_MAIN(TestGlyphwellConcurrency)
#include "tst_glyphwell_concurrency.moc"
