#pragma once

#include <QString>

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
// data; nothing is downloaded. Each thread that calls recognizeFile keeps one engine of its own,
// made at its first call and released when the thread ends, so calls on different threads run
// side by side.
class TextRecognizer {
public:
    static constexpr const char* kLanguages = "fra+eng";
    static constexpr const char* kDataPath = "/usr/share/tesseract-ocr/5/tessdata";

    // Blocks the calling thread while it reads the picture at `path` (upright by its
    // orientation tag).
    static RecognizedText recognizeFile(const QString& path);
};

} // namespace orvanta
