/*
 * Turns each heartbeat status into a map, a line of text and a hash, reading only the record's own
 * fields. The text forms share one helper and differ just in their names and values. The hashes go
 * with the field-by-field equality declared for the same types: records that compare equal must
 * hash alike, so a field added to one has to be weighed for the other.
 */
#include "src/features/connectivity/domain/entities/heartbeat_statuses.h"

#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

namespace {

// Joins the parts as record(firstName: firstValue, timeName: time). The time keeps three digits of
// milliseconds, so 5 ms prints as ".005", but no zone, so the text alone does not fix an instant.
QString textForm(const char* record, const QString& firstName, const QString& firstValue,
                 const QString& timeName, const QDateTime& time)
{
    return QString::fromLatin1(record) + QLatin1Char('(') + firstName + QStringLiteral(": ") +
           firstValue + QStringLiteral(", ") + timeName + QStringLiteral(": ") +
           time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(')');
}

} // namespace

QVariantMap ApiServerHeartbeatStatus::toJson() const
{
    return {{QStringLiteral("serverIp"), serverIp},
            {QStringLiteral("lastHeartbeatTimestamp"),
             isoDateTimeWithMilliseconds(lastHeartbeatTimestamp)}};
}

QString ApiServerHeartbeatStatus::toString() const
{
    return textForm("ApiServerHeartbeatStatus", QStringLiteral("serverIp"), serverIp,
                    QStringLiteral("lastHeartbeatTimestamp"), lastHeartbeatTimestamp);
}

QVariantMap ApiServerWebSocketHeartbeatStatus::toJson() const
{
    // The time key here is "lastPongTimestamp", so a reader of these maps cannot count on one time
    // key for every status.
    return {{QStringLiteral("serverIp"), serverIp},
            {QStringLiteral("lastPongTimestamp"), isoDateTimeWithMilliseconds(lastPongTimestamp)}};
}

QString ApiServerWebSocketHeartbeatStatus::toString() const
{
    return textForm("ApiServerWebSocketHeartbeatStatus", QStringLiteral("serverIp"), serverIp,
                    QStringLiteral("lastPongTimestamp"), lastPongTimestamp);
}

QVariantMap AccessPointHeartbeatStatus::toJson() const
{
    return {{QStringLiteral("accessPointIp"), accessPointIp},
            {QStringLiteral("lastHeartbeatTimestamp"),
             isoDateTimeWithMilliseconds(lastHeartbeatTimestamp)}};
}

QString AccessPointHeartbeatStatus::toString() const
{
    return textForm("AccessPointHeartbeatStatus", QStringLiteral("accessPointIp"), accessPointIp,
                    QStringLiteral("lastHeartbeatTimestamp"), lastHeartbeatTimestamp);
}

QVariantMap GatewayHeartbeatStatus::toJson() const
{
    // The gateway's own toJson value is nested under one key, so its details do not mix with the
    // keys of the status.
    return {{QStringLiteral("gatewayInfo"), gatewayInfo.toJson()},
            {QStringLiteral("lastHeartbeatTimestamp"),
             isoDateTimeWithMilliseconds(lastHeartbeatTimestamp)}};
}

QString GatewayHeartbeatStatus::toString() const
{
    return textForm("GatewayHeartbeatStatus", QStringLiteral("gatewayInfo"), gatewayInfo.toString(),
                    QStringLiteral("lastHeartbeatTimestamp"), lastHeartbeatTimestamp);
}

// The time enters as milliseconds since the epoch, so two date-times that are equal as instants
// but given in different zones also hash alike.
size_t qHash(const ApiServerHeartbeatStatus& status, size_t seed)
{
    return qHashMulti(seed, status.serverIp, status.lastHeartbeatTimestamp.toMSecsSinceEpoch());
}

size_t qHash(const ApiServerWebSocketHeartbeatStatus& status, size_t seed)
{
    return qHashMulti(seed, status.serverIp, status.lastPongTimestamp.toMSecsSinceEpoch());
}

size_t qHash(const AccessPointHeartbeatStatus& status, size_t seed)
{
    return qHashMulti(seed, status.accessPointIp,
                      status.lastHeartbeatTimestamp.toMSecsSinceEpoch());
}

size_t qHash(const GatewayHeartbeatStatus& status, size_t seed)
{
    // The gateway is hashed by its own qHash without the seed; the seed comes in when that hash is
    // combined with the time.
    return qHashMulti(seed, qHash(status.gatewayInfo),
                      status.lastHeartbeatTimestamp.toMSecsSinceEpoch());
}

} // namespace orvanta
