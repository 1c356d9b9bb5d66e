/*
 * Turns local paths into dated pictures and deletes single files on request. A reading takes its
 * number from a shared counter on the caller's side, then a one-thread pool goes through the
 * paths: each is filtered by refusal and extension, then dated from its name or else from the file
 * system. A newer reading raises the counter, so the older worker gives up and its caller gets an
 * exception. A refused or unreadable file is logged and left out, and the rest of the reading goes
 * on.
 */
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/utils/plain_exception.h"
#include "src/features/media/domain/utils/picture_file_reader.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include <dirent.h>
#include <sys/stat.h>

namespace orvanta {

namespace {

constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kMsPerDay = 24 * 60 * 60 * kMsPerSecond;

const QString& jpegType()
{
    static const QString kJpeg = QStringLiteral("image/jpeg");
    return kJpeg;
}

// One thread: the files are read one after the other, away from the window.
QThreadPool& readingPool()
{
    // Created on first use and held by a plain pointer, so no destructor runs at program exit to
    // wait for a reading under way.
    static QThreadPool* pool = []() {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

// Digits are 0 to 9 only; a run is taken whole or not at all. One per thread: the reading
// thread and the callers' each use their own.
const QRegularExpression& timeStampRun()
{
    thread_local const QRegularExpression pattern(
        QStringLiteral("(?<![0-9])(?:[0-9]{13}|[0-9]{10})(?![0-9])"));
    return pattern;
}

// Midnight UTC gives 946684800000 ms, so a 10-digit run below 0946684800 is not taken for a date.
qint64 earliestPlausibleMs()
{
    static const qint64 kEarliest =
        QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return kEarliest;
}

// Throws when neither the name nor the file system gives a date; the reading loop catches it and
// drops that one picture.
MassMediaEntity readPicture(const QString& path, const QDateTime& now)
{
    const std::optional<QDateTime> nameDate =
        MassImportMediaRepositoryImpl::parseDateFromFilename(path, now);
    const QFileInfo info(path);
    MassMediaEntity media;
    media.path = path;
    media.name = info.fileName();
    if (nameDate) {
        media.lastModifiedDate = *nameDate;
        return media;
    }
    // The file is asked for its time only when its name gives none.
    const QDateTime modified = info.lastModified();
    if (!modified.isValid()) {
        throw PlainException(QStringLiteral("no modification time"));
    }
    media.lastModifiedDate = modified.toLocalTime();
    return media;
}

} // namespace

QStringList MassImportMediaRepositoryImpl::filesOfFolder(const QString& folder)
{
    QStringList paths;
    // Without System, Qt leaves out pipes and broken links; without Hidden, it leaves out dot
    // files.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir()) {
            paths.append(entry.absoluteFilePath());
        }
    }
    // Qt's listing skips a name that is not valid in the file names' encoding: read the
    // folder's own bytes for those.
    const QByteArray encodedFolder = QFile::encodeName(QDir(folder).absolutePath());
    if (DIR* listing = ::opendir(encodedFolder.constData())) {
        while (const struct dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            // A name that survives decoding and encoding unchanged was already listed by Qt above,
            // so skipping it here keeps the result free of duplicates.
            if (name == "." || name == ".." || QFile::encodeName(QFile::decodeName(name)) == name) {
                continue;
            }
            struct stat info {};
            const QByteArray path = encodedFolder + '/' + name;
            // stat follows links, as isDir does above, so a link to a folder is skipped too. An
            // entry whose stat fails is kept.
            if (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
                continue;
            }
            paths.append(QFile::decodeName(path));
        }
        ::closedir(listing);
    }
    return paths;
}

// Knows the JPEG extensions only, in either case: "a.JPE" gives image/jpeg, while "a.png" gives
// none and is then refused by the reading.
std::optional<QString> MassImportMediaRepositoryImpl::mimeTypeFromName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot, or nothing after the last one: "photo." has no type, but ".jpg" counts as JPEG.
    if (dot < 0 || dot == name.size() - 1) {
        return std::nullopt;
    }
    const QString extension = name.mid(dot + 1).toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") ||
        extension == QLatin1String("jpe")) {
        return jpegType();
    }
    return std::nullopt;
}

