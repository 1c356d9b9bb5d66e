// The text reader's rules that hold its memory, its work and its workers, each by a row that
// fails without it: the copy of one scan's bytes when its writing fails after a growth, the order
// in which a give-back serves waiting decodes, the share of a photographed PNG page's looks, the
// pictures the closer readings may give the engine and the count of every picture given, and
// the pool's size.
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/decode_memory_budget.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/reading_budget.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "platform/async/wait_for.h"
#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/print_pages.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace orvanta;

namespace {

const QString kChannel = QStringLiteral("orvanta/ocr");
constexpr std::int64_t kMb = 1024 * 1024;
// A generous bound for a loaded machine; each wait here takes well under a second.
constexpr int kThreadWaitMs = 60'000;

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Dark and light in turns in every block, so that a copy of its coefficients takes many bytes.
QImage busyPage(QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int tone = ((x * 53 + y * 97 + (x * y) % 13) % 7) * 36;
            row[x] = qRgb(tone, 255 - tone, (tone * 3) % 256);
        }
    }
    return page;
}

} // namespace

class TestGlyphwellRules : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run: the messenger keeps routing to its delegate.
    PluginRegistry m_registry;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        GlyphwellPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());
        QVERIFY(BinaryMessenger::instance().hasHandler(kChannel));
    }

    // The copy of one scan of a page of several is written into bytes the page owns: when the
    // writing fails after its room has grown (an allocation that fails), the page gives no
    // picture, says why, and leaves nothing held, neither in memory nor in the budget; the bytes
    // libjpeg's own memory destination would hand back then are freed already.
    void aCopyWhoseGrowthFailsAfterItsFirstBlockGivesNoPictureAndHoldsNothing_data()
    {
        QTest::addColumn<int>("growths");
        QTest::newRow("its first growth fails") << 0;
        QTest::newRow("its second growth fails") << 1;
        QTest::newRow("its third growth fails") << 2;
    }

    void aCopyWhoseGrowthFailsAfterItsFirstBlockGivesNoPictureAndHoldsNothing()
    {
        QFETCH(int, growths);
        using orvanta::testing::JpegCoding;
        JpegCoding progressive;
        progressive.progressive = true;
        const QByteArray bytes =
            orvanta::testing::encodeJpeg(busyPage(QSize(640, 480)), progressive);
        QVERIFY(!bytes.isEmpty());
        DecodeMemoryBudget budget(kJpegDecodeBudgetBytes);
        {
            GreyJpegPage page(bytes, budget);
            page.failCopyGrowthsAfterForTesting(growths);
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^glyphwell: a page is not read")));
            QVERIFY(page.whole(2).isNull());
            QVERIFY(!page.refusal().isEmpty());
            QCOMPARE(budget.heldBytes(), 0);
        }
        QCOMPARE(budget.heldBytes(), 0);
        // Its copy takes more growths than the row allows.
        GreyJpegPage whole(bytes, budget);
        whole.failCopyGrowthsAfterForTesting(8);
        QVERIFY(!whole.whole(2).isNull());
        QCOMPARE(whole.whole(2), GreyJpegPage(bytes).whole(2));
    }

    // Room given back serves the waiting takes in the order they came: a later take that now
    // fits still waits behind an earlier one that does not, and each give-back serves the
    // earliest ones that fit, up to the first that does not. (A take is served, its bytes
    // counted as held, within the give-back that makes its room.)
    void aGiveBackServesTheWaitingTakesInTheOrderTheyCame()
    {
        DecodeMemoryBudget budget(100 * kMb);
        std::optional<DecodeMemoryBudget::Share> first(budget.take(50 * kMb));
        std::optional<DecodeMemoryBudget::Share> second(budget.take(25 * kMb));
        std::optional<DecodeMemoryBudget::Share> third(budget.take(25 * kMb));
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
        waitingTake(75 * kMb);
        waitingTake(10 * kMb);
        waitingTake(5 * kMb);
        // Room for the later two, not for the first waiting: none is served.
        third.reset();
        QCOMPARE(budget.heldBytes(), 75 * kMb);
        // Room for the first waiting: it alone is served, the next not fitting beside it.
        first.reset();
        QCOMPARE(budget.heldBytes(), 100 * kMb);
        // Room for the other two: both.
        second.reset();
        QCOMPARE(budget.heldBytes(), 90 * kMb);
        ended.release(int(takers.size()));
        for (const std::unique_ptr<QThread>& taker : takers) {
            QVERIFY(taker->wait(QDeadlineTimer(kThreadWaitMs)));
        }
        QCOMPARE(budget.heldBytes(), 0);
    }

    // A page saved as PNG at a camera's size is looked at as a JPEG page is, each look within
    // a look's share of the page: a page full of print is recognised in at most two looks'
    // rows and widths.
    void aPhotographedPngPageIsLookedAtWithinALooksShare()
    {
        const QString path = m_dir.filePath(QStringLiteral("photographed.png"));
        QVERIFY(
            writeBytes(path, pngBytes(orvanta::testing::renderDensePage(24, QSize(4000, 3000)))));
        TextRecognizer recognizer;
        ReadingWork work;
        const RecognizedText recognized = recognizer.recognizeFile(path, &work);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        const QString counts = QStringLiteral("%1 pictures, %2 rows of %3 widths recognised")
                                   .arg(work.engineReadings)
                                   .arg(work.recognizedRows)
                                   .arg(work.recognizedRowWidths, 0, 'f', 0);
        QVERIFY2(work.engineReadings >= 1 && work.engineReadings <= 2, qPrintable(counts));
        QVERIFY2(work.recognizedRows <= work.engineReadings * kWholeLookShare.rows,
                 qPrintable(counts));
        QVERIFY2(work.recognizedRowWidths <= work.engineReadings * kWholeLookShare.widths,
                 qPrintable(counts));
        // Its looks recognise print.
        QVERIFY2(work.recognizedRowWidths >= kWholeLookShare.widths, qPrintable(counts));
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
            memoryBytes / 4 - kJpegDecodeBudgetBytes >= std::int64_t(cores) * 64 * kMb;
        const QString said = QStringLiteral("%1 workers, %2 cores, %3 MB")
                                 .arg(GlyphwellPlugin::workerCount())
                                 .arg(cores)
                                 .arg(memoryBytes / kMb);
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
        const QByteArray page = orvanta::testing::encodeJpeg(
            orvanta::testing::renderNamePage(QStringLiteral("DUPONT Marie"), 24, QSize(480, 320)));
        QStringList paths;
        for (int index = 0; index < workers * 2; ++index) {
            paths.append(m_dir.filePath(QStringLiteral("batch-%1.jpg").arg(index)));
            QVERIFY(writeBytes(paths.last(), page));
        }
        DecodeMemoryBudget& budget = DecodeMemoryBudget::shared();
        const int waitsBefore = budget.waitCount();
        std::optional<DecodeMemoryBudget::Share> blocker(budget.take(budget.totalBytes()));
        QVERIFY(blocker->isHeld());
        const MethodChannel channel(kChannel);
        QCoro::Task<QVariant> answer = channel.invokeMethod(
            QStringLiteral("ocrBatch"), QVariantMap{{QStringLiteral("imagePaths"), paths}});
        const auto release = qScopeGuard([&] { blocker.reset(); });
        QTRY_COMPARE_WITH_TIMEOUT(budget.waitCount() - waitsBefore, workers, kThreadWaitMs);
        blocker.reset();
        const QVariantList read = orvanta::waitFor(std::move(answer)).toList();
        QCOMPARE(read.size(), paths.size());
        for (const QVariant& item : read) {
            QCOMPARE(item.toMap().value(QStringLiteral("text")).toString(),
                     QStringLiteral("DUPONT Marie"));
        }
    }
};

QTEST_MAIN(TestGlyphwellRules)
#include "tst_glyphwell_rules.moc"
