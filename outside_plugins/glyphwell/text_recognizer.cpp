#include "outside_plugins/glyphwell/text_recognizer.h"

#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QTransform>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace orvanta {

namespace {

// Formats that cannot be decoded at a reduced size are decoded whole first: photographs of 45
// megapixels and more exceed Qt's default of 128 MB.
constexpr int kAllocationLimitMb = 1024;

// The largest reduction JPEG's DCT scaling gives in one step.
constexpr int kMaxDctReduction = 8;

// The engine reads capitals at least this high (in the picture it is given) reliably.
constexpr qreal kReliableCapHeightPx = 14;
// Smaller print is read again closer, its capitals this high, where the engine reads accents
// best (much larger, it starts dropping them again), when that shows them at least
// kMinCloserGain times as large as before.
constexpr qreal kCloserCapHeightPx = 22;
constexpr qreal kMinCloserGain = 1.25;
// The smallest print a name page is looked for in: capitals of 1/150 of the picture's shorter
// side (a 9-point name on an A4 sheet that fills the frame's height). The engine still finds
// lines of capitals kVisibleCapHeightPx high, though it may misread them.
constexpr qreal kSmallestNameCapFraction = 1.0 / 150;
constexpr qreal kVisibleCapHeightPx = 6;

// What one page may cost, whatever it holds. The whole page is decoded once at no more than
// kMaxWholePagePixels (a 24-megapixel page at a quarter, where capitals of 1/150 of its height
// are visible). At most kMaxCloserReadings lines are read again closer, of kMaxCloserPixels in
// all, from one more decode of at most kMaxCloserBandPixels: a page of scattered words or dense
// print costs what a name page costs.
constexpr qint64 kMaxWholePagePixels = 3'000'000;
constexpr int kMaxCloserReadings = 6;
constexpr qint64 kMaxCloserPixels = 2'000'000;
constexpr qint64 kMaxCloserBandPixels = 25'000'000;
// A line read longer than this is running text, not a name (names are kept from lines of 50
// characters at most), and is not read again.
constexpr qsizetype kMaxCloserLineCharacters = 60;
// A picture in which more than kMaxLinesReadWhole rows of text are found is a page full of text
// (a letter, a form): of it, at most kMaxLinesReadApart rows are recognised, of at most
// kMaxLineWidthsReadApart line heights in all, short rows (kShortLineWidths heights at most,
// two to four words) first. The engine's cost grows with the text it recognises, not with the
// pixels: a 24-megapixel page of 9-point print read whole at a quarter takes it 19 s.
constexpr int kMaxLinesReadWhole = 12;
constexpr int kMaxLinesReadApart = 8;
constexpr qreal kMaxLineWidthsReadApart = 240;
constexpr qreal kShortLineWidths = 30;

// Each worker of the plug-in's pool reads one picture at a time. The engine's own OpenMP teams
// would compete with the other workers (and spin between sections), which makes every call
// several times slower. OpenMP keeps these settings for each thread apart, and a new thread
// starts from the process's defaults rather than from the thread that made it, so every thread
// that reads with an engine (whichever thread started it) turns the teams off for itself: no active
// parallel level (the engine asks for its team sizes in the code), and a team of one. Looked up at
// run time, so a build of the engine without OpenMP needs nothing.
void runEngineSectionsSeriallyOnThisThread()
{
    using SetCount = void (*)(int);
    static void* const setMaxActiveLevels = dlsym(RTLD_DEFAULT, "omp_set_max_active_levels");
    static void* const setNumThreads = dlsym(RTLD_DEFAULT, "omp_set_num_threads");
    if (setMaxActiveLevels) {
        reinterpret_cast<SetCount>(setMaxActiveLevels)(0);
    }
    if (setNumThreads) {
        reinterpret_cast<SetCount>(setNumThreads)(1);
    }
}

// Engines starting or ending on several threads at once (the pool's threads leaving
// together, one leaving while another starts) can lose the counts of the language data the
// engines share, which is then never freed: they start and end one at a time.
std::mutex& engineLifeMutex()
{
    static std::mutex mutex;
    return mutex;
}

void turnEngineSectionsOffOnceOnThisThread()
{
    thread_local bool done = false;
    if (!done) {
        runEngineSectionsSeriallyOnThisThread();
        done = true;
    }
}

// Larger pictures are read at a half, a quarter... of their size: the smallest halving at which
// the longer side fits.
int recognizedReduction(QSize stored, int maxSidePx)
{
    int reduction = 1;
    while (std::max(stored.width(), stored.height()) > maxSidePx) {
        stored = QSize((stored.width() + 1) / 2, (stored.height() + 1) / 2);
        reduction *= 2;
    }
    return reduction;
}

// Halving a side rounded up again and again gives that side over the reduction, rounded up.
QSize recognizedSize(QSize size, int maxSidePx)
{
    const int reduction = recognizedReduction(size, maxSidePx);
    return QSize((size.width() + reduction - 1) / reduction,
                 (size.height() + reduction - 1) / reduction);
}

// Turns a picture decoded in its stored orientation as Qt's reader does with its
// auto-transform: mirrored or flipped first, then turned a quarter clockwise.
QImage upright(QImage picture, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationRotate270) {
        return picture.transformed(QTransform().rotate(270));
    }
    picture = picture.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                               transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90)) {
        picture = picture.transformed(QTransform().rotate(90));
    }
    return picture;
}

