/*
 * Keeps a set of camera files as a JSON array, using CameraFileModel as the stored form and
 * GatewayRepositoryImpl::toEntity to get back to entities. Nothing is held in memory between
 * calls: load() reads the whole file and save() rewrites it, so a caller must pass the full set
 * each time.
 */
#include "src/features/gateway/data/storage/filed_camera_files_store.h"

#include "src/features/gateway/data/models/gateway_models.h"
#include "src/features/gateway/data/repositories/gateway_repository_impl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvanta {

FiledCameraFilesStore::FiledCameraFilesStore(QString filePath)
    : m_filePath(std::move(filePath))
{}

QString FiledCameraFilesStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("filed_camera_files.json"));
}

QSet<CameraFileEntity> FiledCameraFilesStore::load() const
{
    QSet<CameraFileEntity> files;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return files;
    }
    // Text that does not parse, or whose root is not an array, gives an empty array here and so an
    // empty set.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    for (const QJsonValue& entry : document.array()) {
        try {
            // An entry that is not an object becomes an empty map, and the missing required keys
            // then make fromJson throw.
            files.insert(GatewayRepositoryImpl::toEntity(
                CameraFileModel::fromJson(entry.toVariant().toMap())));
        } catch (...) {
            // An entry that cannot be read is dropped; the others still count.
        }
    }
    return files;
}

bool FiledCameraFilesStore::save(const QSet<CameraFileEntity>& files) const
{
    if (files.isEmpty()) {
        // A file that is already absent counts as success, since nothing is kept either way.
        return !QFileInfo::exists(m_filePath) || QFile::remove(m_filePath);
    }
    QJsonArray entries;
    for (const CameraFileEntity& entity : files) {
        const CameraFileModel model{entity.fullPath, entity.size, entity.mimeType,
                                    entity.date.toMSecsSinceEpoch()};
        entries.append(QJsonValue::fromVariant(model.toJson()));
    }
    // QSaveFile creates no folders, so the path must exist before the open, for instance on a
    // first run.
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        return false;
    }
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write returns false and leaves the previous list in place.
    return file.commit();
}

} // namespace orvanta
