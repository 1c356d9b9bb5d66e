#pragma once

#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QSet>
#include <QString>

namespace orvanta {

// The camera pictures the practice server has filed whose delete on the gateway has not
// succeeded yet, kept in a small JSON file so that after a restart they are only deleted, never
// uploaded again (perhaps to another patient).
class FiledCameraFilesStore {
public:
    explicit FiledCameraFilesStore(QString filePath);

    // "filed_camera_files.json" in the application's data folder.
    static QString defaultFilePath();

    const QString& filePath() const { return m_filePath; }
    // What was kept; nothing when the file is missing or unreadable.
    QSet<CameraFileEntity> load() const;
    // Replaces what is kept (an empty set removes the file); false when it cannot be written.
    bool save(const QSet<CameraFileEntity>& files) const;

private:
    QString m_filePath;
};

} // namespace orvanta
