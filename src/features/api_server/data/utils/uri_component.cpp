/*
 * Turns text into percent-encoded ASCII, so reading it back as Latin-1 loses nothing.
 */
#include "src/features/api_server/data/utils/uri_component.h"

#include <QUrl>

namespace orvanta {

QString encodeUriComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

} // namespace orvanta
