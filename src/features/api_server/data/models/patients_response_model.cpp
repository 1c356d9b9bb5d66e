/*
 * Converts the patient list between its JSON envelope, an object with one "patients" array, and a
 * typed list. Each element is handed to PatientModel for reading, writing and hashing, so the
 * format of a patient is defined there alone.
 */
#include "src/features/api_server/data/models/patients_response_model.h"

#include "src/features/api_server/data/models/json_field_reader.h"

#include <QVariantList>

namespace orvanta {

PatientsResponseModel PatientsResponseModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("PatientsResponseModel"));
    PatientsResponseModel model;
    const QList<QVariantMap> objects = reader.requireObjectList(QStringLiteral("patients"));
    model.patients.reserve(objects.size());
    for (const QVariantMap& object : objects) {
        model.patients.append(PatientModel::fromJson(object));
    }
    return model;
}

QVariantMap PatientsResponseModel::toJson() const
{
    QVariantList items;
    for (const PatientModel& item : patients) {
        items.append(item.toJson());
    }
    return QVariantMap{{QStringLiteral("patients"), items}};
}

QString PatientsResponseModel::toString() const
{
    return QStringLiteral("PatientsResponseModel(patients: ") + listToString(patients) +
           QStringLiteral(")");
}

size_t qHash(const PatientsResponseModel& model, size_t seed)
{
    // The length goes in first, then each patient's hash becomes the seed of the next. Order
    // therefore counts, as it does in operator==: {A, B} and {B, A} are different values.
    seed = qHashMulti(seed, QStringLiteral("PatientsResponseModel"), model.patients.size());
    for (const PatientModel& item : model.patients) {
        seed = qHashMulti(seed, item);
    }
    return seed;
}

} // namespace orvanta
