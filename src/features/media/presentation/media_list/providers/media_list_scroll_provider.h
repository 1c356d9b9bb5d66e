#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QDateTime>

#include <optional>

namespace orvanta {

// The day a patient's picture list scrolls to once (then the list empties the slot), keyed by
// the whole patient value.
using MediaListScrollDateState = StateNotifier<std::optional<QDateTime>>;
const FamilyProvider<MediaListScrollDateState, PatientEntity>& mediaListScrollDateProvider();

} // namespace orvanta
