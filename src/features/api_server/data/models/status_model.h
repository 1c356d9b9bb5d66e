/*
 * Declares the value type for the server's status text, with JSON conversion, memberwise
 * comparison and a hash that matches it.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// Answer of GET /api/status.
struct StatusModel {
    QString status;

    static StatusModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const StatusModel&) const = default;
};

size_t qHash(const StatusModel& model, size_t seed = 0);

} // namespace orvanta
