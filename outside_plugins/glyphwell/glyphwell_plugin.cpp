/*
 * Answers the channel's "ocrText" and "ocrBatch" calls by reading pictures on the plugin's own
 * thread pool. handleMethodCall() checks the arguments, recognizeOne() or recognizeBatch() queues
 * the work, and a continuation on the application object's thread turns the finished readings into
 * the answer. The workers share one RecognitionLibrary through a plain pointer, so the plugin must
 * outlive their work.
 */
#include "outside_plugins/glyphwell/glyphwell_plugin.h"

#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/recognition_library.h"

#include <QCoreApplication>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace orvanta {

namespace {

// Each worker keeps a recognition engine with both language models (about 25 MB resident) and
// reads one picture at a time, the pictures it gives the engine and the engine's working memory
// besides: this much in all, at most.
constexpr std::int64_t kWorkerBytes = std::int64_t(64) * 1024 * 1024;
// The workers' engines and the decodes of all of them (which share a budget of their own) take
// at most this share of the machine's memory.
constexpr std::int64_t kMemoryShareDivisor = 4;

const QString kInvalidArguments = QStringLiteral("INVALID_ARGUMENTS");

// One picture's reading, and why the engine was unavailable when the library did not load.
struct Reading {
    RecognizedText recognized;
    QString unavailableReason;
};

// Runs on a worker thread. Turning every exception into a Failed reading matters: a continuation
// that takes the value is skipped when the future holds an exception, and the caller would get no
// answer.
Reading recognizeSafely(RecognitionLibrary* library, const QString& path)
{
    try {
        QString failure;
        RecognitionEngine* const engine = library->engine(&failure);
        if (engine == nullptr) {
            return {{RecognizedText::Status::EngineUnavailable, {}}, failure};
        }
        return {engine->recognizeFile(path), {}};
    } catch (...) {
        return {{RecognizedText::Status::Failed, {}}, {}};
    }
}

// The reason, when known, goes in the details, for the application's log.
void answerUnavailable(const QString& reason, const MethodResult& result)
{
    result.error(QStringLiteral("OCR_UNAVAILABLE"),
                 QStringLiteral("The text recognition engine could not be started"),
                 reason.isEmpty() ? QVariant() : QVariant(reason));
}

void answerOne(const Reading& reading, const MethodResult& result)
{
    const RecognizedText& recognized = reading.recognized;
    switch (recognized.status) {
    case RecognizedText::Status::Read:
        // A picture read without finding text is a success with a null value, not an error and not
        // an empty string.
        result.success(recognized.text.isEmpty() ? QVariant() : QVariant(recognized.text));
        return;
    case RecognizedText::Status::PictureUnreadable:
        // A real picture too large to decode says why in the details, for the application's log.
        result.error(
            QStringLiteral("IMAGE_UNREADABLE"), QStringLiteral("The picture could not be read"),
            recognized.unreadReason.isEmpty() ? QVariant() : QVariant(recognized.unreadReason));
        return;
    case RecognizedText::Status::EngineUnavailable:
        answerUnavailable(reading.unavailableReason, result);
        return;
    case RecognizedText::Status::Failed:
        result.error(QStringLiteral("OCR_FAILED"), QStringLiteral("Text recognition failed"));
        return;
    }
}

// An unavailable engine fails the whole batch, while a picture that could not be read only leaves
// its own text null. Three paths with the second unreadable give three entries, in the order of
// the paths.
void answerBatch(const QStringList& paths, const QList<Reading>& readings,
                 const MethodResult& result)
{
    const auto unavailable =
        std::find_if(readings.cbegin(), readings.cend(), [](const Reading& reading) {
            return reading.recognized.status == RecognizedText::Status::EngineUnavailable;
        });
    // The size check also keeps the lookup by index below within the readings.
    if (unavailable != readings.cend() || readings.size() != paths.size()) {
        answerUnavailable(
            unavailable != readings.cend() ? unavailable->unavailableReason : QString(), result);
        return;
    }
    QVariantList answer;
    answer.reserve(paths.size());
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const RecognizedText& item = readings.at(index).recognized;
        const bool hasText = item.status == RecognizedText::Status::Read && !item.text.isEmpty();
        QVariantMap itemAnswer{
            {QStringLiteral("path"), paths.at(index)},
            {QStringLiteral("text"), hasText ? QVariant(item.text) : QVariant()},
        };
        // Null text alone does not tell an empty picture from a failed one; this key is present
        // only when a reason is known.
        if (!item.unreadReason.isEmpty()) {
            itemAnswer.insert(QString::fromLatin1(GlyphwellPlugin::kUnreadReasonKey),
                              item.unreadReason);
        }
        answer.append(itemAnswer);
    }
    result.success(answer);
}

