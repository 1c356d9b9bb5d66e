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

// The engine reads capitals at least this high (in the picture it is given) reliably, accents
// included. Smaller print is read again closer, at the smallest halving that shows its capitals
// this high: between once and twice this height, where the engine reads best (much larger, it
// starts dropping accents again).
constexpr qreal kReliableCapHeightPx = 14;
// The smallest print a name page is looked for in: capitals of 1/150 of the picture's shorter
// side (a 9-point name on an A4 sheet that fills the frame's height). The engine still finds
// lines of capitals kVisibleCapHeightPx high, though it may misread them.
constexpr qreal kSmallestNameCapFraction = 1.0 / 150;
constexpr qreal kVisibleCapHeightPx = 6;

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

// A JPEG picture decoded straight to grey at its recognised size, which its DCT scaling gives
// when the picture is halved at most three times (and smoothing down from an eighth beyond): its
// colours are never turned into pixels, nor into grey afterwards. None when it does not decode
// whole.
QImage decodeJpegAsGrey(const QByteArray& bytes, QSize stored, int maxSidePx)
{
    const int reduction = recognizedReduction(stored, maxSidePx);
    QImage grey = decodeJpegToGrey(bytes, std::min(reduction, kMaxDctReduction));
    const QSize wanted = recognizedSize(stored, maxSidePx);
    if (grey.isNull() || grey.size() == wanted) {
        return grey;
    }
    return grey.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

// Reads `picture` and answers its lines in reading order; the picture shows the part of the
// page from `origin` on, each of its pixels covering `scale` pixels of the page.
std::vector<PageLine> readLines(tesseract::TessBaseAPI* api, const QImage& picture, QPointF origin,
                                QSizeF scale)
{
    std::vector<PageLine> lines;
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        return lines;
    }
    api->SetImage(picture.constBits(), picture.width(), picture.height(), 1,
                  static_cast<int>(picture.bytesPerLine()));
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

// A JPEG page in the bytes it was read from, known to decode whole.
struct JpegPage {
    const QByteArray& bytes;
    QSize stored;
    QImageIOHandler::Transformations transformation;
    QTransform toUpright;
    QRectF uprightRect;
};

// The whole page read at 1/reduction.
std::vector<PageLine> readWholePage(tesseract::TessBaseAPI* api, const JpegPage& page,
                                    int reduction)
{
    const QImage grey = upright(decodeJpegToGrey(page.bytes, reduction), page.transformation);
    if (grey.isNull()) {
        return {};
    }
    return readLines(
        api, grey, {0, 0},
        {page.uprightRect.width() / grey.width(), page.uprightRect.height() / grey.height()});
}

// The part `region` of the upright page read at 1/reduction.
std::vector<PageLine> readPagePart(tesseract::TessBaseAPI* api, const JpegPage& page,
                                   const QRectF& region, int reduction)
{
    const QRect pictureRect(QPoint(0, 0), page.stored);
    const QRect stored =
        page.toUpright.inverted().mapRect(region).toAlignedRect().intersected(pictureRect);
    if (stored.isEmpty()) {
        return {};
    }
    const QImage grey =
        upright(decodeJpegRegionToGrey(page.bytes, stored, reduction), page.transformation);
    if (grey.isNull()) {
        return {};
    }
    // The decoder rounds the part out to whole pixels of the reduced picture.
    const int left = stored.left() / reduction * reduction;
    const int top = stored.top() / reduction * reduction;
    const int right =
        std::min((stored.right() + reduction) / reduction * reduction, page.stored.width());
    const int bottom =
        std::min((stored.bottom() + reduction) / reduction * reduction, page.stored.height());
    const QRectF decoded =
        page.toUpright.mapRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
    return readLines(api, grey, decoded.topLeft(),
                     {decoded.width() / grey.width(), decoded.height() / grey.height()});
}

// Reads again, closer, each part of the page where `lines` (read at 1/reduction) hold letters
// too small to be read well, and puts what it reads in place of the lines there.
std::vector<PageLine> readSmallPrintCloser(tesseract::TessBaseAPI* api, const JpegPage& page,
                                           std::vector<PageLine> lines, int reduction)
{
    struct Part {
        QRectF region;
        qreal capHeightPx = 0;
    };
    std::vector<Part> parts;
    for (const PageLine& line : lines) {
        if (readTooSmall(line)) {
            // The engine may have seen only part of a line it could hardly read.
            const qreal margin = std::max(line.capHeightPx, 1.0) * 1.5;
            parts.push_back(
                {line.box.adjusted(-margin * 2, -margin, margin * 2, margin) & page.uprightRect,
                 line.capHeightPx});
        }
    }
    // Parts that overlap are read as one.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t first = 0; first < parts.size() && !merged; ++first) {
            for (std::size_t second = first + 1; second < parts.size() && !merged; ++second) {
                if (parts[first].region.intersects(parts[second].region)) {
                    parts[first].region |= parts[second].region;
                    parts[first].capHeightPx =
                        std::min(parts[first].capHeightPx, parts[second].capHeightPx);
                    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(second));
                    merged = true;
                }
            }
        }
    }
    bool replaced = false;
    for (const Part& part : parts) {
        const int closer = reductionShowing(part.capHeightPx, kReliableCapHeightPx);
        if (closer >= reduction) {
            continue;
        }
        std::vector<PageLine> read = readPagePart(api, page, part.region, closer);
        std::erase_if(lines, [&part](const PageLine& line) {
            return part.region.contains(line.box.center());
        });
        lines.insert(lines.end(), read.begin(), read.end());
        replaced = true;
    }
    if (replaced) {
        std::stable_sort(lines.begin(), lines.end(), [](const PageLine& a, const PageLine& b) {
            return a.box.top() < b.box.top();
        });
    }
    return lines;
}

