#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// The stored capture area, in fractions of the window picture's width and height, from its
// top-left corner.
struct CaptureAreaEntity {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;

    bool operator==(const CaptureAreaEntity&) const = default;

    QVariantMap toJson() const;
    // Requires the four keys as numbers (integers are taken as doubles); throws
    // FormatException otherwise.
    static CaptureAreaEntity fromJson(const QVariantMap& json);
    QString toString() const;
    // {"x":…,"y":…,"w":…,"h":…}, keys in that order.
    QString toJsonText() const;
};

size_t qHash(const CaptureAreaEntity& area, size_t seed = 0);

} // namespace orvanta