// Writes to `path` only when it answers true.
bool readPath(const QVariant& argument, QString* path)
{
    if (argument.typeId() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariant value = argument.toMap().value(QStringLiteral("imagePath"));
    if (value.typeId() != QMetaType::QString) {
        return false;
    }
    *path = value.toString();
    return true;
}

// One item that is not a string refuses the whole list. The items before it have been appended by
// then, so `paths` counts only when the answer is true. An empty list is accepted.
bool readPaths(const QVariant& argument, QStringList* paths)
{
    if (argument.typeId() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariant value = argument.toMap().value(QStringLiteral("imagePaths"));
    if (value.typeId() != QMetaType::QVariantList) {
        return false;
    }
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QString) {
            return false;
        }
        paths->append(item.toString());
    }
    return true;
}

} // namespace

// As many workers as there are cores, fewer when memory is short. If 320 MiB remain after the
// decode budget is taken from a quarter of the memory, eight cores get 320 / 64 = 5 workers.
int GlyphwellPlugin::workerCount()
{
    const int cores = std::max(1, QThread::idealThreadCount());
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    // sysconf() answers -1 for a value it cannot tell; the cores alone then decide.
    if (pages <= 0 || pageBytes <= 0) {
        return cores;
    }
    // Widened before multiplying, because the byte count may not fit a 32-bit long.
    const std::int64_t forWorkers =
        std::int64_t(pages) * pageBytes / kMemoryShareDivisor - kJpegDecodeBudgetBytes;
    // On a small machine the decode budget can exceed the quarter and make this negative; one
    // worker remains even then. The cap by cores comes before the narrowing to int, so the value
    // fits.
    const auto byMemory = static_cast<int>(
        std::min<std::int64_t>(cores, std::max<std::int64_t>(1, forWorkers / kWorkerBytes)));
    return std::clamp(byMemory, 1, cores);
}

GlyphwellPlugin::GlyphwellPlugin()
    : GlyphwellPlugin(RecognitionLibrary::pathBesidePlugin())
{}

GlyphwellPlugin::GlyphwellPlugin(QString recognitionLibraryPath)
    : m_library(std::make_unique<RecognitionLibrary>(std::move(recognitionLibraryPath)))
    , m_pool(std::make_unique<QThreadPool>())
{
    // This limit is what holds the engines to the memory worked out in workerCount().
    m_pool->setMaxThreadCount(workerCount());
}

GlyphwellPlugin::~GlyphwellPlugin()
{
    // Readings queued or running use m_library, so they must end before any member is destroyed.
    // The continuations hold copies of what they need and may still run afterwards.
    m_pool->waitForDone();
}

void GlyphwellPlugin::registerWithRegistrar(PluginRegistrar* registrar)
{
    MethodChannel channel(QString::fromLatin1(kChannelName), registrar->messenger());
    auto instance = std::make_shared<GlyphwellPlugin>();
    instance->m_channel.emplace(channel);
    registrar->addMethodCallDelegate(instance, channel);
}

// Each branch either answers at once or hands `result` on to the method that will.
void GlyphwellPlugin::handleMethodCall(const MethodCall& call, const MethodResult& result)
{
    if (call.method == QLatin1String("ocrText")) {
        QString path;
        if (!readPath(call.arguments, &path)) {
            result.error(kInvalidArguments, QStringLiteral("Invalid arguments"));
            return;
        }
        recognizeOne(path, result);
    } else if (call.method == QLatin1String("ocrBatch")) {
        QStringList paths;
        if (!readPaths(call.arguments, &paths)) {
            result.error(kInvalidArguments, QStringLiteral("Invalid arguments"));
            return;
        }
        recognizeBatch(paths, result);
    } else {
        result.notImplemented();
    }
}

void GlyphwellPlugin::recognizeOne(const QString& path, const MethodResult& result)
{
    // The answer is given on the main thread, whatever thread the worker ran on.
    QtConcurrent::run(m_pool.get(), recognizeSafely, m_library.get(), path)
        .then(QCoreApplication::instance(),
              [result](const Reading& reading) { answerOne(reading, result); });
}

void GlyphwellPlugin::recognizeBatch(const QStringList& paths, const MethodResult& result)
{
    // Answered at once, on the calling thread, without using the pool.
    if (paths.isEmpty()) {
        result.success(QVariantList());
        return;
    }
    RecognitionLibrary* library = m_library.get();
    // mapped() keeps the results in the order of the paths, whichever picture finishes first;
    // answerBatch() pairs them by index. The continuation runs once, when all of them are done.
    QtConcurrent::mapped(m_pool.get(), paths, [library](const QString& path) {
        return recognizeSafely(library, path);
    }).then(QCoreApplication::instance(), [paths, result](QFuture<Reading> finished) {
        answerBatch(paths, finished.results(), result);
    });
}

} // namespace orvanta