// Where upright() takes each point of a stored picture of size `stored`.
QTransform uprightTransform(QSize stored, QImageIOHandler::Transformations transformation)
{
    const qreal width = stored.width();
    const qreal height = stored.height();
    if (transformation == QImageIOHandler::TransformationRotate270) {
        return QTransform(0, -1, 1, 0, 0, width);
    }
    QTransform turn;
    if (transformation.testFlag(QImageIOHandler::TransformationMirror)) {
        turn *= QTransform(-1, 0, 0, 1, width, 0);
    }
    if (transformation.testFlag(QImageIOHandler::TransformationFlip)) {
        turn *= QTransform(1, 0, 0, -1, 0, height);
    }
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90)) {
        turn *= QTransform(0, 1, -1, 0, height, 0);
    }
    return turn;
}

// Any picture but a JPEG one as 8-bit grey, upright, transparent parts on white, its longer side
// brought under kMaxReadSidePx. None when it does not decode.
QImage greyPicture(QImageReader& reader, QSize stored)
{
    const int maxSidePx = TextRecognizer::kMaxReadSidePx;
    if (stored.isValid() && recognizedSize(stored, maxSidePx) != stored) {
        reader.setScaledSize(recognizedSize(stored, maxSidePx));
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        return {};
    }
    if (recognizedSize(picture.size(), maxSidePx) != picture.size()) {
        picture = picture.scaled(recognizedSize(picture.size(), maxSidePx), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    }
    if (picture.hasAlphaChannel()) {
        QImage flattened(picture.size(), QImage::Format_RGB32);
        flattened.fill(Qt::white);
        QPainter painter(&flattened);
        painter.drawImage(0, 0, picture);
        painter.end();
        picture = flattened;
    }
    return picture.convertToFormat(QImage::Format_Grayscale8);
}

// One line of text the engine read, placed on the upright page at its full size.
struct PageLine {
    QString text;
    QRectF box;
    // The height of its capitals, on the page and in the picture the engine read it from.
    qreal capHeightPx = 0;
    qreal readCapHeightPx = 0;
    // How sure the engine is of the line, 0 to 100.
    qreal confidence = 0;
};

qreal median(std::vector<int> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The height of a line's capitals, from the letters whose height is that of a capital (or of a
// small letter without ascender, scaled as print scales it), else from the line's own height.
qreal capHeightOf(const std::vector<int>& capitals, const std::vector<int>& smallLetters,
                  int lineHeightPx)
{
    if (!capitals.empty()) {
        return median(capitals);
    }
    if (!smallLetters.empty()) {
        return median(smallLetters) * 1.4;
    }
    return lineHeightPx / 1.35;
}

// The lines the engine recognised since its last Recognize, placed on the page: the picture
// shows the part of the page from `origin` on, each of its pixels covering `scale` pixels of the
// page.
std::vector<PageLine> recognizedLines(tesseract::TessBaseAPI* api, QPointF origin, QSizeF scale)
{
    std::vector<PageLine> lines;
    const std::unique_ptr<tesseract::ResultIterator> symbols(
        api->Recognize(nullptr) == 0 ? api->GetIterator() : nullptr);
    std::vector<int> capitals;
    std::vector<int> smallLetters;
    int lineHeightPx = 0;
    const auto closeLine = [&] {
        if (!lines.empty()) {
            const qreal readCapPx = capHeightOf(capitals, smallLetters, lineHeightPx);
            lines.back().readCapHeightPx = readCapPx;
            lines.back().capHeightPx = readCapPx * scale.height();
        }
        capitals.clear();
        smallLetters.clear();
    };
    static const QString kCapitalHeight = QStringLiteral("ABCDEFGHIKLMNOPRSTUVWXYZ0123456789");
    static const QString kSmallLetterHeight = QStringLiteral("acemnorsuvwxz");
    if (symbols) {
        do {
            if (symbols->Empty(tesseract::RIL_SYMBOL)) {
                continue;
            }
            int left = 0;
            int top = 0;
            int right = 0;
            int bottom = 0;
            if (symbols->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                closeLine();
                const std::unique_ptr<char[]> text(symbols->GetUTF8Text(tesseract::RIL_TEXTLINE));
                symbols->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                lineHeightPx = bottom - top;
                PageLine line;
                line.text = text ? QString::fromUtf8(text.get()).trimmed() : QString();
                line.box =
                    QRectF(origin.x() + left * scale.width(), origin.y() + top * scale.height(),
                           (right - left) * scale.width(), (bottom - top) * scale.height());
                line.confidence = symbols->Confidence(tesseract::RIL_TEXTLINE);
                lines.push_back(line);
            }
            const std::unique_ptr<char[]> symbol(symbols->GetUTF8Text(tesseract::RIL_SYMBOL));
            const QString letter = symbol ? QString::fromUtf8(symbol.get()) : QString();
            if (letter.size() == 1 &&
                symbols->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) {
                if (kCapitalHeight.contains(letter.at(0))) {
                    capitals.push_back(bottom - top);
                } else if (kSmallLetterHeight.contains(letter.at(0))) {
                    smallLetters.push_back(bottom - top);
                }
            }
        } while (symbols->Next(tesseract::RIL_SYMBOL));
    }
    closeLine();
    return lines;
}

// The rows of text the engine finds in the picture it holds, in reading order, taking the
// picture as one block: several times cheaper than its full layout analysis, whose search for
// columns grows with the print on the page (a second of a core for a page full of text).
std::vector<QRect> laidOutLines(tesseract::TessBaseAPI* api)
{
    std::vector<QRect> boxes;
    api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    const std::unique_ptr<tesseract::PageIterator> lines(api->AnalyseLayout());
    api->SetPageSegMode(tesseract::PSM_AUTO);
    if (!lines) {
        return boxes;
    }
    do {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        if (!lines->Empty(tesseract::RIL_TEXTLINE) &&
            lines->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
            boxes.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
        }
    } while (lines->Next(tesseract::RIL_TEXTLINE));
    return boxes;
}

// Of the lines of a picture too full of text to be recognised whole, those most likely to hold
// a name, within a budget of line widths (what the engine's cost grows with): short lines
// before long ones, larger print before smaller, then from the top. A "line" taller than a
// third of the picture is a texture, not print.
std::vector<QRect> likeliestNameLines(std::vector<QRect> boxes, QSize picture)
{
    const auto widths = [](const QRect& box) {
        return qreal(box.width()) / std::max(1, box.height());
    };
    std::erase_if(boxes, [&picture](const QRect& box) {
        return box.height() * 3 > picture.height() || box.height() < 2;
    });
    std::stable_sort(boxes.begin(), boxes.end(), [&widths](const QRect& a, const QRect& b) {
        const bool shortA = widths(a) <= kShortLineWidths;
        const bool shortB = widths(b) <= kShortLineWidths;
        if (shortA != shortB) {
            return shortA;
        }
        return a.height() > b.height();
    });
    std::vector<QRect> chosen;
    qreal spent = 0;
    for (const QRect& box : boxes) {
        if (chosen.size() == static_cast<std::size_t>(kMaxLinesReadApart)) {
            break;
        }
        if (spent + widths(box) > kMaxLineWidthsReadApart) {
            continue;
        }
        spent += widths(box);
        chosen.push_back(box);
    }
    return chosen;
}

// How much of a picture the engine recognises: all of it (a window capture), or, of a page
// photographed for its name, only the likeliest name lines once it holds too many lines.
enum class Lines { All, LikeliestNames };

// Reads `picture` and answers its lines in reading order; the picture shows the part of the
// page from `origin` on, each of its pixels covering `scale` pixels of the page.
std::vector<PageLine> readLines(tesseract::TessBaseAPI* api, const QImage& picture, QPointF origin,
                                QSizeF scale, ReadingWork& work,
                                Lines recognized = Lines::LikeliestNames)
{
    std::vector<PageLine> lines;
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        return lines;
    }
    ++work.engineReadings;
    work.enginePixels += qint64(picture.width()) * picture.height();
    api->SetImage(picture.constBits(), picture.width(), picture.height(), 1,
                  static_cast<int>(picture.bytesPerLine()));
    const std::vector<QRect> laidOut =
        recognized == Lines::All ? std::vector<QRect>{} : laidOutLines(api);
    if (laidOut.size() <= static_cast<std::size_t>(kMaxLinesReadWhole)) {
        // A picture of a few lines is recognised whole, with its full layout analysis.
        if (!laidOut.empty()) {
            api->SetRectangle(0, 0, picture.width(), picture.height());
        }
        lines = recognizedLines(api, origin, scale);
        work.recognizedLines += static_cast<int>(lines.size());
    } else {
        // Each row chosen is laid out on its own, so that the cells of a form it crosses are
        // lines of their own again.
        for (const QRect& box : likeliestNameLines(laidOut, picture.size())) {
            const int margin = std::max(2, box.height() / 2);
            const QRect around = box.adjusted(-margin, -margin, margin, margin) & picture.rect();
            api->SetRectangle(around.left(), around.top(), around.width(), around.height());
            const std::vector<PageLine> read = recognizedLines(api, origin, scale);
            lines.insert(lines.end(), read.begin(), read.end());
            ++work.recognizedLines;
        }
        std::stable_sort(lines.begin(), lines.end(), [](const PageLine& a, const PageLine& b) {
            return a.box.top() < b.box.top();
        });
    }
    // Drops the engine's copy of the picture and its results until the next call.
    api->Clear();
    std::erase_if(lines, [](const PageLine& line) { return line.text.isEmpty(); });
    return lines;
}

int letterCount(const QString& text)
{
    return static_cast<int>(std::count_if(text.cbegin(), text.cend(),
                                          [](QChar character) { return character.isLetter(); }));
}

// A line with letters whose capitals are too small for the engine to read them reliably at the
// size it read them.
bool readTooSmall(const PageLine& line)
{
    return line.readCapHeightPx < kReliableCapHeightPx && letterCount(line.text) >= 2;
}

// A line that may hold a name, read at a size the engine reads reliably.
bool mayBeAName(const PageLine& line)
{
    return !readTooSmall(line) && letterCount(line.text) >= 3;
}

// How much a line read too small looks like a name, to read the likeliest first: two to four
// words of letters, a word in capitals, a short line.
int nameLikeness(const QString& text)
{
    int words = 0;
    bool capitalWord = false;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int letters = letterCount(word);
        if (letters < 2) {
            continue;
        }
        ++words;
        capitalWord = capitalWord || word == word.toUpper();
    }
    int likeness = 0;
    if (words >= 2 && words <= 4) {
        likeness += 4;
    } else if (words >= 1 && words <= 6) {
        likeness += 1;
    }
    if (capitalWord) {
        likeness += 2;
    }
    if (text.size() <= 50) {
        likeness += 1;
    }
    return likeness;
}

