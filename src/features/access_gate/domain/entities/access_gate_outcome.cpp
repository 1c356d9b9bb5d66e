/*
 * Renders an outcome as one line of text; a missing link prints as null, just like a link whose
 * text is "null".
 */
#include "src/features/access_gate/domain/entities/access_gate_outcome.h"

namespace orvanta {

QString AccessGateOutcome::toString() const
{
    return QStringLiteral("AccessGateOutcome(severity: %1, title: %2, message: %3, actionUrl: %4, "
                          "snoozeHours: %5)")
        .arg(accessGateSeverityName(severity), title, message,
             actionUrl ? *actionUrl : QStringLiteral("null"), QString::number(snoozeHours));
}

} // namespace orvanta
