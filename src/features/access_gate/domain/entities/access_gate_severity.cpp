/*
 * Translates between the severity enum and its texts, which are the same in both directions, so a
 * name read back gives the same value.
 */
#include "src/features/access_gate/domain/entities/access_gate_severity.h"

namespace orvanta {

QString accessGateSeverityName(AccessGateSeverity severity)
{
    switch (severity) {
    case AccessGateSeverity::none:
        return QStringLiteral("none");
    case AccessGateSeverity::warn:
        return QStringLiteral("warn");
    case AccessGateSeverity::block:
        return QStringLiteral("block");
    case AccessGateSeverity::updateRequired:
        return QStringLiteral("updateRequired");
    }
    // Reached just by a value outside the enumerators, for instance from a cast.
    return QStringLiteral("none");
}

AccessGateSeverity accessGateSeverityFromText(const QString& text)
{
    // " block " still gives block, whereas "Block" falls through to none.
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("warn")) {
        return AccessGateSeverity::warn;
    }
    if (trimmed == QLatin1String("block")) {
        return AccessGateSeverity::block;
    }
    if (trimmed == QLatin1String("updateRequired")) {
        return AccessGateSeverity::updateRequired;
    }
    return AccessGateSeverity::none;
}

} // namespace orvanta
