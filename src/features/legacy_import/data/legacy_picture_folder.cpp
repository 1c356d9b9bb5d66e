#include "src/features/legacy_import/data/legacy_picture_folder.h"

#include "src/features/api_server/data/utils/media_content_type.h"
#include "src/features/legacy_import/domain/legacy_data_exception.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace orvanta {

namespace {

bool isSkippedName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("thumbs.db") || lower == QLatin1String(".ds_store") ||
           name.startsWith(QLatin1String("thumb_"));
}

qint64 microseconds(const struct timespec& time)
{
    return static_cast<qint64>(time.tv_sec) * 1'000'000 + time.tv_nsec / 1000;
}

// Closes a directory stream on every way out.
class DirectoryStream {
public:
    explicit DirectoryStream(const QByteArray& path)
        : m_dir(::opendir(path.constData()))
    {}
    ~DirectoryStream()
    {
        if (m_dir) {
            ::closedir(m_dir);
        }
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    DIR* get() const { return m_dir; }

private:
    DIR* m_dir = nullptr;
};

} // namespace

bool LegacyPictureFolder::isAcceptedId(const QString& id)
{
    if (id.isEmpty()) {
        return false;
    }
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

QString LegacyPictureFolder::paddedId(const QString& id)
{
    return id.rightJustified(5, QLatin1Char('0'));
}

std::optional<QString> LegacyPictureFolder::folderPath(const QString& rootPath, const QString& id)
{
    if (!isAcceptedId(id)) {
        return std::nullopt;
    }
    return rootPath + QLatin1Char('/') + kLibraryFolderName + QLatin1Char('/') + paddedId(id);
}

QList<LegacyLocalFile> LegacyPictureFolder::listFiles(const QString& rootPath, const QString& id)
{
    const std::optional<QString> folder = folderPath(rootPath, id);
    if (!folder || !QFileInfo(*folder).isDir()) {
        return {};
    }
    // The raw listing keeps the file system's order and gives the times to the microsecond.
    const QByteArray encodedFolder = QFile::encodeName(*folder);
    DirectoryStream stream(encodedFolder);
    if (!stream.get()) {
        throw LegacyDataException(QStringLiteral("Impossible de lire le dossier ") + *folder +
                                  QStringLiteral(" : ") +
                                  QString::fromLocal8Bit(std::strerror(errno)));
    }
    QList<LegacyLocalFile> files;
    while (const struct dirent* entry = ::readdir(stream.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..") || isSkippedName(name)) {
            continue;
        }
        const QString path = *folder + QLatin1Char('/') + name;
        struct stat status {};
        // Links are followed, as for any file of the folder.
        if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            throw LegacyDataException(QStringLiteral("Impossible de lire le fichier ") + path +
                                      QStringLiteral(" : ") +
                                      QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (!S_ISREG(status.st_mode)) {
            continue;
        }
        LegacyLocalFile file;
        file.name = name;
        file.path = path;
        file.sizeBytes = static_cast<qint64>(status.st_size);
        file.modifiedUs = microseconds(status.st_mtim);
        files.append(file);
    }
    return files;
}

bool LegacyPictureFolder::isImportablePicture(const QString& fileName)
{
    return contentTypeForFileName(fileName) == QLatin1String("image/jpeg");
}

QList<LegacyLocalFile> LegacyPictureFolder::picturesInPeriod(const QList<LegacyLocalFile>& files,
                                                             qint64 startUs, qint64 endUs)
{
    QList<LegacyLocalFile> kept;
    for (const LegacyLocalFile& file : files) {
        if (isImportablePicture(file.name) && startUs <= file.modifiedUs &&
            file.modifiedUs <= endUs) {
            kept.append(file);
        }
    }
    return kept;
}

} // namespace orvanta
