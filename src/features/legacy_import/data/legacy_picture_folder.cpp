/*
 * Turns a patient id into a picture folder and lists what that folder holds, sorting entries into
 * usable files and skipped ones with a reason. folderPath() lets through an id that isAcceptedId()
 * takes; listFiles() then checks the folder itself, and after it each entry, resolving links with
 * resolvedPath() and comparing the result with the resolved library. picturesInPeriod() narrows
 * such a listing to pictures by name and time. staysInsideLibrary() repeats the link check for a
 * single path, since a link may change between the listing and a later read.
 */
#include "src/features/legacy_import/data/legacy_picture_folder.h"

#include "src/features/api_server/data/utils/media_content_type.h"
#include "src/features/legacy_import/domain/legacy_data_exception.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace orvanta {

namespace {

// The two system names are compared in lower case, so "THUMBS.DB" is skipped too. The "thumb_"
// prefix is compared as written: "thumb_1.jpg" is skipped, "Thumb_1.jpg" is kept.
bool isSkippedName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("thumbs.db") || lower == QLatin1String(".ds_store") ||
           name.startsWith(QLatin1String("thumb_"));
}

// Nanoseconds are cut, not rounded: 1,700,000,000 s and 123,456,789 ns give 1,700,000,000,123,456.
// The cast comes before the multiplication so that it is done in 64 bits.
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
    // A copy would hold the same DIR pointer, and the two destructors would close it twice.
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    DIR* get() const { return m_dir; }

private:
    DIR* m_dir = nullptr;
};

// The path with every link resolved, none when it cannot be (errno tells why).
std::optional<QString> resolvedPath(const QString& path)
{
    // With a null buffer realpath() allocates the result itself, so it must be released with
    // free() once it has been decoded.
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved) {
        return std::nullopt;
    }
    const QString text = QFile::decodeName(resolved);
    std::free(resolved);
    return text;
}

} // namespace

// Compares with '0' to '9' instead of asking QChar::isDigit(), which also takes the digits of
// other scripts. As "/", "." and "-" are refused, an id such as "../7" or "1.5" cannot shape a
// path.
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

// "42" gives "00042" and "123456" stays as it is. "42" and "00042" therefore name the same folder.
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