std::optional<QDateTime> MassImportMediaRepositoryImpl::parseDateFromFilename(const QString& path,
                                                                              const QDateTime& now)
{
    const QString baseName = QFileInfo(path).fileName();
    const qint64 latestMs = now.toMSecsSinceEpoch() + kMsPerDay;
    QRegularExpressionMatchIterator runs = timeStampRun().globalMatch(baseName);
    while (runs.hasNext()) {
        const QString digits = runs.next().captured(0);
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        if (!ok) {
            continue;
        }
        // Both lengths end up in milliseconds: 1700000000 becomes 1700000000000, the same instant
        // as the 13-digit run 1700000000000. A run out of range, such as 0612345678 (1989), does
        // not end the search; the next run is tried.
        const qint64 ms = digits.size() == 13 ? value : value * kMsPerSecond;
        if (ms >= earliestPlausibleMs() && ms <= latestMs) {
            return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
        }
    }
    return std::nullopt;
}

MassImportMediaRepositoryImpl::MassImportMediaRepositoryImpl(FileWatch beforeEachFile)
    : m_beforeEachFile(std::move(beforeEachFile))
{}

QCoro::Task<MassImportFileReading>
MassImportMediaRepositoryImpl::getMediaListFromFiles(QStringList paths)
{
    // Taken once, so that every name in this reading is judged against the same upper limit.
    const QDateTime now = QDateTime::currentDateTime();
    // The worker gets its own share of the counter and its own copy of the watch. It uses no
    // member, so it does not depend on the repository staying alive.
    std::shared_ptr<std::atomic<quint64>> latest = m_latestReading;
    // Raised before the work is queued: the new reading waits behind the old one in the single
    // thread, and the old one must see the change to stop early.
    const quint64 reading = ++*latest;
    FileWatch beforeEachFile = m_beforeEachFile;
    // Empty when a later reading took over.
    QFuture<std::optional<MassImportFileReading>> future = QtConcurrent::run(
        &readingPool(),
        [paths = std::move(paths), now, latest, reading,
         beforeEachFile = std::move(beforeEachFile)]() -> std::optional<MassImportFileReading> {
            MassImportFileReading read;
            read.media.reserve(paths.size());
            for (const QString& path : paths) {
                if (beforeEachFile) {
                    beforeEachFile(path);
                }
                // Checked after the watch has run, so a reading started during that call is
                // noticed before this file is looked at.
                if (latest->load() != reading) {
                    return std::nullopt;
                }
                // Nothing is opened here: a pipe named .jpg is refused by what stat says of it.
                std::optional<QString> refusal = PictureFileReader::refusalBeforeReading(path);
                const std::optional<QString> type = mimeTypeFromName(QFileInfo(path).fileName());
                // The name is judged only if the file was not refused already, so the first reason
                // is the one logged.
                if (!refusal && (!type || type->toLower() != jpegType())) {
                    refusal = PictureFileReader::kUnsupportedType;
                }
                if (refusal) {
                    qDebug().noquote() << QStringLiteral("Fichier ignoré : ") + path +
                                              QStringLiteral(" (") + *refusal + QLatin1Char(')');
                    continue;
                }
                try {
                    read.media.append(readPicture(path, now));
                    // A picture without a stamp stays in the list; users of the stamps must expect
                    // a path to have no entry.
                    if (const std::optional<RegularFileStamp> stamp = regularFileStamp(path)) {
                        read.stamps.insert(path, *stamp);
                    }
                } catch (...) {
                    qDebug().noquote() << QStringLiteral("Erreur de lecture du fichier ") + path +
                                              QStringLiteral(": ") +
                                              describeException(std::current_exception());
                }
            }
            return read;
        });
    std::optional<MassImportFileReading> read = co_await std::move(future);
    // An empty optional means replaced, which differs from a finished reading that found no
    // picture: that one returns an empty list.
    if (!read) {
        throw MassImportReadingReplacedException();
    }
    co_return std::move(*read);
}

QCoro::Task<> MassImportMediaRepositoryImpl::deleteFile(QString path)
{
    QFile file(path);
    // A file that is already gone counts as done: the task ends without an exception.
    if (!file.exists()) {
        qDebug().noquote()
            << QStringLiteral(
                   "Tentative de suppression via repository d'un fichier local non trouvé : ") +
                   path;
        co_return;
    }
    if (!file.remove()) {
        // The same error text goes to the log and to the caller, who receives the exception when
        // awaiting the task.
        const PlainException failure(file.errorString());
        qDebug().noquote() << QStringLiteral("Erreur lors de la suppression du fichier local ") +
                                  path + QStringLiteral(" via repository: ") +
                                  QString::fromUtf8(failure.what());
        throw failure;
    }
}

} // namespace orvanta
