#pragma once

#include "platform/http/http_types.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace orvanta {

// A request body as it goes on the wire.
struct EncodedHttpBody {
    bool present = false;
    QByteArray bytes;
    QString contentType;
};

// The body of a request: form data as multipart/form-data, QString as UTF-8 text, QByteArray as
// bytes, anything else (maps, lists, QJsonValue, numbers, booleans) as JSON. Throws an
// HttpException (unknown kind) for a form whose names hold a line break or a file that cannot
// be read.
EncodedHttpBody encodeHttpBody(const HttpRequestOptions& request);

// The multipart/form-data body of a form with the given boundary.
QByteArray encodeMultipart(const HttpRequestOptions& request, const FormData& form,
                           const QByteArray& boundary);

// Whether a name (field, file name, content type) can go into a multipart form: a line break
// cannot.
bool multipartCanCarry(const QString& name);

// Quotes a multipart parameter value: backslashes and quotes escaped.
QByteArray quoteMultipartParameter(const QString& value);

// The answer's body as its type asks. ok turns false only for JSON that cannot be read when JSON
// was asked for explicitly; Auto falls back to text.
QVariant decodeHttpBody(const QByteArray& raw, const QString& contentType, HttpResponseType type,
                        bool* ok);

// JSON text of a value (compact), scalars included.
QByteArray encodeJsonValue(const QVariant& value);

} // namespace orvanta
