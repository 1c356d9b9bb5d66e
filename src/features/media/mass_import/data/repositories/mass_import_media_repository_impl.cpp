#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/utils/plain_exception.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

namespace orvanta {

namespace {

constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kMsPerDay = 24 * 60 * 60 * kMsPerSecond;

const QString& jpegType()
{
    static const QString kJpeg = QStringLiteral("image/jpeg");
    return kJpeg;
}

// Digits are 0 to 9 only; a run is taken whole or not at all.
const QRegularExpression& timeStampRun()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![0-9])(?:[0-9]{13}|[0-9]{10})(?![0-9])"));
    return pattern;
}

qint64 earliestPlausibleMs()
{
    static const qint64 kEarliest =
        QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return kEarliest;
}

MassMediaEntity readPicture(const QString& path, const QDateTime& now)
{
    const std::optional<QDateTime> nameDate =
        MassImportMediaRepositoryImpl::parseDateFromFilename(path, now);
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    if (!nameDate && !modified.isValid()) {
        throw PlainException(QStringLiteral("no modification time"));
    }
    MassMediaEntity media;
    media.path = path;
    media.name = info.fileName();
    media.lastModifiedDate = nameDate ? *nameDate : modified.toLocalTime();
    return media;
}

} // namespace

std::optional<QString> MassImportMediaRepositoryImpl::mimeTypeFromName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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
        const qint64 ms = digits.size() == 13 ? value : value * kMsPerSecond;
        if (ms >= earliestPlausibleMs() && ms <= latestMs) {
            return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
        }
    }
    return std::nullopt;
}

QCoro::Task<QList<MassMediaEntity>>
MassImportMediaRepositoryImpl::getMediaListFromFiles(QStringList paths)
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<MassMediaEntity> media;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        const std::optional<QString> type = mimeTypeFromName(QFileInfo(path).fileName());
        if (!type || type->toLower() != jpegType()) {
            continue;
        }
        try {
            media.append(readPicture(path, now));
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Erreur de lecture du fichier ") + path +
                                      QStringLiteral(": ") +
                                      describeException(std::current_exception());
        }
    }
    co_return media;
}

QCoro::Task<> MassImportMediaRepositoryImpl::deleteFile(QString path)
{
    QFile file(path);
    if (!file.exists()) {
        qDebug().noquote()
            << QStringLiteral(
                   "Tentative de suppression via repository d'un fichier local non trouvé : ") +
                   path;
        co_return;
    }
    if (!file.remove()) {
        const PlainException failure(file.errorString());
        qDebug().noquote() << QStringLiteral("Erreur lors de la suppression du fichier local ") +
                                  path + QStringLiteral(" via repository: ") +
                                  QString::fromUtf8(failure.what());
        throw failure;
    }
}

} // namespace orvanta
