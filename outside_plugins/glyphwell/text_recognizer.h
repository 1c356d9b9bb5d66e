#pragma once

#include "outside_plugins/glyphwell/glyphwell_export.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace orvanta {

// What reading one picture gave.
struct RecognizedText {
    enum class Status {
        Read,              // the picture was read; `text` may be empty when it holds none
        PictureUnreadable, // missing file, unreadable file or undecodable content
        EngineUnavailable, // the recognition engine or its language data could not be loaded
        Failed,            // the engine failed while it read the picture
    };

    Status status = Status::Read;
    // The recognised lines in reading order, separated by line feeds, without empty lines and
    // without a line feed after the last one.
    QString text;

    bool operator==(const RecognizedText&) const = default;
};

// Text recognition on Tesseract with the French and English models of the system's language
// data; nothing is downloaded. Each call borrows an idle engine, or starts one when every engine
// is busy, and gives it back when it is done: calls on different threads run side by side, and
// the engines (about 400 ms of a core each to start) stay ready for the next import until the
// recognizer ends, whichever threads made them.
class GLYPHWELL_EXPORT TextRecognizer {
public:
    static constexpr const char* kLanguages = "fra+eng";
    static constexpr const char* kDataPath = "/usr/share/tesseract-ocr/5/tessdata";

    TextRecognizer();
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // Blocks the calling thread while it reads the picture at `path` (upright by its
    // orientation tag). Safe to call from several threads at once.
    RecognizedText recognizeFile(const QString& path);

    // How many engines have been started so far.
    int startedEngineCount() const;

private:
    std::unique_ptr<tesseract::TessBaseAPI> borrowEngine();
    void giveBack(std::unique_ptr<tesseract::TessBaseAPI> engine);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_idleEngines;
    int m_startedEngineCount = 0;
    // A failed start is remembered so that every later call fails at once instead of loading
    // the language data again.
    bool m_startFailed = false;
};

} // namespace orvanta
