#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// The stored target application; only `id` is compared with the running applications.
struct TargetAppEntity {
    QString displayName;
    QString id;

    bool operator==(const TargetAppEntity&) const = default;

    QVariantMap toJson() const;
    // Requires "displayName" and "id" as texts; throws FormatException otherwise.
    static TargetAppEntity fromJson(const QVariantMap& json);
    QString toString() const;
};

size_t qHash(const TargetAppEntity& target, size_t seed = 0);

} // namespace orvanta
