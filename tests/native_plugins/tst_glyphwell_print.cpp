// The text reader on pages of ordinary print: lines, accents, a turned camera picture, a large
// bitmap, names at every size and face, and the choice between two readings of a line.
#include "glyphwell_test_support.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/glyphwell/logo_removal.h"
#include "outside_plugins/glyphwell/page_line.h"
#include "outside_plugins/glyphwell/reading_choice.h"
#include "outside_plugins/glyphwell/row_choice.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "platform/image/exif_reader.h"
#include "testing/pictures/print_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellPrint : public QObject, ReaderTestProgram {
    Q_OBJECT

private:
    static constexpr int kNoMark = 0;
    static constexpr int kRing = 1;
    static constexpr int kSquare = 2;

    PluginRegistry m_registry;

    static void addPrintColumns()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("capFraction");
        QTest::addColumn<int>("linePx");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("face");
    }

    static QStringList printNames()
    {
        return {QStringLiteral("LEFÈVRE Hélène"), QStringLiteral("GARÇON Éloïse"),
                QStringLiteral("BÉRANGER Noël")};
    }

    void readsTheOrdinaryPrintPageExactly()
    {
        QFETCH(QStringList, lines);
        QFETCH(QSize, size);
        QFETCH(int, capFraction);
        QFETCH(int, linePx);
        QFETCH(int, orientation);
        QFETCH(int, face);
        const QImage page =
            capFraction > 0
                ? orvanta::testing::renderNamePage(lines.join(QLatin1Char('\n')),
                                                   qreal(size.height()) / capFraction, size,
                                                   orvanta::testing::PrintFace(face))
                : renderLines(lines, linePx, size);
        const QString path = m_dir.filePath(
            QStringLiteral("print/%1.jpg").arg(QString::fromLatin1(QTest::currentDataTag())));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        QVERIFY(writer.write(storedFor(page, orientation)));
        if (orientation != 1) {
            ExifTags tags;
            tags.orientation = orientation;
            QVERIFY(ExifReader::write(path, tags));
        }
        TextRecognizer recognizer;
        const RecognizedText recognized = recognizer.recognizeFile(path);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QCOMPARE(recognized.text, lines.join(QLatin1Char('\n')));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folderIsReady());
        QVERIFY(readerIsRegistered(m_registry));
    }

    void readsSeveralLinesWithFrenchLetters()
    {
        const QStringList lines{QStringLiteral("Patient : DURAND Paul (2)"),
                                QStringLiteral("12 rue des Lilas"),
                                QStringLiteral("Né le 03/04/1975 à Besançon")};
        const QString path =
            save(QStringLiteral("lines.jpg"), renderLines(lines, 40, QSize(1200, 400)), "JPEG");
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(path));
        QCOMPARE(answer.toString().split(QLatin1Char('\n')), lines);
    }

    // A camera stores the picture as its sensor saw it and says how to turn it upright.
    void readsAJpegTurnedByItsOrientationTag_data()
    {
        QTest::addColumn<int>("orientation");
        for (int orientation = 1; orientation <= 8; ++orientation) {
            QTest::addRow("orientation %d", orientation) << orientation;
        }
    }

    void readsAJpegTurnedByItsOrientationTag()
    {
        QFETCH(int, orientation);
        const QString path =
            save(QStringLiteral("turned/%1.jpg").arg(orientation),
                 storedFor(renderLines({kName}, 64, QSize(900, 200)), orientation), "JPEG");
        ExifTags tags;
        tags.orientation = orientation;
        QVERIFY(ExifReader::write(path, tags));
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(path));
        QCOMPARE(answer.toString(), kName);
    }

    void readsALargePictureAboveTheDefaultAllocationLimit()
    {
        // BMP is decoded whole before it can be scaled: 8000 x 6000 in 32 bits is 192 MB, above
        // Qt's default limit of 128 MB.
        const QString path =
            save(QStringLiteral("large.bmp"), renderLines({kName}, 240, QSize(8000, 6000)), "BMP");
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(path));
        QCOMPARE(answer.toString(), kName);
    }

    // A name's print is as small as the page's framing makes it, whatever the camera: capitals
    // of a tenth of a 24-megapixel picture's height down to a 140th (a name printed at about
    // 9 points on an A4 sheet that fills the frame's height), in a plain, a bold or a serif
    // face, and a small picture of ordinary lines. The pages are read one after another, a few
    // in each function.
    void namesInOrdinaryPrintAreReadExactlyAtEverySize_data()
    {
        using orvanta::testing::PrintFace;
        addPrintColumns();
        const QSize camera(6000, 4000);
        const QStringList names = printNames();
        const int fractions[] = {10, 20, 50, 87, 114, 140};
        int index = 0;
        for (const int fraction : fractions) {
            QTest::addRow("capitals of 1/%d of the height", fraction)
                << QStringList{names.at(index++ % names.size())} << camera << fraction << 0 << 1
                << int(testing::PrintFace::Sans);
        }
    }

    void namesInOrdinaryPrintAreReadExactlyAtEverySize() { readsTheOrdinaryPrintPageExactly(); }

    // Small print is read again closer where it lies on the stored picture.
    void namesInOrdinaryPrintAreReadExactlyOnTurnedPages_data()
    {
        using orvanta::testing::PrintFace;
        addPrintColumns();
        const QSize camera(6000, 4000);
        const QStringList names = printNames();
        for (const int orientation : {6, 7, 8}) {
            QTest::addRow("capitals of 1/140, orientation %d", orientation)
                << QStringList{names.at(0)} << camera << 140 << 0 << orientation
                << int(testing::PrintFace::Sans);
        }
    }

    void namesInOrdinaryPrintAreReadExactlyOnTurnedPages() { readsTheOrdinaryPrintPageExactly(); }

    void namesInOrdinaryPrintAreReadExactlyInEveryFace_data()
    {
        using orvanta::testing::PrintFace;
        addPrintColumns();
        const QSize camera(6000, 4000);
        const QStringList names = printNames();
        // A closer reading that loses the accents the first one read does not replace it.
        QTest::newRow("bold, capitals of 1/140")
            << QStringList{QStringLiteral("CÔTÉ Anaïs")} << camera << 140 << 0 << 1
            << int(testing::PrintFace::SansBold);
        QTest::newRow("bold, capitals of 1/87")
            << QStringList{QStringLiteral("BÉRANGER Noël")} << camera << 87 << 0 << 1
            << int(testing::PrintFace::SansBold);
        for (const int fraction : {114, 125}) {
            QTest::addRow("serif, capitals of 1/%d", fraction)
                << QStringList{names.at(0)} << camera << fraction << 0 << 1
                << int(testing::PrintFace::Serif);
        }
    }

    void namesInOrdinaryPrintAreReadExactlyInEveryFace() { readsTheOrdinaryPrintPageExactly(); }

    void namesInOrdinaryPrintAreReadExactlyOnPagesOfEverySize_data()
    {
        using orvanta::testing::PrintFace;
        addPrintColumns();
        const QStringList names = printNames();
        // The largest pages the mass import takes are looked at as closely as 24-megapixel ones.
        QTest::newRow("8480 x 5664, capitals of 1/114")
            << QStringList{names.at(0)} << QSize(8480, 5664) << 114 << 0 << 1
            << int(testing::PrintFace::Sans);
        QTest::newRow("1600 x 1200, 22 px lines")
            << QStringList{QStringLiteral("Patient : LEFÈVRE Hélène"),
                           QStringLiteral("Séance du 14 mai 2024")}
            << QSize(1600, 1200) << 0 << 22 << 1 << int(testing::PrintFace::Sans);
    }

    void namesInOrdinaryPrintAreReadExactlyOnPagesOfEverySize()
    {
        readsTheOrdinaryPrintPageExactly();
    }

    // Of two readings of one line, the one that keeps what the other lost stays: a name line
    // where the other found none or nothing at all, more accents on the same letters, else
    // what the engine is surer of.
    void aSecondReadingReplacesALineOnlyWhenItReadsBetter_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<qreal>("keptConfidence");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<qreal>("otherConfidence");
        QTest::addColumn<bool>("replaced");
        const QString name = QStringLiteral("LEFÈVRE Hélène");
        QTest::newRow("nothing found there") << name << 60.0 << QStringList{} << 95.0 << false;
        QTest::newRow("nothing found where a row was left unread")
            << QString() << 0.0 << QStringList{} << 0.0 << false;
        QTest::newRow("no name line where one was read")
            << name << 60.0 << QStringList{QStringLiteral("—.")} << 95.0 << false;
        QTest::newRow("a name line where none was read")
            << QStringLiteral("-- 2024 .") << 70.0 << QStringList{name} << 60.0 << true;
        QTest::newRow("the same letters, fewer accents, surer")
            << name << 80.0 << QStringList{QStringLiteral("LEFEVRE Hélène")} << 96.0 << false;
        QTest::newRow("the same letters, more accents, less sure")
            << QStringLiteral("LEFEVRE Helene") << 96.0 << QStringList{name} << 70.0 << true;
        QTest::newRow("other letters, surer")
            << QStringLiteral("LEFEVRF Hélène") << 70.0 << QStringList{name} << 90.0 << true;
        QTest::newRow("other letters, less sure")
            << name << 90.0 << QStringList{QStringLiteral("LEFEVRF Hélène")} << 70.0 << false;
    }

    void aSecondReadingReplacesALineOnlyWhenItReadsBetter()
    {
        QFETCH(QString, kept);
        QFETCH(qreal, keptConfidence);
        QFETCH(QStringList, other);
        QFETCH(qreal, otherConfidence);
        QFETCH(bool, replaced);
        const auto line = [](const QString& text, qreal confidence) {
            PageLine read;
            read.text = text;
            read.box = QRectF(100, 100, 400, 40);
            read.capHeightPx = 30;
            read.readCapHeightPx = 15;
            read.confidence = confidence;
            return read;
        };
        std::vector<PageLine> others;
        for (const QString& text : other) {
            others.push_back(line(text, otherConfidence));
        }
        QCOMPARE(replaces(line(kept, keptConfidence), others), replaced);
    }

    // The two dots of a diaeresis over an i that the engine read as a letter of their own beside
    // it are one letter again; every other i and ï stays as read.
    void anIReadBesideItsOwnDiaeresisIsReadOnce_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("once");
        const QString name = QStringLiteral("GARÇON Éloïse");
        QTest::newRow("the dots read after the i") << QStringLiteral("GARÇON Éloïise") << name;
        QTest::newRow("the dots read before the i") << QStringLiteral("GARÇON Éloiïse") << name;
        QTest::newRow("the dots read twice") << QStringLiteral("GARÇON Éloïïse") << name;
        QTest::newRow("in capitals")
            << QStringLiteral("LOÏIC Anaïs") << QStringLiteral("LOÏC Anaïs");
        QTest::newRow("decomposed") << QStringLiteral("GARÇON Éloi\u0308ise") << name;
        QTest::newRow("read once") << name << name;
        QTest::newRow("no diaeresis")
            << QStringLiteral("MARTIN Iris") << QStringLiteral("MARTIN Iris");
        QTest::newRow("a capital beside a small letter")
            << QStringLiteral("ÏIi") << QStringLiteral("Ïi");
    }

    void anIReadBesideItsOwnDiaeresisIsReadOnce()
    {
        QFETCH(QString, read);
        QFETCH(QString, once);
        QCOMPARE(withDiaeresisReadOnce(read), once);
    }

    // A look at a page hands at most three of the name rows it left unread to the closer
    // readings, the highest on the page: a page of small print has many.
    void theRowsALookLeftUnreadAreTheThreeHighest_data()
    {
        QTest::addColumn<int>("print");
        QTest::addColumn<int>("printHeightPx");
        QTest::newRow("rows too small to read") << int(UnreadPrint::TooSmallOnly) << 6;
        QTest::newRow("rows the layout passed over") << int(UnreadPrint::Any) << 12;
    }

    void theRowsALookLeftUnreadAreTheThreeHighest()
    {
        QFETCH(int, print);
        QFETCH(int, printHeightPx);
        std::vector<LaidOutRow> rows;
        for (const int topPx : {500, 100, 700, 300, 200, 600}) {
            rows.push_back({QRect(50, topPx, printHeightPx * 10, printHeightPx), printHeightPx});
        }
        QList<int> tops;
        for (const LaidOutRow& row :
             nameRowsLeftUnread(rows, QSize(1000, 1000), UnreadPrint(print))) {
            tops.append(row.box.top());
        }
        QCOMPARE(tops, (QList<int>{100, 200, 300}));
    }

    // A letterhead's logo before its name (a ring, a filled square holding a white cross) is
    // whitened, and every letter of the line keeps its ink; a line's first capital, however
    // large beside the small letters after it, is no logo.
    void aLogoBeforeALineIsWhitenedAndItsLettersKept_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("mark");
        QTest::addColumn<qreal>("markCaps");
        QTest::addColumn<qreal>("gapCaps");
        const QString name = QStringLiteral("LEFÈVRE Hélène");
        const int bold = int(testing::PrintFace::SansBold);
        const int serifBold = int(testing::PrintFace::SerifBold);
        QTest::newRow("ring close to the capital") << name << serifBold << kRing << 1.5 << 0.2;
        QTest::newRow("small ring") << name << bold << kRing << 1.3 << 0.5;
        QTest::newRow("square with a cross") << name << bold << kSquare << 2.0 << 0.4;
        QTest::newRow("small square with a cross") << name << serifBold << kSquare << 1.2 << 0.3;
        QTest::newRow("accented capital after the logo")
            << QStringLiteral("ÉMILE Zoé") << int(testing::PrintFace::Serif) << kSquare << 1.6
            << 0.5;
        QTest::newRow("capital before small letters")
            << QStringLiteral("Nom : GARÇON Éloïse") << serifBold << kNoMark << 0.0 << 0.0;
        QTest::newRow("capital before a word")
            << QStringLiteral("Patiente : CÔTÉ Anaïs") << bold << kNoMark << 0.0 << 0.0;
        QTest::newRow("Q before small letters")
            << QStringLiteral("Quentin BONNET") << int(testing::PrintFace::Serif) << kNoMark << 0.0
            << 0.0;
        QTest::newRow("Q before small letters in bold")
            << QStringLiteral("Quentin BONNET") << bold << kNoMark << 0.0 << 0.0;
        QTest::newRow("O before capitals")
            << QStringLiteral("OLIVIER Noël") << bold << kNoMark << 0.0 << 0.0;
        QTest::newRow("given name first")
            << QStringLiteral("Hélène LEFÈVRE") << serifBold << kNoMark << 0.0 << 0.0;
    }

    void aLogoBeforeALineIsWhitenedAndItsLettersKept()
    {
        QFETCH(QString, text);
        QFETCH(int, face);
        QFETCH(int, mark);
        QFETCH(qreal, markCaps);
        QFETCH(qreal, gapCaps);
        constexpr qreal kCapPx = 24;
        constexpr qreal kLeftPx = 30;
        constexpr qreal kBaselinePx = 80;
        QImage drawn(700, 140, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal markPx = kCapPx * markCaps;
        const QRectF logo(kLeftPx, kBaselinePx - kCapPx / 2 - markPx / 2, markPx, markPx);
        if (mark == kRing) {
            painter.setPen(QPen(Qt::black, markPx * 0.14));
            painter.drawEllipse(
                logo.adjusted(markPx * 0.1, markPx * 0.1, -markPx * 0.1, -markPx * 0.1));
        } else if (mark == kSquare) {
            painter.fillRect(logo, Qt::black);
            painter.fillRect(QRectF(logo.center().x() - markPx * 0.1, logo.top() + markPx * 0.2,
                                    markPx * 0.2, markPx * 0.6),
                             Qt::white);
            painter.fillRect(QRectF(logo.left() + markPx * 0.2, logo.center().y() - markPx * 0.1,
                                    markPx * 0.6, markPx * 0.2),
                             Qt::white);
        }
        const qreal textLeftPx = kLeftPx + markPx + kCapPx * gapCaps;
        painter.setPen(Qt::black);
        painter.setFont(testing::printFont(testing::PrintFace(face), kCapPx));
        painter.drawText(QPointF(textLeftPx, kBaselinePx), text);
        painter.end();
        const QImage page = drawn.convertToFormat(QImage::Format_Grayscale8);
        QImage whitened = page;
        whitenMarksBeforeLines(whitened);
        const auto inkIn = [](const QImage& picture, const QRect& part) {
            int ink = 0;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                for (int x = part.left(); x <= part.right(); ++x) {
                    ink += picture.pixelColor(x, y).value() < 200 ? 1 : 0;
                }
            }
            return ink;
        };
        const QRect letters(QPoint(static_cast<int>(textLeftPx) - 1, 0),
                            QPoint(page.width() - 1, page.height() - 1));
        QCOMPARE(inkIn(whitened, letters), inkIn(page, letters));
        if (mark != kNoMark) {
            QVERIFY(inkIn(page, logo.toAlignedRect() & page.rect()) > 0);
        }
        // Nothing else is whitened: all the ink left is the letters'.
        QCOMPARE(inkIn(whitened, page.rect()), inkIn(page, letters));
    }
};

QTEST_MAIN(TestGlyphwellPrint)
#include "tst_glyphwell_print.moc"
