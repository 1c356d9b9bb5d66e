/*
 * Turns the outcome object of a decoded JSON answer into a typed value and back. fromJson checks
 * the fields in a fixed order, and the first one of a wrong type ends the reading with a
 * FormatException that names it, so a caller gets a complete value or none. Numbers are taken in
 * several variant types and squeezed into an int; toJson writes that int, so a fraction or an
 * excess is gone after one round trip.
 */
#include "src/features/access_gate/data/models/access_gate_cloud_outcome_dto.h"

#include "src/core/utils/require_json_map.h"

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

[[noreturn]] void failField(const QString& key, const QString& expected, const QVariant& value)
{
    throw FormatException(QStringLiteral("AccessGateCloudOutcomeDto: \"%1\" must be %2 but got %3")
                              .arg(key, expected, jsonTypeName(value))
                              .toStdString());
}

QString requireText(const QVariantMap& json, const QString& key)
{
    const QVariant value = json.value(key);
    if (value.typeId() != QMetaType::QString) {
        failField(key, QStringLiteral("a text"), value);
    }
    return value.toString();
}

// Whole and fractional numbers may arrive as different variant types, so all of these pass. The
// check looks at the stored type and not at convertibility: the text "24" and the boolean true are
// refused.
bool isJsonNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

// The limits are tested before each cast, because converting a double outside the range of int is
// undefined behaviour. 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
int AccessGateCloudOutcomeDto::truncatedHours(const QVariant& number)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    switch (number.typeId()) {
    case QMetaType::Double: {
        const double value = number.toDouble();
        // NaN compares false with both limits and would otherwise reach the cast.
        if (std::isnan(value)) {
            return 0;
        }
        const double truncated = std::trunc(value);
        if (truncated <= static_cast<double>(kMin)) {
            return kMin;
        }
        if (truncated >= static_cast<double>(kMax)) {
            return kMax;
        }
        return static_cast<int>(truncated);
    }
    // Kept apart from the signed types: a value above the signed 64-bit range could turn negative
    // there and be clamped to the wrong end.
    case QMetaType::ULongLong: {
        const qulonglong value = number.toULongLong();
        return value >= static_cast<qulonglong>(kMax) ? kMax : static_cast<int>(value);
    }
    default: {
        const qlonglong value = number.toLongLong();
        if (value <= kMin) {
            return kMin;
        }
        if (value >= kMax) {
            return kMax;
        }
        return static_cast<int>(value);
    }
    }
}

AccessGateCloudOutcomeDto AccessGateCloudOutcomeDto::fromJson(const QVariantMap& json)
{
    AccessGateCloudOutcomeDto dto;
    dto.severity = requireText(json, QStringLiteral("severity"));
    dto.displayTitle = requireText(json, QStringLiteral("displayTitle"));
    dto.displayMessage = requireText(json, QStringLiteral("displayMessage"));

    const QVariant hours = json.value(QStringLiteral("warningSnoozeHours"));
    if (!isJsonNumber(hours)) {
        failField(QStringLiteral("warningSnoozeHours"), QStringLiteral("a number"), hours);
    }
    dto.warningSnoozeHours = truncatedHours(hours);

    const QVariant actionUrl = json.value(QStringLiteral("actionUrl"));
    // An absent key yields an invalid variant and a JSON null a null one; both leave the link
    // unset. An empty text is still a set link.
    if (actionUrl.typeId() == QMetaType::QString) {
        dto.actionUrl = actionUrl.toString();
    } else if (actionUrl.isValid() && !actionUrl.isNull()) {
        failField(QStringLiteral("actionUrl"), QStringLiteral("a text or null"), actionUrl);
    }
    return dto;
}

QVariantMap AccessGateCloudOutcomeDto::toJson() const
{
    QVariantMap json;
    json.insert(QStringLiteral("severity"), severity);
    json.insert(QStringLiteral("displayTitle"), displayTitle);
    json.insert(QStringLiteral("displayMessage"), displayMessage);
    json.insert(QStringLiteral("warningSnoozeHours"), warningSnoozeHours);
    // The key is written even without a link, as a null that fromJson reads back as unset.
    json.insert(QStringLiteral("actionUrl"),
                actionUrl ? QVariant(*actionUrl) : QVariant::fromValue(nullptr));
    return json;
}

} // namespace orvanta
