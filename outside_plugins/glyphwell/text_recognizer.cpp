#include "outside_plugins/glyphwell/text_recognizer.h"

#include "outside_plugins/glyphwell/decode_memory_budget.h"
#include "outside_plugins/glyphwell/jpeg_recognition.h"
#include "outside_plugins/glyphwell/leptonica_messages.h"
#include "outside_plugins/glyphwell/line_reader.h"
#include "outside_plugins/glyphwell/photographed_picture.h"
#include "outside_plugins/glyphwell/read_plan.h"
#include "outside_plugins/glyphwell/reading_budget.h"
#include "platform/image/picture_data_check.h"
#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QScopeGuard>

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

// Any picture but a JPEG one as 8-bit grey, upright, transparent parts on white, its longer side
// brought under kMaxReadSidePx. None when it does not decode.
QImage greyPicture(QImageReader& reader, QSize stored, ReadingWork& work)
{
    const int maxSidePx = TextRecognizer::kMaxReadSidePx;
    if (stored.isValid() && recognizedSize(stored, maxSidePx) != stored) {
        reader.setScaledSize(recognizedSize(stored, maxSidePx));
    }
    const bool scaledAsDecoded = reader.supportsOption(QImageIOHandler::ScaledSize);
    QImage picture = reader.read();
    if (picture.isNull()) {
        return {};
    }
    // A format that cannot decode at a reduced size gives all its stored pixels first.
    ++work.fileDecodes;
    work.decodedPixels += scaledAsDecoded || !stored.isValid()
                              ? qint64(picture.width()) * picture.height()
                              : qint64(stored.width()) * stored.height();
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

// A page whose structure asks for more than its file holds, refused before any decoder, or an
// engine, is taken for it: a PNG chunk claiming more bytes than remain (libpng would zero a
// buffer of that size), or a JPEG frame declaring more blocks than its data can code. Its
// decode refuses such a JPEG too; one whose coefficients the decode budget could never hold is
// left to it, to be refused for that.
std::optional<PictureDataRefusal> refusalBeforeReading(const QByteArray& bytes)
{
    if (std::optional<PictureDataRefusal> refusal = pngChunkRefusal(bytes)) {
        return refusal;
    }
    const std::optional<JpegFrame> frame = jpegFrameOf(bytes);
    constexpr qint64 kCoefficientBytesPerBlock = 128;
    if (frame &&
        frame->blocks * kCoefficientBytesPerBlock <= DecodeMemoryBudget::shared().totalBytes()) {
        return jpegDataRefusal(bytes);
    }
    return std::nullopt;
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
    const QImage picture = greyPicture(reader, stored, work);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        return {RecognizedText::Status::PictureUnreadable, {}};
    }
    // A photograph is told by the pixels it was stored with: a camera's page is decoded at less
    // than a screen's pixels when it is larger than the engine reads.
    if (isPhotographSized(stored.isValid() ? stored : picture.size())) {
        return recognizePhotographedPicture(api, picture, work);
    }
    return {RecognizedText::Status::Read,
            joinLines(readAllLines(api, picture, kWholePictureShare, work))};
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
        // Engines start one at a time: while one starts, a reading takes the first engine
        // given back or starts the next one, so a batch on many workers begins with the
        // engines it has rather than each worker waiting its turn to start its own.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_engineFreed.wait(lock, [this] { return !m_idleEngines.empty() || !m_starting; });
        if (!m_idleEngines.empty()) {
            std::unique_ptr<tesseract::TessBaseAPI> engine = std::move(m_idleEngines.back());
            m_idleEngines.pop_back();
            return engine;
        }
        m_starting = true;
        dataPath = QFile::encodeName(m_dataPath);
    }
    sendLeptonicaMessagesToTheDebugLog();
    // A start that fails (language data missing or unreadable for now) is not remembered: the
    // next reading tries again.
    const auto startEnded = qScopeGuard([this] {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_starting = false;
        m_engineFreed.notify_all();
    });
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    bool started = false;
    {
        const std::lock_guard<std::mutex> starting(engineLifeMutex());
        started = engine->Init(dataPath.constData(), kLanguages) == 0;
    }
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
    m_engineFreed.notify_one();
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
    if (const std::optional<PictureDataRefusal> refusal = refusalBeforeReading(page.bytes)) {
        qWarning("glyphwell: a page is not read: %s", qPrintable(refusal->reason));
        return {RecognizedText::Status::PictureUnreadable, {}, refusal->reason};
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
