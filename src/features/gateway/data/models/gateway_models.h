#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// The answers of the camera gateway, read strictly: a required key that is missing or of
// another type fails the reading with a ModelTypeException.

// "gateway/info".
struct GatewayInfoModel {
    // Absent or null while no camera is attached.
    std::optional<QString> cameraName;
    QString gatewayName;

    static GatewayInfoModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const GatewayInfoModel&) const = default;
};

// One entry of "camera/files".
struct CameraFileModel {
    QString fullPath;
    // Any JSON number; a fraction is dropped.
    qint64 size = 0;
    std::optional<QString> mimeType;
    // Milliseconds since the epoch; any JSON number, a fraction is dropped.
    qint64 timestamp = 0;

    static CameraFileModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const CameraFileModel&) const = default;
};

// One entry of "logs", or the answer of "logs/latest".
struct LogFileModel {
    QString fileName;
    QString content;
    // From an ISO 8601 text; another text fails the reading.
    QDateTime lastModified;

    static LogFileModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const LogFileModel&) const = default;
};

size_t qHash(const GatewayInfoModel& model, size_t seed = 0);
size_t qHash(const CameraFileModel& model, size_t seed = 0);
size_t qHash(const LogFileModel& model, size_t seed = 0);

} // namespace orvanta