QString joinLines(const std::vector<PageLine>& lines)
{
    QStringList texts;
    for (const PageLine& line : lines) {
        texts.append(line.text);
    }
    return texts.join(QLatin1Char('\n'));
}

// How sure the engine is of a reading made of these lines, each weighed by its letters.
qreal confidenceOf(const std::vector<PageLine>& lines)
{
    qreal weighted = 0;
    int letters = 0;
    for (const PageLine& line : lines) {
        const int count = std::max(1, letterCount(line.text));
        weighted += line.confidence * count;
        letters += count;
    }
    return letters > 0 ? weighted / letters : 0;
}

// The smallest halving (1, 2, 4 or 8) at which capitals of `capHeightPx` are still at least
// `wantedPx` high.
int reductionShowing(qreal capHeightPx, qreal wantedPx)
{
    int reduction = kMaxDctReduction;
    while (reduction > 1 && capHeightPx / reduction < wantedPx) {
        reduction /= 2;
    }
    return reduction;
}

qint64 pixelsAt(const QSize& stored, int reduction)
{
    return qint64((stored.width() + reduction - 1) / reduction) *
           ((stored.height() + reduction - 1) / reduction);
}

// A JPEG page in the bytes it was read from, known to decode whole.
struct JpegPage {
    const QByteArray& bytes;
    QSize stored;
    QImageIOHandler::Transformations transformation;
    QTransform toUpright;
    QRectF uprightRect;
};

