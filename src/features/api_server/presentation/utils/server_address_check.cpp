/*
 * Decides whether a typed text can serve as the server's host and brings it into the form used in
 * an address. The checks for IPv4, IPv6 and host names are stateless and independent of each
 * other. hostForAddress combines them and throws for a text that passes none.
 */
#include "src/features/api_server/presentation/utils/server_address_check.h"

#include <QHostAddress>
#include <QStringList>

#include <algorithm>

namespace orvanta {

namespace {
// QChar::isDigit would also accept the digits of other scripts, so the range is compared directly.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isHexDigitOrColonOrDot(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F')) || c == QLatin1Char(':') ||
           c == QLatin1Char('.');
}
} // namespace

InvalidServerAddressException::InvalidServerAddressException(const QString& address)
    : std::runtime_error(kMessage.toStdString())
    , m_address(address)
{}

bool ServerAddressCheck::isValidIpv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        // An empty part comes from doubled dots, as in 10..1.1. The limit of three characters
        // keeps toInt below at 999 or less, so it cannot overflow.
        if (part.isEmpty() || part.size() > 3) {
            return false;
        }
        for (QChar c : part) {
            if (!isAsciiDigit(c)) {
                return false;
            }
        }
        // 010 is refused, while a single 0 passes.
        if (part.size() > 1 && part.front() == QLatin1Char('0')) {
            return false;
        }
        if (part.toInt() > 255) {
            return false;
        }
    }
    return true;
}

bool ServerAddressCheck::isValidIpv6(const QString& text)
{
    QString bare = text;
    // Brackets come off only as a pair; with just one, as in [::1, the bracket stays and fails the
    // character test.
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']'))) {
        bare = bare.mid(1, bare.size() - 2);
    }
    if (bare.isEmpty() || !bare.contains(QLatin1Char(':'))) {
        return false;
    }
    for (QChar c : bare) {
        if (!isHexDigitOrColonOrDot(c)) {
            return false; // blanks, zones ("%eth0"), brackets inside...
        }
    }
    QHostAddress address;
    return address.setAddress(bare) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool ServerAddressCheck::isValidHostName(const QString& text)
{
    QString name = text;
    // One final dot is allowed, as in server.local.; a second one would leave an empty label,
    // which fails below.
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    if (name.isEmpty() || name.size() > 253) {
        return false;
    }
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63) {
            return false;
        }
        if (label.front() == QLatin1Char('-') || label.back() == QLatin1Char('-')) {
            return false;
        }
        for (QChar c : label) {
            if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != QLatin1Char('-')) {
                return false;
            }
        }
    }
    // "300.1.1.1" or "10.1.1" are mistyped IPv4 addresses, not names.
    const QString& last = labels.back();
    // The loop has refused empty labels, so the last one has at least one character and all_of
    // cannot be true for lack of any.
    return !std::all_of(last.begin(), last.end(), [](QChar c) { return isAsciiDigit(c); });
}

bool ServerAddressCheck::isValid(const QString& text)
{
    return isValidIpv4(text) || isValidIpv6(text) || isValidHostName(text);
}

QString ServerAddressCheck::hostForAddress(const QString& text)
{
    if (isValidIpv4(text) || isValidHostName(text)) {
        return text;
    }
    // A bare ::1 becomes [::1], while a text already in brackets is returned unchanged.
    if (isValidIpv6(text)) {
        return text.startsWith(QLatin1Char('[')) ? text
                                                 : QLatin1Char('[') + text + QLatin1Char(']');
    }
    throw InvalidServerAddressException(text);
}

} // namespace orvanta
