/*
 * Converts one patient between the JSON map exchanged with the server and a typed value, and gives
 * that value a printable form and a hash. Reading goes through a JsonFieldReader labelled with the
 * model's name, and toJson writes the same four keys back, so a field added to one must be added
 * to the other.
 */
#include "src/features/api_server/data/models/patient_model.h"

#include "src/features/api_server/data/models/json_field_reader.h"

namespace orvanta {

PatientModel PatientModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("PatientModel"));
    PatientModel model;
    model.id = reader.requireString(QStringLiteral("id"));
    model.firstName = reader.requireString(QStringLiteral("firstName"));
    model.lastName = reader.requireString(QStringLiteral("lastName"));
    model.lastModifiedDate = reader.requireString(QStringLiteral("lastModifiedDate"));
    return model;
}

QVariantMap PatientModel::toJson() const
{
    return QVariantMap{{QStringLiteral("id"), id},
                       {QStringLiteral("firstName"), firstName},
                       {QStringLiteral("lastName"), lastName},
                       {QStringLiteral("lastModifiedDate"), lastModifiedDate}};
}

QString PatientModel::toString() const
{
    return QStringLiteral("PatientModel(id: ") + id + QStringLiteral(", firstName: ") + firstName +
           QStringLiteral(", lastName: ") + lastName + QStringLiteral(", lastModifiedDate: ") +
           lastModifiedDate + QStringLiteral(")");
}

// Covers the same four fields that operator== compares, so equal patients hash equally. The type
// name is mixed in to set it apart from other models holding the same texts.
size_t qHash(const PatientModel& model, size_t seed)
{
    return qHashMulti(seed, QStringLiteral("PatientModel"), model.id, model.firstName,
                      model.lastName, model.lastModifiedDate);
}

} // namespace orvanta
