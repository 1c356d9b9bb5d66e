/*
 * Reads the access point address from the configuration and lets it through only in plain dotted
 * IPv4 form, so callers get either such a literal or nothing.
 */
#include "src/features/connectivity/data/config/access_point_address.h"

#include "platform/storage/app_config.h"

#include <QHostAddress>

namespace orvanta {

std::optional<QString> AccessPointAddress::configured()
{
    // Trimmed first because isIpv4Literal compares the text exactly: a single space around a good
    // address would make it fail.
    const QString address = AppConfig::current()
                                .string(QStringLiteral("accessPoint"), QStringLiteral("address"))
                                .trimmed();
    if (!isIpv4Literal(address)) {
        return std::nullopt;
    }
    return address;
}

bool AccessPointAddress::isIpv4Literal(const QString& address)
{
    QHostAddress parsed;
    if (address.isEmpty() || !parsed.setAddress(address) ||
        parsed.protocol() != QAbstractSocket::IPv4Protocol) {
        return false;
    }
    // QHostAddress also reads "127.1" and "0x7f.0.0.1"; only the plain dotted form is taken.
    return parsed.toString() == address;
}

} // namespace orvanta
