// Small files whose structure asks for far more than they hold, through the text reader: a PNG
// whose text chunk after its data declares up to 2^31-1 bytes (under its own name and named as a
// camera's JPEG), and an arithmetic-coded progressive JPEG of a few KB declaring 10000 x 9999, a
// page of blank blocks past its data. Each is refused, its reason given for the log, alone and
// eight at once, within 100 MB of address space above the process at rest (in a child process),
// no decoder asking for more.
#include "outside_plugins/glyphwell/decode_memory_budget.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/address_space_child.h"
#include "testing/largest_allocation_request.h"
#include "testing/pictures/hostile_pictures.h"
#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/print_pages.h"

#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

namespace {

constexpr qint64 kHeadroomBytes = qint64(100) * 1024 * 1024;
const QString kName = QStringLiteral("DUPONT Marie");

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestGlyphwellHostileFiles : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Its engine started once, before any row: the engine's memory is the process's at rest.
    TextRecognizer m_recognizer;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        const QString namePath = m_dir.filePath(QStringLiteral("name.png"));
        QVERIFY(orvanta::testing::renderNamePage(kName, 36, QSize(640, 480)).save(namePath));
        QCOMPARE(m_recognizer.recognizeFile(namePath).text, kName);
    }

    void aSmallFileIsRefusedWithinItsMemory_data()
    {
        using namespace orvanta::testing;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("copies");
        const QList<std::tuple<const char*, QByteArray, QString>> files{
            {"PNG with a text chunk of 2^31-1 bytes", pngWithTextChunkDeclaring(0x7FFFFFFF),
             QStringLiteral("chunk.png")},
            {"the same named IMG_0001.jpg", pngWithTextChunkDeclaring(0x7FFFFFFF),
             QStringLiteral("IMG_0001.jpg")},
            {"PNG with a text chunk of 371 MB", pngWithTextChunkDeclaring(371'000'000),
             QStringLiteral("chunk371.png")},
            {"the same named IMG_0003.jpg", pngWithTextChunkDeclaring(371'000'000),
             QStringLiteral("IMG_0003.jpg")},
            {"arithmetic progressive JPEG declaring 10000 x 9999",
             arithmeticProgressiveJpegDeclaring(10000, 9999), QStringLiteral("IMG_0002.jpg")},
        };
        for (const auto& [row, bytes, name] : files) {
            for (const int copies : {1, 8}) {
                QTest::addRow("%s, %d at once", row, copies) << bytes << name << copies;
            }
        }
    }

    void aSmallFileIsRefusedWithinItsMemory()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(int, copies);
        QVERIFY(bytes.size() < 8 * 1024);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeBytes(path, bytes));
        orvanta::testing::g_largestRequest = 0;
        const int ended = orvanta::testing::runUnderAddressSpaceLimit(kHeadroomBytes, copies, [&] {
            const RecognizedText recognized = m_recognizer.recognizeFile(path);
            const bool saidWhy =
                recognized.unreadReason.contains(QLatin1String("PNG chunk")) ||
                recognized.unreadReason.contains(QLatin1String("more than its data can code"));
            return recognized.status == RecognizedText::Status::PictureUnreadable && saidWhy &&
                   (!orvanta::testing::kCountsRequests ||
                    orvanta::testing::g_largestRequest.load() < std::size_t(kHeadroomBytes));
        });
        QCOMPARE(ended, 0);
    }

    // The decoder itself bounds the work such a page asks for, whoever gives it the page: it is
    // refused before its coefficients are taken from the budget, with its reason.
    void theDecoderRefusesAPageOfBlankBlocksPastItsData()
    {
        const QByteArray bytes = orvanta::testing::arithmeticProgressiveJpegDeclaring(10000, 9999);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("more than its data can code")));
        DecodeMemoryBudget budget(qint64(512) * 1024 * 1024);
        orvanta::testing::g_largestRequest = 0;
        GreyJpegPage page(bytes, budget);
        QVERIFY(page.whole(8).isNull());
        QVERIFY2(page.refusal().contains(QLatin1String("10000 x 9999")),
                 qPrintable(page.refusal()));
        QCOMPARE(budget.waitCount(), 0);
        if (orvanta::testing::kCountsRequests) {
            QVERIFY(orvanta::testing::g_largestRequest.load() < std::size_t(kHeadroomBytes));
        }
    }

    // Arithmetic pages whose data codes them stay read, progressive or not.
    void aWholeArithmeticPageIsRead_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::newRow("sequential") << false;
        QTest::newRow("progressive") << true;
    }

    void aWholeArithmeticPageIsRead()
    {
        QFETCH(bool, progressive);
        orvanta::testing::JpegCoding coding;
        coding.arithmetic = true;
        coding.progressive = progressive;
        const QString path = m_dir.filePath(QStringLiteral("arithmetic.jpg"));
        QVERIFY(writeBytes(
            path, orvanta::testing::encodeJpeg(
                      orvanta::testing::renderNamePage(kName, 60, QSize(1600, 1200)), coding)));
        const RecognizedText recognized = m_recognizer.recognizeFile(path);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QVERIFY2(recognized.text.split(QLatin1Char('\n')).contains(kName),
                 qPrintable(recognized.text));
    }
};

QTEST_MAIN(TestGlyphwellHostileFiles)
#include "tst_glyphwell_hostile_files.moc"
