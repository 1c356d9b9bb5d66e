#pragma once

#include "platform/state/app_scope.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QDateTime>

namespace orvanta {

// Re-dates a patient locally after one of its pictures changed on this workstation; nothing is
// asked of the server.
class PatientLocalUpdateService {
public:
    // Gives the list entry and the current patient with the patient's id the date, and changes
    // nothing else of them: names renamed since the caller took its copy stay renamed. Answers
    // the re-dated patient: the list entry, else the current patient, else the caller's copy
    // with the date.
    PatientEntity updateLastModifiedDate(const QDateTime& date, const PatientEntity& patient,
                                         AppScope& scope);
};

} // namespace orvanta
