#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// One patient as the server holds it.
struct PatientModel {
    QString id;
    QString firstName;
    QString lastName;
    // ISO 8601.
    QString lastModifiedDate;

    static PatientModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const PatientModel&) const = default;
};

size_t qHash(const PatientModel& model, size_t seed = 0);

} // namespace orvanta
