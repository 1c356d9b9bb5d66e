// The text recognition library's entry, which the plug-in looks up when it loads the library.
#include "outside_plugins/glyphwell/glyphwell_export.h"
#include "outside_plugins/glyphwell/recognition_engine.h"
#include "outside_plugins/glyphwell/text_recognizer.h"

namespace orvanta {

namespace {

class TesseractRecognitionEngine final : public RecognitionEngine {
public:
    RecognizedText recognizeFile(const QString& path) override
    {
        return m_recognizer.recognizeFile(path);
    }

private:
    TextRecognizer m_recognizer;
};

} // namespace

} // namespace orvanta

extern "C" GLYPHWELL_EXPORT orvanta::RecognitionEngine* glyphwell_create_recognition_engine()
{
    return new orvanta::TesseractRecognitionEngine();
}
