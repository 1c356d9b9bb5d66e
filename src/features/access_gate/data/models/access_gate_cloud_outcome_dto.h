#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// The outcome object of the cloud's answer.
struct AccessGateCloudOutcomeDto {
    QString severity;
    QString displayTitle;
    QString displayMessage;
    int warningSnoozeHours = 0;
    std::optional<QString> actionUrl;

    // "severity", "displayTitle" and "displayMessage" must be texts, "warningSnoozeHours" a
    // number (its fraction dropped, held within the range of int), "actionUrl" a text, null or
    // absent. Anything else throws FormatException.
    static AccessGateCloudOutcomeDto fromJson(const QVariantMap& json);
    QVariantMap toJson() const;

    // A JSON number truncated towards zero and clamped to the range of int (0 for NaN).
    static int truncatedHours(const QVariant& number);

    bool operator==(const AccessGateCloudOutcomeDto&) const = default;
};

} // namespace orvanta
