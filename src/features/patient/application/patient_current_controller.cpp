/*
 * Keeps the current patient in one notifier reached through the scope, so every controller
 * instance given the same scope works on the same value.
 */
#include "src/features/patient/application/patient_current_controller.h"

namespace orvanta {

const Provider<CurrentPatientState>& currentPatientProvider()
{
    // Built on the first call and shared from then on. The first function creates the notifier
    // empty; the second empties an existing one in place.
    static const Provider<CurrentPatientState> provider(
        QStringLiteral("currentPatient"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<CurrentPatientState>(std::nullopt); },
        [](CurrentPatientState& state) { state.setState(std::nullopt); });
    return provider;
}

void PatientCurrentController::setCurrentPatient(const PatientEntity& patient, AppScope& scope)
{
    scope.read(currentPatientProvider())->setState(patient);
}

std::optional<PatientEntity> PatientCurrentController::getCurrentPatient(AppScope& scope) const
{
    return scope.read(currentPatientProvider())->state();
}

void PatientCurrentController::resetCurrentPatient(AppScope& scope)
{
    scope.read(currentPatientProvider())->setState(std::nullopt);
}

} // namespace orvanta
