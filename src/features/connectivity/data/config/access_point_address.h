#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The Wi-Fi access point of the camera set-up, from the configuration ("accessPoint"/"address").
class AccessPointAddress {
public:
    // The configured address when it is a dotted IPv4 literal ("192.168.50.1"); none when it is
    // unset or anything else (a host name, a short form, an option-like text).
    static std::optional<QString> configured();
    // True for a dotted IPv4 literal written in its plain form.
    static bool isIpv4Literal(const QString& address);
};

} // namespace orvanta
