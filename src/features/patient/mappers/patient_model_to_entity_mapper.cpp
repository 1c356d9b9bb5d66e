/*
 * Turns a server patient record into the application's patient value, failing when its date cannot
 * be read.
 */
#include "src/features/patient/mappers/patient_model_to_entity_mapper.h"

#include "src/core/utils/iso_date_time.h"
#include "src/core/utils/require_json_map.h"

namespace orvanta {

PatientEntity PatientModelToEntityMapper::map(const PatientModel& model)
{
    const std::optional<QDateTime> date = parseIsoDateTime(model.lastModifiedDate);
    if (!date) {
        // The exception quotes the text received, so the log or the caller can tell which value
        // failed.
        throw FormatException(QStringLiteral("Invalid date format: \"%1\"")
                                  .arg(model.lastModifiedDate)
                                  .toStdString());
    }
    return PatientEntity{model.id, model.firstName, model.lastName, *date};
}

} // namespace orvanta
