#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// One picture as the server holds it.
struct MediaModel {
    // The file name under which the server stores the picture, extension included.
    QString id;
    QString mimeType;
    qint64 size = 0;
    // ISO 8601.
    QString mediaDate;

    static MediaModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const MediaModel&) const = default;
};

size_t qHash(const MediaModel& model, size_t seed = 0);

} // namespace orvanta
