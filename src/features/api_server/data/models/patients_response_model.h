#pragma once

#include "src/features/api_server/data/models/patient_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// Every patient of the user, in the server's order (answer of GET /api/users/{user}/patients).
struct PatientsResponseModel {
    QList<PatientModel> patients;

    static PatientsResponseModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const PatientsResponseModel&) const = default;
};

size_t qHash(const PatientsResponseModel& model, size_t seed = 0);

} // namespace orvanta