LegacyFolderListing LegacyPictureFolder::listFiles(const QString& rootPath, const QString& id)
{
    LegacyFolderListing listing;
    const std::optional<QString> folder = folderPath(rootPath, id);
    if (!folder) {
        return listing;
    }
    const QByteArray encodedFolder = QFile::encodeName(*folder);
    struct stat folderStatus {};
    if (::lstat(encodedFolder.constData(), &folderStatus) != 0) {
        return listing;
    }
    // Noted now because the stat() below overwrites folderStatus with the status of the link's
    // target, where the link no longer shows.
    const bool folderIsLink = S_ISLNK(folderStatus.st_mode);
    if (::stat(encodedFolder.constData(), &folderStatus) != 0) {
        // A link loop or a dangling link in place of the folder.
        listing.skipped.append({paddedId(id), *folder, systemErrorText(errno)});
        return listing;
    }
    if (!S_ISDIR(folderStatus.st_mode)) {
        return listing;
    }
    const std::optional<QString> library =
        resolvedPath(rootPath + QLatin1Char('/') + kLibraryFolderName);
    if (folderIsLink) {
        // A patient folder that leads elsewhere would bring that folder's files in, and its
        // patient onto the server, though none of them may be read.
        const std::optional<QString> target = resolvedPath(*folder);
        // The trailing "/" keeps a neighbour out: with the library at "/old/PhotoLibrary", the
        // target "/old/PhotoLibrary2/00042" would pass a bare prefix test. It also refuses a link
        // to the library folder itself. Both sides are resolved first, so a root reached through a
        // link still compares correctly.
        if (!library || !target || !target->startsWith(*library + QLatin1Char('/'))) {
            listing.skipped.append({paddedId(id), *folder, kOutsideFolderLinkReason});
            return listing;
        }
    }
    // The raw listing keeps the file system's order and gives the times to the microsecond.
    DirectoryStream stream(encodedFolder);
    if (!stream.get()) {
        throw LegacyDataException(QStringLiteral("Impossible de lire le dossier ") + *folder +
                                  QStringLiteral(" : ") + systemErrorText(errno));
    }
    while (const struct dirent* entry = ::readdir(stream.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..") || isSkippedName(name)) {
            continue;
        }
        const QString path = *folder + QLatin1Char('/') + name;
        const QByteArray encodedPath = QFile::encodeName(path);
        struct stat status {};
        if (::lstat(encodedPath.constData(), &status) != 0) {
            listing.skipped.append({name, path,
                                    errno == ENOENT ? QStringLiteral("Fichier disparu pendant "
                                                                     "l'analyse")
                                                    : systemErrorText(errno)});
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            // A link is followed only to a file of the picture library: never to a system file.
            errno = 0;
            const std::optional<QString> target = resolvedPath(path);
            if (!target) {
                listing.skipped.append({name, path,
                                        errno == ENOENT
                                            ? QStringLiteral("Lien vers un fichier absent")
                                            : systemErrorText(errno)});
                continue;
            }
            if (!library || !target->startsWith(*library + QLatin1Char('/'))) {
                listing.skipped.append({name, path, kOutsideLinkReason});
                continue;
            }
            // Replaces the link's own status with its target's, so that the type tests, the size
            // and the time below concern the picture. The name and path recorded stay those of the
            // link.
            if (::stat(encodedPath.constData(), &status) != 0) {
                listing.skipped.append({name, path, systemErrorText(errno)});
                continue;
            }
        }
        // Comes after the link handling, so a link to a folder inside the library is passed over
        // silently, as a real sub-folder is.
        if (S_ISDIR(status.st_mode)) {
            continue;
        }
        if (!S_ISREG(status.st_mode)) {
            listing.skipped.append({name, path, kUnsupportedTypeReason});
            continue;
        }
        LegacyLocalFile file;
        file.name = name;
        file.path = path;
        file.sizeBytes = static_cast<qint64>(status.st_size);
        file.modifiedUs = microseconds(status.st_mtim);
        listing.files.append(file);
    }
    return listing;
}

// Cuts the last two segments from the text of the path before anything is resolved:
// "/old/PhotoLibrary/00042/a.jpg" gives "/old/PhotoLibrary". The path must therefore have the form
// that listFiles() builds. A file or library that cannot be resolved, for instance because it has
// vanished, gives false.
bool LegacyPictureFolder::staysInsideLibrary(const QString& filePath)
{
    const std::optional<QString> library = resolvedPath(filePath.section(QLatin1Char('/'), 0, -3));
    const std::optional<QString> target = resolvedPath(filePath);
    return library && target && target->startsWith(*library + QLatin1Char('/'));
}

QString LegacyPictureFolder::systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("Fichier ou dossier introuvable");
    case EACCES:
    case EPERM:
        return QStringLiteral("Accès refusé");
    case ELOOP:
        return QStringLiteral("Boucle de liens symboliques");
    case ENOTDIR:
        return QStringLiteral("Un élément du chemin n'est pas un dossier");
    case ENAMETOOLONG:
        return QStringLiteral("Chemin trop long");
    case EIO:
        return QStringLiteral("Erreur d'entrée-sortie");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Trop de fichiers ouverts");
    case ENOMEM:
        return QStringLiteral("Mémoire insuffisante");
    default:
        return QStringLiteral("Erreur système ") + QString::number(errorNumber);
    }
}

bool LegacyPictureFolder::isImportablePicture(const QString& fileName)
{
    return contentTypeForFileName(fileName) == QLatin1String("image/jpeg");
}

// With the bounds 1,000,000 and 2,000,000 a picture at 2,000,000 is kept and one at 2,000,001 is
// dropped. A start later than the end gives an empty list.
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
