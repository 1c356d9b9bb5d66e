#include "outside_plugins/glyphwell/text_recognizer.h"

#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"

#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QStringList>
#include <QTransform>

#include <tesseract/baseapi.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace orvanta {

namespace {

// Formats that cannot be decoded at a reduced size are decoded whole first: photographs of 45
// megapixels and more exceed Qt's default of 128 MB.
constexpr int kAllocationLimitMb = 1024;

// Larger pictures are halved until their longer side fits: text on a photograph stays well above
// the size the engine needs, and JPEG files decode at a reduced DCT scale.
constexpr int kMaxRecognizedSidePx = 4096;

// The largest reduction JPEG's DCT scaling gives in one step.
constexpr int kMaxDctReduction = 8;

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
int recognizedReduction(QSize stored)
{
    int reduction = 1;
    while (std::max(stored.width(), stored.height()) > kMaxRecognizedSidePx) {
        stored = QSize((stored.width() + 1) / 2, (stored.height() + 1) / 2);
        reduction *= 2;
    }
    return reduction;
}

// Halving a side rounded up again and again gives that side over the reduction, rounded up.
QSize recognizedSize(QSize size)
{
    const int reduction = recognizedReduction(size);
    return QSize((size.width() + reduction - 1) / reduction,
                 (size.height() + reduction - 1) / reduction);
}

// A JPEG file decoded straight to grey at its recognised size, which its DCT scaling gives
// when the picture is halved at most three times: its colours are never turned into pixels,
// nor into grey afterwards. None when it cannot be decoded so.
QImage loadJpegAsGrey(const QString& path, QSize stored)
{
    const int reduction = recognizedReduction(stored);
    if (reduction > kMaxDctReduction) {
        return {};
    }
    const RegularFileRead file = readRegularFile(path);
    if (!file.ok()) {
        return {};
    }
    QImage grey = decodeJpegToGrey(file.bytes, reduction);
    return grey.size() == recognizedSize(stored) ? grey : QImage();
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

// The picture as 8-bit grey, upright, transparent parts on white. Anything but a regular file,
// and a picture whose header declares more pixels than any picture is decoded at, gives none.
QImage loadGreyPicture(const QString& path)
{
    if (!isRegularFile(path)) {
        return {};
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    // The stored size, before the orientation tag turns the picture; halving both sides does
    // not depend on it.
    const QSize stored = reader.size();
    if (stored.isValid() && exceedsPictureLimit(stored)) {
        return {};
    }
    if (stored.isValid() && reader.format() == "jpeg") {
        QImage grey = loadJpegAsGrey(path, stored);
        if (!grey.isNull()) {
            return upright(std::move(grey), reader.transformation());
        }
    }
    if (stored.isValid() && recognizedSize(stored) != stored) {
        reader.setScaledSize(recognizedSize(stored));
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        return {};
    }
    if (recognizedSize(picture.size()) != picture.size()) {
        picture = picture.scaled(recognizedSize(picture.size()), Qt::IgnoreAspectRatio,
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

QString joinLines(const QString& recognized)
{
    QStringList lines;
    for (const QString& line : recognized.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            lines.append(trimmed);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

RecognizedText recognizeWith(tesseract::TessBaseAPI* api, const QString& path)
{
    const QImage picture = loadGreyPicture(path);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    api->SetImage(picture.constBits(), picture.width(), picture.height(), 1,
                  static_cast<int>(picture.bytesPerLine()));
    const std::unique_ptr<char[]> text(api->GetUTF8Text());
    // Drops the engine's copy of the picture and its results until the next call.
    api->Clear();
    if (!text) {
        return {RecognizedText::Status::Read, {}};
    }
    return {RecognizedText::Status::Read, joinLines(QString::fromUtf8(text.get()))};
}

} // namespace

TextRecognizer::TextRecognizer() = default;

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

std::unique_ptr<tesseract::TessBaseAPI> TextRecognizer::borrowEngine()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_startFailed) {
            return nullptr;
        }
        if (!m_idleEngines.empty()) {
            std::unique_ptr<tesseract::TessBaseAPI> engine = std::move(m_idleEngines.back());
            m_idleEngines.pop_back();
            return engine;
        }
    }
    const std::lock_guard<std::mutex> starting(engineLifeMutex());
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    const bool started = engine->Init(kDataPath, kLanguages) == 0;
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_startedEngineCount;
    if (!started) {
        m_startFailed = true;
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
    turnEngineSectionsOffOnceOnThisThread();
    std::unique_ptr<tesseract::TessBaseAPI> api = borrowEngine();
    if (!api) {
        return {RecognizedText::Status::EngineUnavailable, {}};
    }
    try {
        RecognizedText recognized = recognizeWith(api.get(), path);
        giveBack(std::move(api));
        return recognized;
    } catch (...) {
        giveBack(std::move(api));
        throw;
    }
}

} // namespace orvanta
