#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta::testing {

// A patient value with a fixed date, for tests that only care about the names.
inline PatientEntity patientNamed(const QString& id, const QString& firstName,
                                  const QString& lastName)
{
    return PatientEntity{id, firstName, lastName, QDateTime(QDate(2024, 1, 2), QTime(9, 0))};
}

} // namespace orvanta::testing
