/*
 * Reads the envelope around the outcome object and writes it back. Each of the three keys is
 * checked for its exact variant type before it is converted, and the nested object is handed to
 * AccessGateCloudOutcomeDto, whose own FormatException passes through unchanged.
 */
#include "src/features/access_gate/data/models/access_gate_resolve_cloud_response_dto.h"

#include "src/core/utils/require_json_map.h"

namespace orvanta {

namespace {

[[noreturn]] void failField(const QString& key, const QString& expected, const QVariant& value)
{
    throw FormatException(
        QStringLiteral("AccessGateResolveCloudResponseDto: \"%1\" must be %2 but got %3")
            .arg(key, expected, jsonTypeName(value))
            .toStdString());
}

} // namespace

AccessGateResolveCloudResponseDto
AccessGateResolveCloudResponseDto::fromJson(const QVariantMap& json)
{
    AccessGateResolveCloudResponseDto dto;

    const QVariant success = json.value(QStringLiteral("success"));
    // toBool() would also convert a number or a text, so the type is tested first: 1 or "true"
    // fails here, as does a missing key.
    if (success.typeId() != QMetaType::Bool) {
        failField(QStringLiteral("success"), QStringLiteral("a boolean"), success);
    }
    dto.success = success.toBool();

    const QVariant outcome = json.value(QStringLiteral("outcome"));
    // Without this test toMap() would turn a wrong type into an empty map, and the error would
    // blame "severity" instead of "outcome".
    if (outcome.typeId() != QMetaType::QVariantMap) {
        failField(QStringLiteral("outcome"), QStringLiteral("an object"), outcome);
    }
    dto.outcome = AccessGateCloudOutcomeDto::fromJson(outcome.toMap());

    const QVariant timestamp = json.value(QStringLiteral("timestamp"));
    if (timestamp.typeId() != QMetaType::QString) {
        failField(QStringLiteral("timestamp"), QStringLiteral("a text"), timestamp);
    }
    dto.timestamp = timestamp.toString();
    return dto;
}

QVariantMap AccessGateResolveCloudResponseDto::toJson() const
{
    QVariantMap json;
    json.insert(QStringLiteral("success"), success);
    json.insert(QStringLiteral("outcome"), outcome.toJson());
    json.insert(QStringLiteral("timestamp"), timestamp);
    return json;
}

} // namespace orvanta
