#pragma once

#include "outside_plugins/glyphwell/recognition_engine.h"

#include <QString>

#include <memory>
#include <mutex>

namespace orvanta {

// The text recognition library, loaded by its absolute path the first time an engine is asked
// for, and kept loaded from then on.
class RecognitionLibrary {
public:
    explicit RecognitionLibrary(QString path);
    ~RecognitionLibrary();
    RecognitionLibrary(const RecognitionLibrary&) = delete;
    RecognitionLibrary& operator=(const RecognitionLibrary&) = delete;

    // The library in the folder of the plug-in's own file (wherever it was loaded from, never
    // from the working directory).
    static QString pathBesidePlugin();

    // The engine, loading the library first; none when the library or its entry cannot be
    // loaded, which the next call tries again, and then `failure`, when given, says why. Blocks
    // the calling thread while it loads; safe to call from several threads at once.
    RecognitionEngine* engine(QString* failure = nullptr);

private:
    const QString m_path;
    std::mutex m_mutex;
    std::unique_ptr<RecognitionEngine> m_engine;
};

} // namespace orvanta
