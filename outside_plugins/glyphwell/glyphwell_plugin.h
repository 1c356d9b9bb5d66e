#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "outside_plugins/glyphwell/glyphwell_export.h"

#include <QStringList>

#include <memory>
#include <optional>

class QThreadPool;

namespace orvanta {

class PluginRegistrar;
class RecognitionLibrary;

// Serves "orvanta/ocr" on Tesseract:
// - "ocrText" {"imagePath": text} answers the recognised text (lines separated by line feeds)
//   or null when the picture holds none;
// - "ocrBatch" {"imagePaths": [text]} answers one {"path", "text"} map per path, in the order
//   given, each "path" exactly as received and "text" null when nothing could be read; a real
//   picture too large to decode has "unreadReason" besides (why, in English, for the log), and
//   "ocrText" answers it as "IMAGE_UNREADABLE" with the reason as the details.
// Recognition runs on worker threads of the plug-in's own pool; the answer comes later, on
// the application's main thread. The recognition library (Tesseract and what it brings) is
// loaded on a worker the first time a picture is read, so the plug-in costs the start-up nothing
// but itself; while it cannot be loaded, readings answer as an engine that cannot start
// ("OCR_UNAVAILABLE", with the loader's reason as the details).
class GLYPHWELL_EXPORT GlyphwellPlugin : public MethodCallDelegate {
public:
    static constexpr const char* kChannelName = "orvanta/ocr";
    static constexpr const char* kUnreadReasonKey = "unreadReason";

    // Loads the recognition library from the plug-in's own folder.
    GlyphwellPlugin();
    // Loads the recognition library at `recognitionLibraryPath` (absolute).
    explicit GlyphwellPlugin(QString recognitionLibraryPath);
    ~GlyphwellPlugin() override;

    static void registerWithRegistrar(PluginRegistrar* registrar);

    // How many pictures the plug-in reads at once: one on every core, as many as the memory its
    // engines and its decodes may take allows.
    static int workerCount();

    void handleMethodCall(const MethodCall& call, const MethodResult& result) override;

private:
    void recognizeOne(const QString& path, const MethodResult& result);
    void recognizeBatch(const QStringList& paths, const MethodResult& result);

    std::optional<MethodChannel> m_channel;
    // Keeps its engines from one batch to the next; ends after the pool's last recognition.
    std::unique_ptr<RecognitionLibrary> m_library;
    // Waits for running recognitions when the plug-in goes away.
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace orvanta
