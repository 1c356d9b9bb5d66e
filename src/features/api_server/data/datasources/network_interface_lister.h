#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvanta {

// One network interface of this machine with its address texts, in the platform's order.
struct NetworkInterfaceAddresses {
    QString name;
    QStringList addresses;

    bool operator==(const NetworkInterfaceAddresses&) const = default;
};

// Lists this machine's network interfaces and addresses, loopback and link-local addresses left
// out.
class INetworkInterfaceLister {
public:
    virtual ~INetworkInterfaceLister() = default;
    virtual QList<NetworkInterfaceAddresses> listInterfaces() = 0;
};

// The lister on QNetworkInterface.
class SystemNetworkInterfaceLister : public INetworkInterfaceLister {
public:
    QList<NetworkInterfaceAddresses> listInterfaces() override;
};

} // namespace orvanta
