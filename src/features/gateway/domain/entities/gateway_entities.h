#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// What the camera gateway says about itself: the attached camera's name (none without a
// camera) and its own name.
struct GatewayInfoEntity {
    std::optional<QString> cameraName;
    QString gatewayName;

    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const GatewayInfoEntity&) const = default;
};

// A picture the camera left on the gateway; fullPath is its key for download and delete.
struct CameraFileEntity {
    QString fullPath;
    qint64 size = 0;
    std::optional<QString> mimeType;
    // Local date and time.
    QDateTime date;

    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const CameraFileEntity&) const = default;
};

// One of the gateway's own log files, whole.
struct LogFileEntity {
    QString fileName;
    QString content;
    QDateTime lastModified;

    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const LogFileEntity&) const = default;
};

size_t qHash(const GatewayInfoEntity& entity, size_t seed = 0);
size_t qHash(const CameraFileEntity& entity, size_t seed = 0);
size_t qHash(const LogFileEntity& entity, size_t seed = 0);

} // namespace orvanta