// The rectangle of the stored picture, in whole pixels of 1/reduction, that holds `region` of
// the upright page.
QRect storedRectFor(const JpegPage& page, const QRectF& region, int reduction)
{
    const QRect stored = page.toUpright.inverted().mapRect(region).toAlignedRect().intersected(
        QRect(QPoint(0, 0), page.stored));
    if (stored.isEmpty()) {
        return {};
    }
    const int left = stored.left() / reduction * reduction;
    const int top = stored.top() / reduction * reduction;
    const int right =
        std::min((stored.right() + reduction) / reduction * reduction, page.stored.width());
    const int bottom =
        std::min((stored.bottom() + reduction) / reduction * reduction, page.stored.height());
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The lines of `picture`, a part of the stored page (`stored`, in its full-size pixels) decoded
// in its stored orientation, read upright and placed on the page.
std::vector<PageLine> readStoredPart(tesseract::TessBaseAPI* api, const JpegPage& page,
                                     const QImage& picture, const QRect& stored, ReadingWork& work)
{
    const QImage grey = upright(picture, page.transformation);
    if (grey.isNull()) {
        return {};
    }
    const QRectF placed = page.toUpright.mapRect(QRectF(stored));
    return readLines(api, grey, placed.topLeft(),
                     {placed.width() / grey.width(), placed.height() / grey.height()}, work);
}

// A line read too small, to be read again closer: the part of the page around it, the halving
// it is decoded at and the scale (engine pixels per page pixel) it is read at.
struct CloserReading {
    std::size_t line = 0;
    QRect stored;
    int reduction = 1;
    qreal scale = 1;
    int likeness = 0;
};

// The letters of a text without their accents, and how many of them have one.
QString withoutAccents(const QString& text)
{
    QString letters;
    for (const QChar character : text.normalized(QString::NormalizationForm_D)) {
        if (character.isLetter()) {
            letters.append(character);
        }
    }
    return letters;
}

int accentedLetters(const QString& text)
{
    return static_cast<int>(std::count_if(text.cbegin(), text.cend(), [](QChar character) {
        return character.isLetter() && character.decompositionTag() != QChar::NoDecomposition;
    }));
}

// Whether the closer reading of a line should replace the first one. The engine drops accents
// at sizes it reads less well far more often than it invents them: where both readings have the
// same letters, the one with more accents stays. Otherwise the one the engine is surer of does.
bool closerReadingWins(const PageLine& first, const std::vector<PageLine>& closer)
{
    if (closer.empty()) {
        // What was too small to be read and is not found closer is no text.
        return true;
    }
    const QString closerText = joinLines(closer);
    if (withoutAccents(closerText) == withoutAccents(first.text)) {
        return accentedLetters(closerText) >= accentedLetters(first.text);
    }
    return confidenceOf(closer) >= first.confidence;
}

// Reads again, closer, the lines of `lines` (read at 1/reduction) whose letters are too small
// to be read well, within a fixed budget: the likeliest names first, each line in a part of the
// page no larger than its print needs, all of them from one decode of the rows they span at the
// finest halving they need. Where the closer reading differs, the one the engine is surer of
// stays.
std::vector<PageLine> readSmallPrintCloser(tesseract::TessBaseAPI* api, const JpegPage& page,
                                           std::vector<PageLine> lines, int reduction,
                                           ReadingWork& work)
{
    std::vector<CloserReading> wanted;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const PageLine& line = lines[index];
        if (!readTooSmall(line) || line.text.size() > kMaxCloserLineCharacters) {
            continue;
        }
        const qreal scale = std::min(1.0, kCloserCapHeightPx / std::max(line.capHeightPx, 1.0));
        if (scale < kMinCloserGain / reduction) {
            continue;
        }
        // The engine may have seen only part of a line it could hardly read.
        const qreal margin = std::max(line.capHeightPx, 1.0) * 1.5;
        const QRectF around =
            line.box.adjusted(-margin * 2, -margin, margin * 2, margin) & page.uprightRect;
        // Decoded at twice the size it is read at at least, then brought down smoothly: the DCT
        // scaling alone loses accents.
        const int decodedAt = reductionShowing(line.capHeightPx, kCloserCapHeightPx * 2);
        const QRect stored = storedRectFor(page, around, decodedAt);
        if (!stored.isEmpty()) {
            wanted.push_back({index, stored, decodedAt, scale, nameLikeness(line.text)});
        }
    }
    std::stable_sort(
        wanted.begin(), wanted.end(),
        [](const CloserReading& a, const CloserReading& b) { return a.likeness > b.likeness; });
    std::vector<CloserReading> chosen;
    qint64 readPixels = 0;
    QRect band;
    int finest = kMaxDctReduction;
    for (const CloserReading& reading : wanted) {
        if (chosen.size() == static_cast<std::size_t>(kMaxCloserReadings)) {
            break;
        }
        const auto pixels = static_cast<qint64>(reading.stored.width() * reading.scale) *
                            static_cast<qint64>(reading.stored.height() * reading.scale);
        const QRect widerBand = band.isNull() ? reading.stored : band | reading.stored;
        const int widerFinest = std::min(finest, reading.reduction);
        if (readPixels + pixels > kMaxCloserPixels ||
            pixelsAt(widerBand.size(), widerFinest) > kMaxCloserBandPixels) {
            continue;
        }
        chosen.push_back(reading);
        readPixels += pixels;
        band = widerBand;
        finest = widerFinest;
    }
    if (chosen.empty()) {
        return lines;
    }
    ++work.fileDecodes;
    const QImage decodedBand = decodeJpegRegionToGrey(page.bytes, band, finest);
    if (decodedBand.isNull()) {
        return lines;
    }
    work.decodedPixels += qint64(decodedBand.width()) * decodedBand.height();
    std::vector<bool> dropped(lines.size(), false);
    std::vector<PageLine> added;
    for (const CloserReading& reading : chosen) {
        const QRect inBand((reading.stored.left() - band.left()) / finest,
                           (reading.stored.top() - band.top()) / finest,
                           (reading.stored.width() + finest - 1) / finest,
                           (reading.stored.height() + finest - 1) / finest);
        const QSize readSize(std::max(1, qRound(reading.stored.width() * reading.scale)),
                             std::max(1, qRound(reading.stored.height() * reading.scale)));
        QImage part = decodedBand.copy(inBand & decodedBand.rect());
        if (part.size() != readSize) {
            part = part.scaled(readSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        std::vector<PageLine> read = readStoredPart(api, page, part, reading.stored, work);
        // Only the line read again counts: what the margins caught of its neighbours is theirs.
        const PageLine& line = lines[reading.line];
        const QRectF own = line.box.adjusted(-line.capHeightPx * 3, -line.capHeightPx * 0.5,
                                             line.capHeightPx * 3, line.capHeightPx * 0.5);
        std::erase_if(
            read, [&own](const PageLine& closer) { return !own.contains(closer.box.center()); });
        if (!closerReadingWins(line, read)) {
            continue;
        }
        dropped[reading.line] = true;
        added.insert(added.end(), read.begin(), read.end());
    }
    std::vector<PageLine> result;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (!dropped[index]) {
            result.push_back(lines[index]);
        }
    }
    result.insert(result.end(), added.begin(), added.end());
    std::stable_sort(result.begin(), result.end(), [](const PageLine& a, const PageLine& b) {
        return a.box.top() < b.box.top();
    });
    return result;
}

// The picture of a page decoded at 1/decoded brought to its recognised size (1/wanted).
QImage atRecognizedSize(const QImage& grey, int decoded, int wanted, QSize recognized)
{
    QImage picture = reducedGrey(grey, std::max(1, std::min(wanted, kMaxDctReduction) / decoded));
    if (picture.isNull() || picture.size() == recognized) {
        return picture;
    }
    return picture.scaled(recognized, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A JPEG page is decoded once, at the size at which the smallest print a name is written in
// becomes visible to the engine (within a bound on its pixels), and read first at its reduced
// size, where the engine reads large print best. Where it found nothing there that may be a
// name, the whole page is read again at the size it was decoded at. Lines too small to be read
// well are then read again closer, within a budget, from one more decode.
RecognizedText recognizeJpeg(tesseract::TessBaseAPI* api, const QByteArray& bytes, QSize stored,
                             QImageIOHandler::Transformations transformation, int maxJpegSidePx,
                             ReadingWork& work)
{
    const int firstReduction = recognizedReduction(stored, maxJpegSidePx);
    const qreal smallestCapPx =
        std::min(stored.width(), stored.height()) * kSmallestNameCapFraction;
    int wholeReduction = std::min(
        {firstReduction, kMaxDctReduction, reductionShowing(smallestCapPx, kVisibleCapHeightPx)});
    while (wholeReduction < kMaxDctReduction &&
           pixelsAt(stored, wholeReduction) > kMaxWholePagePixels) {
        wholeReduction *= 2;
    }
    ++work.fileDecodes;
    const QImage whole = decodeJpegToGrey(bytes, wholeReduction);
    if (whole.isNull()) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    work.decodedPixels += qint64(whole.width()) * whole.height();
    const QTransform toUpright = uprightTransform(stored, transformation);
    const JpegPage page{bytes, stored, transformation, toUpright,
                        toUpright.mapRect(QRectF(QPointF(0, 0), QSizeF(stored)))};
    const auto readUpright = [&](const QImage& decoded) {
        const QImage grey = upright(decoded, transformation);
        return readLines(
            api, grey, {0, 0},
            {page.uprightRect.width() / grey.width(), page.uprightRect.height() / grey.height()},
            work);
    };
    const auto anyName = [](const std::vector<PageLine>& read) {
        return std::any_of(read.begin(), read.end(), mayBeAName);
    };
    std::vector<PageLine> lines = readUpright(atRecognizedSize(
        whole, wholeReduction, firstReduction, recognizedSize(stored, maxJpegSidePx)));
    int linesReduction = firstReduction;
    if (anyName(lines) && std::none_of(lines.begin(), lines.end(), readTooSmall)) {
        return {RecognizedText::Status::Read, joinLines(lines)};
    }
    if (!anyName(lines) && wholeReduction < firstReduction) {
        std::vector<PageLine> closer = readUpright(whole);
        if (!closer.empty()) {
            lines = std::move(closer);
            linesReduction = wholeReduction;
        }
    }
    lines = readSmallPrintCloser(api, page, std::move(lines), linesReduction, work);
    return {RecognizedText::Status::Read, joinLines(lines)};
}

RecognizedText recognizeWith(tesseract::TessBaseAPI* api, const QByteArray& bytes,
                             int maxJpegSidePx, ReadingWork& work)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    // The stored size, before the orientation tag turns the picture; halving both sides does
    // not depend on it. A header that declares more pixels than any picture is decoded at gives
    // nothing.
    const QSize stored = reader.size();
    if (stored.isValid() && exceedsPictureLimit(stored)) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    if (reader.format() == "jpeg") {
        if (!stored.isValid() || stored.isEmpty()) {
            return {RecognizedText::Status::PictureUnreadable, {}};
        }
        return recognizeJpeg(api, bytes, stored, reader.transformation(), maxJpegSidePx, work);
    }
    const QImage picture = greyPicture(reader, stored);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    return {RecognizedText::Status::Read,
            joinLines(readLines(api, picture, {0, 0}, {1, 1}, work, Lines::All))};
}

} // namespace

TextRecognizer::TextRecognizer()
    : m_pageReader(readRegularFile)
{}

TextRecognizer::~TextRecognizer()
{
    const std::lock_guard<std::mutex> ending(engineLifeMutex());
    m_idleEngines.clear();
}

int TextRecognizer::startedEngineCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_startedEngineCount;
}

