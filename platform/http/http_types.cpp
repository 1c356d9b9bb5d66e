/*
 * Looks up answer headers by name, ignoring case, in a list that may repeat a name, and renders a
 * request's address as text.
 */
#include "platform/http/http_types.h"

namespace orvanta {

QString HttpResponse::header(const QString& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QStringList HttpResponse::headerValues(const QString& name) const
{
    QStringList values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            values.append(value);
        }
    }
    return values;
}

QString requestAddressText(const HttpRequestOptions& request)
{
    // Until uri is filled in, the path is returned as given, without queryParameters or
    // percent-encoding.
    if (request.uri.isValid() && !request.uri.isEmpty()) {
        return request.uri.toString(QUrl::FullyEncoded);
    }
    return request.path;
}

} // namespace orvanta
