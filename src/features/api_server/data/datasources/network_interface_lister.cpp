/*
 * Walks the interfaces Qt reports and keeps, for each, the addresses that are neither null,
 * loopback nor link-local. Order is preserved, and an interface left with no address is dropped.
 */
#include "src/features/api_server/data/datasources/network_interface_lister.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace orvanta {

QList<NetworkInterfaceAddresses> SystemNetworkInterfaceLister::listInterfaces()
{
    QList<NetworkInterfaceAddresses> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces) {
        NetworkInterfaceAddresses entry;
        entry.name = networkInterface.name();
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry& addressEntry : entries) {
            const QHostAddress address = addressEntry.ip();
            if (address.isNull() || address.isLoopback() || address.isLinkLocal()) {
                continue;
            }
            QHostAddress plain = address;
            // toString() would append an IPv6 scope, so "fec0::1%eth0" is cleared to "fec0::1" on
            // a copy, leaving a bare address.
            plain.setScopeId(QString());
            entry.addresses.append(plain.toString());
        }
        if (!entry.addresses.isEmpty()) {
            result.append(entry);
        }
    }
    return result;
}

} // namespace orvanta
