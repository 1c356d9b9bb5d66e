#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/access_gate/domain/entities/access_gate_outcome.h"

namespace orvanta {

// The application-wide access gate outcome; the initial outcome until a check answers.
class AccessGateNotifier : public StateNotifier<AccessGateOutcome> {
public:
    AccessGateNotifier()
        : StateNotifier<AccessGateOutcome>(AccessGateOutcome::initial())
    {}

    const AccessGateOutcome& outcome() const { return state(); }

    // Replaces the outcome; tells the listeners only when it differs from the one held.
    void setOutcome(AccessGateOutcome outcome)
    {
        if (outcome == state()) {
            return;
        }
        setState(std::move(outcome));
    }
};

} // namespace orvanta
