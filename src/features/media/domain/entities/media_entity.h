#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// One picture of a patient as the application holds it. A value: changes make new ones.
struct MediaEntity {
    // The file name under which the server stores the picture; unique within its patient.
    QString id;
    // The id without its extension.
    QString name;
    // The server's date, or the moment of mapping when the server's date did not read.
    QDateTime lastModifiedDate;
    QString mimeType;
    qint64 size = 0;

    QVariantMap toJson() const;
    QString toString() const;

    // All five fields; dates are equal when they denote the same instant and are both UTC or
    // both not.
    bool operator==(const MediaEntity& other) const;
};

size_t qHash(const MediaEntity& media, size_t seed = 0);

} // namespace orvanta