QString joinLines(const std::vector<PageLine>& lines)
{
    QStringList texts;
    for (const PageLine& line : lines) {
        texts.append(line.text);
    }
    return texts.join(QLatin1Char('\n'));
}

// A JPEG page is read first at its reduced size. Where what the engine found there is too small
// to be read well, those parts are read again closer; where it found nothing that may be a name,
// the whole page is read again at the size at which the smallest print a name is written in
// becomes visible to the engine, and its small print closer still.
RecognizedText recognizeJpeg(tesseract::TessBaseAPI* api, const QByteArray& bytes, QSize stored,
                             QImageIOHandler::Transformations transformation, int maxJpegSidePx)
{
    const QImage first = decodeJpegAsGrey(bytes, stored, maxJpegSidePx);
    if (first.isNull()) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    const QTransform toUpright = uprightTransform(stored, transformation);
    const JpegPage page{bytes, stored, transformation, toUpright,
                        toUpright.mapRect(QRectF(QPointF(0, 0), QSizeF(stored)))};
    const QImage firstUpright = upright(first, transformation);
    std::vector<PageLine> lines = readLines(api, firstUpright, {0, 0},
                                            {page.uprightRect.width() / firstUpright.width(),
                                             page.uprightRect.height() / firstUpright.height()});
    const auto anyName = [](const std::vector<PageLine>& read) {
        return std::any_of(read.begin(), read.end(), mayBeAName);
    };
    if (anyName(lines) && std::none_of(lines.begin(), lines.end(), readTooSmall)) {
        return {RecognizedText::Status::Read, joinLines(lines)};
    }
    const int firstReduction = recognizedReduction(stored, maxJpegSidePx);
    lines = readSmallPrintCloser(api, page, std::move(lines), firstReduction);
    if (anyName(lines)) {
        return {RecognizedText::Status::Read, joinLines(lines)};
    }
    const qreal smallestCapPx =
        std::min(stored.width(), stored.height()) * kSmallestNameCapFraction;
    const int seeing = reductionShowing(smallestCapPx, kVisibleCapHeightPx);
    if (seeing < firstReduction) {
        std::vector<PageLine> closer =
            readSmallPrintCloser(api, page, readWholePage(api, page, seeing), seeing);
        if (anyName(closer) || lines.empty()) {
            lines = std::move(closer);
        }
    }
    return {RecognizedText::Status::Read, joinLines(lines)};
}

RecognizedText recognizeWith(tesseract::TessBaseAPI* api, const QByteArray& bytes,
                             int maxJpegSidePx)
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
        return recognizeJpeg(api, bytes, stored, reader.transformation(), maxJpegSidePx);
    }
    const QImage picture = greyPicture(reader, stored);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    return {RecognizedText::Status::Read, joinLines(readLines(api, picture, {0, 0}, {1, 1}))};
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

RecognizedText TextRecognizer::recognizeFile(const QString& path)
{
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
        RecognizedText recognized = recognizeWith(api.get(), page.bytes, maxJpegSidePx);
        giveBack(std::move(api));
        return recognized;
    } catch (...) {
        giveBack(std::move(api));
        throw;
    }
}

} // namespace orvanta
