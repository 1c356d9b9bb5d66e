#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <optional>

namespace orvanta {

// The patient whose page is open on this workstation, or none. Lives for the whole process;
// a sign-out empties it so nothing of one user reaches the next.
using CurrentPatientState = StateNotifier<std::optional<PatientEntity>>;
const Provider<CurrentPatientState>& currentPatientProvider();

// Reads and writes the current patient of a scope.
class PatientCurrentController {
public:
    void setCurrentPatient(const PatientEntity& patient, AppScope& scope);
    std::optional<PatientEntity> getCurrentPatient(AppScope& scope) const;
    void resetCurrentPatient(AppScope& scope);
};

} // namespace orvanta
