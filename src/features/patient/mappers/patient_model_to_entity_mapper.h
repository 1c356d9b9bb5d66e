#pragma once

#include "src/features/api_server/data/models/patient_model.h"
#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

// The server's patient record as the application's patient value. Id and names are copied as
// they are; the date is read strictly as ISO 8601 (a zone designator or offset gives a UTC
// instant, none gives local time). A date that does not read throws a FormatException; no date
// is ever made up.
class PatientModelToEntityMapper {
public:
    static PatientEntity map(const PatientModel& model);
};

} // namespace orvanta
