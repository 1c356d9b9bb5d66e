#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// The failure of an address that is neither an IP address nor a host name.
class InvalidServerAddressException : public std::runtime_error {
public:
    static inline const QString kMessage = QStringLiteral(
        "L'adresse saisie n'est ni une adresse IP (IPv4 ou IPv6) ni un nom d'hôte valide.");

    explicit InvalidServerAddressException(const QString& address);

    const QString& address() const { return m_address; }

private:
    QString m_address;
};

// The strict check of a server address before anything is sent to it or stored: a dotted IPv4
// address (four numbers from 0 to 255, without leading zeros), an IPv6 address (bare or in
// brackets, without a zone), or a host name (letters, digits and hyphens in dot-separated labels
// of 1 to 63 characters, 253 at most, not ending with a numeric label). Nothing is trimmed:
// a blank anywhere fails. Answers the host as it goes into an address ("http://HOST:32768"),
// IPv6 in brackets.
class ServerAddressCheck {
public:
    static bool isValidIpv4(const QString& text);
    static bool isValidIpv6(const QString& text);
    static bool isValidHostName(const QString& text);
    static bool isValid(const QString& text);

    // The host to use for the address; throws InvalidServerAddressException when it fails.
    static QString hostForAddress(const QString& text);
};

} // namespace orvanta
