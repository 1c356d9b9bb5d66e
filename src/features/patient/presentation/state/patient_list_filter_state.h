#pragma once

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

} // namespace orvanta
