#pragma once

#include <QString>

namespace orvanta {

// How far the cloud lets this client be used.
enum class AccessGateSeverity {
    none,
    warn,
    block,
    updateRequired,
};

// "none", "warn", "block", "updateRequired".
QString accessGateSeverityName(AccessGateSeverity severity);

// The cloud's severity text, trimmed; case counts and any unknown text gives none.
AccessGateSeverity accessGateSeverityFromText(const QString& text);

} // namespace orvanta