void TextRecognizer::setDataPath(const QString& dataPath)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_dataPath = dataPath;
}

void TextRecognizer::setMaxJpegReadSidePx(int maxSidePx)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_maxJpegSidePx = std::max(1, maxSidePx);
}

void TextRecognizer::setPageReaderForTesting(PageReader reader)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pageReader = reader ? std::move(reader) : PageReader(readRegularFile);
}

std::unique_ptr<tesseract::TessBaseAPI> TextRecognizer::borrowEngine()
{
    QByteArray dataPath;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idleEngines.empty()) {
            std::unique_ptr<tesseract::TessBaseAPI> engine = std::move(m_idleEngines.back());
            m_idleEngines.pop_back();
            return engine;
        }
        dataPath = QFile::encodeName(m_dataPath);
    }
    // A start that fails (language data missing or unreadable for now) is not remembered: the
    // next reading tries again.
    const std::lock_guard<std::mutex> starting(engineLifeMutex());
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    const bool started = engine->Init(dataPath.constData(), kLanguages) == 0;
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_startedEngineCount;
    if (!started) {
        return nullptr;
    }
    // Keeps the engine's diagnostics ("Estimating resolution as ...") off stderr.
    engine->SetVariable("debug_file", "/dev/null");
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    return engine;
}

void TextRecognizer::giveBack(std::unique_ptr<tesseract::TessBaseAPI> engine)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_idleEngines.push_back(std::move(engine));
}

RecognizedText TextRecognizer::recognizeFile(const QString& path, ReadingWork* work)
{
    ReadingWork counted;
    if (path.isEmpty()) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    PageReader readPage;
    int maxJpegSidePx = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        readPage = m_pageReader;
        maxJpegSidePx = m_maxJpegSidePx;
    }
    // The page is read once, whole and bounded; its header is checked and its picture decoded
    // from these same bytes, whatever happens to the file afterwards.
    const RegularFileRead page = readPage(path, kMaxPageBytes);
    if (!page.ok()) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    turnEngineSectionsOffOnceOnThisThread();
    std::unique_ptr<tesseract::TessBaseAPI> api = borrowEngine();
    if (!api) {
        return {RecognizedText::Status::EngineUnavailable, {}};
    }
    try {
        RecognizedText recognized = recognizeWith(api.get(), page.bytes, maxJpegSidePx, counted);
        giveBack(std::move(api));
        if (work != nullptr) {
            *work = counted;
        }
        return recognized;
    } catch (...) {
        giveBack(std::move(api));
        throw;
    }
}

} // namespace orvanta
