/*
 * Writes a new date into the list entry and the current patient, two separate copies that may hold
 * the same id, and picks one of them as the answer.
 */
#include "src/features/patient/application/patient_local_update_service.h"

#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

namespace orvanta {

PatientEntity PatientLocalUpdateService::updateLastModifiedDate(const QDateTime& date,
                                                                const PatientEntity& patient,
                                                                AppScope& scope)
{
    std::optional<PatientEntity> redated;
    if (const auto list = scope.peek(patientListNotifierProvider())) {
        redated = list->updateLastModifiedDate(patient.id, date);
    }
    // Done even when the list already gave an answer, or the two copies would show different
    // dates.
    const auto current = scope.read(currentPatientProvider());
    if (current->state() && current->state()->id == patient.id) {
        const PatientEntity currentRedated = current->state()->withLastModifiedDate(date);
        current->setState(currentRedated);
        // The list's answer takes precedence, so the current patient fills in only when there was
        // none.
        if (!redated) {
            redated = currentRedated;
        }
    }
    return redated ? *redated : patient.withLastModifiedDate(date);
}

} // namespace orvanta
