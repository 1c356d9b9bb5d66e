#pragma once

#include <QString>

namespace orvanta {

// The practice server's encoding of an id in a path segment or a query value: letters, digits
// and - _ . ! ~ * ' ( ) stay; every other byte of the UTF-8 text is percent-encoded (the at
// sign of an e-mail address included). The REST paths and the WebSocket address share it, so
// both name the same user.
QString encodeUriComponent(const QString& text);

} // namespace orvanta
