/*
 * Renders a failed request as plain text, in the order request line, request headers, request
 * data, status, response headers, response data. Bodies pass through httpDataText(), which picks a
 * form by the type stored in the QVariant: strings as they are, bytes by their content type, the
 * rest as compact JSON; form data has a listing of its own. A section without content gets no
 * heading, so an empty string from these helpers means that there is nothing to show.
 */
#include "src/core/interceptors/http_error_block.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>
#include <QStringList>

namespace orvanta {

namespace {

const QString kIndent = QStringLiteral("  ");

// The first match wins. A missing header gives an empty string, which isTextualType() does not
// count as text.
QString headerValue(const HttpHeaders& headers, const QString& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool isTextualType(const QString& contentType)
{
    // Parameters are cut off before the comparison: "Application/JSON; charset=utf-8" is compared
    // as "application/json".
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime.startsWith(QLatin1String("text/")) || mime == QLatin1String("application/json") ||
           mime.endsWith(QLatin1String("+json")) || mime == QLatin1String("application/xml") ||
           mime.endsWith(QLatin1String("+xml")) ||
           mime == QLatin1String("application/x-www-form-urlencoded");
}

QString sizeText(qint64 bytes)
{
    return QString::number(bytes) +
           (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

QString bytesText(const QByteArray& bytes, const QString& contentType)
{
    if (isTextualType(contentType)) {
        // Stateless makes a character cut off at the end of the bytes count as an error; otherwise
        // the decoder would hold it back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion to QString runs the decoding, so hasError() has its answer only after
        // this line.
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            return text;
        }
    }
    // Reached for types that are not text and for text that is not valid UTF-8: 2048 bytes of
    // image/png become "<image/png, 2048 bytes>".
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    return QStringLiteral("<") + (type.isEmpty() ? QStringLiteral("binary data") : type) +
           QStringLiteral(", ") + sizeText(bytes.size()) + QStringLiteral(">");
}

QString jsonText(const QJsonValue& value)
{
    if (value.isObject()) {
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    if (value.isArray()) {
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    }
    // A QJsonDocument holds only an object or an array at its top, so any other value is wrapped
    // in an array and the brackets are cut off again: 5 becomes "[5]" and then "5". A string keeps
    // its JSON quotes and escapes.
    QJsonArray wrapper;
    wrapper.append(value);
    const QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    return text.mid(1, text.size() - 2);
}

QString formDataText(const FormData& form)
{
    QStringList lines;
    lines.append(QStringLiteral("FormData"));
    for (const auto& [name, value] : form.fields) {
        lines.append(kIndent + name + QStringLiteral(": ") + value);
    }
    for (const MultipartFile& file : form.files) {
        QString size;
        // Content in memory gives its size even when a path is set too, and with neither the size
        // reads "0 bytes". A file known only by its path is named, not opened.
        if (!file.content.isEmpty() || file.filePath.isEmpty()) {
            size = sizeText(file.content.size());
        } else {
            size = QStringLiteral("from ") + file.filePath;
        }
        lines.append(kIndent + file.field + QStringLiteral(": file \"") + file.fileName +
                     QStringLiteral("\" <") + file.contentType + QStringLiteral(", ") + size +
                     QStringLiteral(">"));
    }
    return lines.join(QLatin1Char('\n'));
}

// Splits at line feeds and drops a carriage return before each, so a CR LF body leaves no stray
// characters in the block. Text that ends with a line feed gives one more line, which holds just
// the indent.
void appendIndented(QString& block, const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString cleaned = line;
        if (cleaned.endsWith(QLatin1Char('\r'))) {
            cleaned.chop(1);
        }
        block += kIndent + cleaned + QLatin1Char('\n');
    }
}

QString requestHeaderText(const QString& name, const QString& value)
{
    // Header names ignore case in HTTP, so "authorization" has to be masked as well.
    if (name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0) {
        return maskedAuthorization(value);
    }
    return value;
}

} // namespace

QString maskedAuthorization(const QString& value)
{
    const QString trimmed = value.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    // After the trimming a blank cannot stand at 0. In "Bearer abc" it is at 6, which leaves
    // "Bearer"; without a blank the whole value may be the credential, so none of it is shown.
    if (blank > 0) {
        return trimmed.left(blank) + QStringLiteral(" ***");
    }
    return QStringLiteral("***");
}

QString httpDataText(const QVariant& data, const QString& contentType)
{
    if (!data.isValid() || data.isNull()) {
        return {};
    }
    switch (data.metaType().id()) {
    case QMetaType::QString:
        return data.toString();
    case QMetaType::QByteArray: {
        const QByteArray bytes = data.toByteArray();
        // An empty array stops here, because bytesText() could describe it as 0 bytes and so bring
        // out a "Data:" heading for a body that is not there.
        return bytes.isEmpty() ? QString() : bytesText(bytes, contentType);
    }
    case QMetaType::QJsonDocument: {
        const QJsonDocument document = data.toJsonDocument();
        // A document that is not an array is read as an object, so an empty one comes out as "{}".
        return jsonText(document.isArray() ? QJsonValue(document.array())
                                           : QJsonValue(document.object()));
    }
    default:
        break;
    }
    return jsonText(QJsonValue::fromVariant(data));
}

QString buildHttpErrorBlock(const HttpException& error)
{
    const HttpRequestOptions& request = error.request();
    QString block = QStringLiteral("--- HTTP ERROR ---\n");
    block += QStringLiteral("REQUEST > ") + request.method + QLatin1Char(' ') +
             requestAddressText(request) + QLatin1Char('\n');
    if (!request.headers.isEmpty()) {
        block += QStringLiteral("Headers:\n");
        for (const auto& [name, value] : request.headers) {
            block += kIndent + name + QStringLiteral(": ") + requestHeaderText(name, value) +
                     QLatin1Char('\n');
        }
    }
    // Form data wins over the data field when both are set.
    const QString requestData =
        request.formData ? formDataText(*request.formData)
                         : httpDataText(request.data, headerValue(request.headers,
                                                                  QStringLiteral("Content-Type")));
    if (!requestData.isEmpty()) {
        block += QStringLiteral("Data:\n");
        appendIndented(block, requestData);
    }
    if (const auto& response = error.response()) {
        block += QStringLiteral("RESPONSE > status ") +
                 (response->statusCode > 0 ? QString::number(response->statusCode)
                                           : QStringLiteral("null")) +
                 QLatin1Char('\n');
        if (!response->headers.isEmpty()) {
            // One line per header name, with every value it came with.
            QStringList names;
            // values[i] belongs to names[i]: the two lists grow together and keep the order in
            // which the names first came. "Set-Cookie: a" and "set-cookie: b" end up as
            // "set-cookie: [a, b]".
            QList<QStringList> values;
            for (const auto& [name, value] : response->headers) {
                const QString key = name.toLower();
                const qsizetype at = names.indexOf(key);
                if (at < 0) {
                    names.append(key);
                    values.append(QStringList{value});
                } else {
                    values[at].append(value);
                }
            }
            block += QStringLiteral("Headers:\n");
            for (qsizetype i = 0; i < names.size(); ++i) {
                block += kIndent + names.at(i) + QStringLiteral(": [") +
                         values.at(i).join(QStringLiteral(", ")) + QStringLiteral("]\n");
            }
        }
        const QString responseData =
            httpDataText(response->data, response->header(QStringLiteral("Content-Type")));
        if (!responseData.isEmpty()) {
            block += QStringLiteral("Data:\n");
            appendIndented(block, responseData);
        }
    }
    block += QStringLiteral("--- END ERROR ---\n");
    return block;
}

} // namespace orvanta
