#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"

#include <QString>

namespace orvanta {

// The patient list's search text, exactly as typed; starts empty and outlives the search field
// (sign-out keeps it).
class PatientListFilterState : public StateNotifier<QString> {
public:
    PatientListFilterState()
        : StateNotifier<QString>(QString())
    {}
};

// The slot of the application-wide scope; lives for the whole process.
const Provider<PatientListFilterState>& patientListFilterStateProvider();

} // namespace orvanta
