#include "outside_plugins/glyphwell/recognition_library.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <dlfcn.h>

#include <utility>

namespace orvanta {

namespace {
// The library's file name (the build gives it), beside the plug-in's own file.
constexpr const char* kFileName = GLYPHWELL_RECOGNITION_FILE_NAME;
// An address inside the plug-in's own file, to find that file.
const char kInsidePlugin = 0;
} // namespace

RecognitionLibrary::RecognitionLibrary(QString path)
    : m_path(std::move(path))
{}

// The library is never unloaded: the engines' threads and data may outlive any one engine.
RecognitionLibrary::~RecognitionLibrary() = default;

QString RecognitionLibrary::pathBesidePlugin()
{
    Dl_info info{};
    if (dladdr(&kInsidePlugin, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1Char('/') +
           QString::fromLatin1(kFileName);
}

RecognitionEngine* RecognitionLibrary::engine(QString* failure)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_engine) {
        return m_engine.get();
    }
    const auto fail = [failure](const QString& why) -> RecognitionEngine* {
        qWarning("glyphwell: %s", qPrintable(why));
        if (failure) {
            *failure = why;
        }
        return nullptr;
    };
    if (!QFileInfo(m_path).isAbsolute()) {
        return fail(QStringLiteral("no absolute path for the text recognition library"));
    }
    // A library loaded once stays loaded; loading it again only hands back the same handle.
    void* const library = dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return fail(QStringLiteral("the text recognition library could not be loaded: ") +
                    QString::fromLocal8Bit(dlerror()));
    }
    void* const entry = dlsym(library, kCreateRecognitionEngineSymbol);
    if (entry == nullptr) {
        dlclose(library);
        return fail(QStringLiteral("the text recognition library has no entry ") +
                    QLatin1String(kCreateRecognitionEngineSymbol));
    }
    m_engine.reset(reinterpret_cast<CreateRecognitionEngine>(entry)());
    return m_engine.get();
}

} // namespace orvanta
