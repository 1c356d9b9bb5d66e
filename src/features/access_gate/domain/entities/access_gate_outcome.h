#pragma once

#include "src/features/access_gate/domain/entities/access_gate_severity.h"

#include <QString>

#include <optional>

namespace orvanta {

// The cloud's decision about this client: what to show and for how long a warning may be put
// off. Immutable; equal when all five fields are.
struct AccessGateOutcome {
    static constexpr int kDefaultSnoozeHours = 24;

    AccessGateSeverity severity = AccessGateSeverity::none;
    QString title;
    QString message;
    std::optional<QString> actionUrl;
    int snoozeHours = kDefaultSnoozeHours;

    // Severity none, no texts, no link, 24 snooze hours.
    static AccessGateOutcome initial() { return AccessGateOutcome{}; }

    // The link without surrounding blanks; empty when there is none.
    QString trimmedActionUrl() const { return actionUrl ? actionUrl->trimmed() : QString(); }

    QString toString() const;

    bool operator==(const AccessGateOutcome&) const = default;
};

} // namespace orvanta
