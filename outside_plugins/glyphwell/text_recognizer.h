#pragma once

#include "outside_plugins/glyphwell/glyphwell_export.h"
#include "platform/storage/regular_file.h"

#include <QString>

#include <condition_variable>
#include <functional>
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
    // Why a real picture was not read when its decode would take more memory or more scans than
    // a page may (for the application's log); empty otherwise.
    QString unreadReason;

    bool operator==(const RecognizedText&) const = default;
};

// What reading one page cost, counted as it goes: the work that bounds its time and memory.
struct ReadingWork {
    // Decodes of the page file's data (each takes in all of it) and the pixels they gave.
    int fileDecodes = 0;
    qint64 decodedPixels = 0;
    // Pictures given to the engine (the whole page or a part of it) and their pixels.
    int engineReadings = 0;
    qint64 enginePixels = 0;
    // Rows of text the engine recognised in them, and their widths in row heights (a row's width
    // over its height): what the engine's recognition time grows with.
    int recognizedRows = 0;
    qreal recognizedRowWidths = 0;
};

// How many pictures the readings on the calling thread have given the engine so far, each one
// however its reading counted it: what tests hold a reading's `engineReadings` to.
GLYPHWELL_EXPORT int picturesGivenToTheEngineOnThisThread();

// Text recognition on Tesseract with the French model of the system's language data; nothing is
// downloaded. The French model reads every letter the English one does; with the English model
// beside it, the engine took a name's English reading wherever it was about as sure of it, and
// lost its accents ("GARCON Eloise" for "GARÇON Éloïse"). Each call borrows an idle engine, or
// starts one when every engine is busy and none is starting, and gives it back when it is done:
// calls on different threads run side by side, and the engines (about 400 ms of a core each to
// start) stay ready for the next import until the recognizer ends, whichever threads made them.
class GLYPHWELL_EXPORT TextRecognizer {
public:
    static constexpr const char* kLanguages = "fra";
    static constexpr const char* kDataPath = "/usr/share/tesseract-ocr/5/tessdata";
    // No page file larger than this is read: more than any camera writes, or a 45-megapixel
    // picture stored uncompressed.
    static constexpr qint64 kMaxPageBytes = qint64(256) * 1024 * 1024;
    // Larger pictures are read halved, quartered... until their longer side fits. A JPEG file
    // is a photograph, of a page whose letters are as large as the page's framing makes them,
    // whatever the camera's resolution: 24 megapixels are read at an eighth (750 x 500), where
    // the engine reads large print best. Other pictures (window captures) hold text at the
    // screen's size.
    static constexpr int kMaxJpegReadSidePx = 1024;
    static constexpr int kMaxReadSidePx = 4096;

    TextRecognizer();
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // Blocks the calling thread while it reads the picture at `path` (upright by its
    // orientation tag). Safe to call from several threads at once. `work`, when given, receives
    // what the reading cost.
    RecognizedText recognizeFile(const QString& path, ReadingWork* work = nullptr);

    // How many engines have been started so far.
    int startedEngineCount() const;

    // The folder of the language data that engines started from now on load.
    void setDataPath(const QString& dataPath);
    // The longer side JPEG pictures are read at, at most (kMaxJpegReadSidePx unless set).
    void setMaxJpegReadSidePx(int maxSidePx);

    // How a page file is read (path, the most bytes read); tests put one that changes the file
    // as it is read. An empty one puts back the plain bounded read.
    using PageReader = std::function<RegularFileRead(const QString& path, qint64 maxBytes)>;
    void setPageReaderForTesting(PageReader reader);

private:
    std::unique_ptr<tesseract::TessBaseAPI> borrowEngine();
    void giveBack(std::unique_ptr<tesseract::TessBaseAPI> engine);

    mutable std::mutex m_mutex;
    // Wakes readings waiting for an engine: one given back, or a start that ended.
    std::condition_variable m_engineFreed;
    bool m_starting = false;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_idleEngines;
    int m_startedEngineCount = 0;
    QString m_dataPath = QString::fromLatin1(kDataPath);
    int m_maxJpegSidePx = kMaxJpegReadSidePx;
    PageReader m_pageReader;
};

} // namespace orvanta
