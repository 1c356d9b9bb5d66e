#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "src/features/patient/presentation/state/patient_list_sort_option.h"

namespace orvanta {

// The patient list's order; starts alphabetical and lives for the whole process.
class PatientListSortState : public StateNotifier<PatientListSortOption> {
public:
    PatientListSortState()
        : StateNotifier<PatientListSortOption>(PatientListSortOption::alphabetical)
    {}
};

// The slot of the application-wide scope; lives for the whole process.
const Provider<PatientListSortState>& patientListSortStateProvider();

} // namespace orvanta
