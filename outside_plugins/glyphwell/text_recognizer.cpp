#include "outside_plugins/glyphwell/text_recognizer.h"

#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStringList>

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

// Each worker of the plug-in's pool reads one picture at a time. The engine's own OpenMP teams
// would compete with the other workers (and spin between sections), which makes every call
// several times slower. OpenMP keeps these settings for each thread apart, and a new thread
// starts from the process's defaults rather than from the thread that made it, so every thread
// that makes an engine turns the teams off for itself: no active parallel level (the engine
// asks for its team sizes in the code), and a team of one. Looked up at run time, so a build of
// the engine without OpenMP needs nothing.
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

// This thread's engine. A failed start is remembered so that every later call on the thread
// fails at once instead of loading the language data again.
struct ThreadEngine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    bool failed = false;

    ThreadEngine() = default;
    ThreadEngine(const ThreadEngine&) = delete;
    ThreadEngine& operator=(const ThreadEngine&) = delete;
    ~ThreadEngine()
    {
        const std::lock_guard<std::mutex> ending(engineLifeMutex());
        api.reset();
    }
};

tesseract::TessBaseAPI* threadEngine()
{
    thread_local ThreadEngine engine;
    if (!engine.api && !engine.failed) {
        runEngineSectionsSeriallyOnThisThread();
        const std::lock_guard<std::mutex> starting(engineLifeMutex());
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(TextRecognizer::kDataPath, TextRecognizer::kLanguages) == 0) {
            // Keeps the engine's diagnostics ("Estimating resolution as ...") off stderr.
            api->SetVariable("debug_file", "/dev/null");
            api->SetPageSegMode(tesseract::PSM_AUTO);
            engine.api = std::move(api);
        } else {
            engine.failed = true;
        }
    }
    return engine.api.get();
}

QSize recognizedSize(QSize size)
{
    while (std::max(size.width(), size.height()) > kMaxRecognizedSidePx) {
        size = QSize((size.width() + 1) / 2, (size.height() + 1) / 2);
    }
    return size;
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

} // namespace

RecognizedText TextRecognizer::recognizeFile(const QString& path)
{
    if (path.isEmpty()) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    tesseract::TessBaseAPI* api = threadEngine();
    if (!api) {
        return {RecognizedText::Status::EngineUnavailable, {}};
    }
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

} // namespace orvanta
