#pragma once

#include "outside_plugins/glyphwell/text_recognizer.h"

#include <QString>

namespace orvanta {

// What the plug-in asks of the text recognition library, which it loads the first time a picture
// is read (the library brings Tesseract and the image, archive and transfer libraries it needs,
// which nothing uses before). The plug-in never links the library: it reaches it through the one
// C entry below and this interface alone.
class RecognitionEngine {
public:
    virtual ~RecognitionEngine() = default;

    // Blocks the calling thread while it reads the picture at `path`. Safe to call from several
    // threads at once.
    virtual RecognizedText recognizeFile(const QString& path) = 0;
};

// The library's entry: a new engine, owned by the caller. Its C name is looked up at run time.
using CreateRecognitionEngine = RecognitionEngine* (*)();
inline constexpr const char* kCreateRecognitionEngineSymbol = "glyphwell_create_recognition_engine";

} // namespace orvanta
