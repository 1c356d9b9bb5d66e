#pragma once

#include "src/features/access_gate/data/models/access_gate_cloud_outcome_dto.h"

#include <QString>
#include <QVariantMap>

namespace orvanta {

// The cloud's whole answer. "success" and "timestamp" are read but decide nothing.
struct AccessGateResolveCloudResponseDto {
    bool success = false;
    AccessGateCloudOutcomeDto outcome;
    QString timestamp;

    // "success" (boolean), "outcome" (object) and "timestamp" (text) must all be present with
    // these types; otherwise throws FormatException.
    static AccessGateResolveCloudResponseDto fromJson(const QVariantMap& json);
    QVariantMap toJson() const;

    bool operator==(const AccessGateResolveCloudResponseDto&) const = default;
};

} // namespace orvanta
