/*
 * Turns a request's data into the bytes and content type that go on the wire, and an answer's
 * bytes into a QVariant. encodeHttpBody chooses by what the request holds: a form goes through
 * encodeMultipart with a fresh random boundary, other data by its meta type, with JSON as the
 * default. decodeHttpBody chooses by the response type asked for and, for Auto, by the mime type
 * of the answer. No state is kept between calls. Encoding fails with an exception, while decoding
 * reports through ok and still returns text.
 */
#include "platform/http/http_body_codec.h"

#include "platform/http/http_exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace orvanta {

namespace {

// Expects the lower-case result of mimeOf. The suffix test also takes types such as
// "application/problem+json".
bool isJsonMime(const QString& mime)
{
    return mime == QLatin1String("application/json") || mime.endsWith(QLatin1String("+json"));
}

// "Application/JSON; charset=utf-8" becomes "application/json", the form the comparisons in this
// codec rely on.
QString mimeOf(const QString& contentType)
{
    return contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

QString charsetOf(const QString& contentType)
{
    const QStringList parts = contentType.split(QLatin1Char(';'));
    // Starts at 1 because part 0 is the mime type itself.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        if (part.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            // 8 is the length of "charset=". The value may be quoted: charset="utf-8" gives utf-8,
            // while a lone quote is too short to be stripped.
            QString value = part.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
                value.endsWith(QLatin1Char('"'))) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

QString decodeText(const QByteArray& raw, const QString& contentType)
{
    const QString charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        // A charset name that Qt does not know makes the decoder invalid; the text is then read as
        // UTF-8, as it is without a charset.
        if (decoder.isValid()) {
            return decoder.decode(raw);
        }
    }
    return QString::fromUtf8(raw);
}

// Parses any JSON value, scalars included (QJsonDocument alone reads only objects and arrays).
std::optional<QVariant> parseJson(const QByteArray& raw)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + raw + "]", &error);
    // The brackets make any single value an array of one: 42 is read as [42]. The size test
    // refuses what the brackets alone would let through, such as "1,2" with two elements or an
    // empty text with none.
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1) {
        return std::nullopt;
    }
    return document.array().at(0).toVariant();
}

// Names end up in the header lines of a part, where a line break would end the line early and
// start another header. The request is passed along just for the exception.
void checkName(const HttpRequestOptions& request, const QString& name, const char* what)
{
    if (!multipartCanCarry(name)) {
        throw HttpException(
            HttpExceptionKind::Unknown, request, std::nullopt,
            QStringLiteral("The multipart %1 \"%2\" holds a line break.")
                .arg(QLatin1String(what),
                     QString(name).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
    }
}

} // namespace

bool multipartCanCarry(const QString& name)
{
    return !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'));
}

QByteArray quoteMultipartParameter(const QString& value)
{
    QByteArray out = "\"";
    // Working on UTF-8 bytes is sound because the bytes of a multi-byte character are all above
    // 0x7F and cannot equal a quote or a backslash. The value a"b becomes "a\"b".
    for (const char c : value.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

QByteArray encodeJsonValue(const QVariant& value)
{
    QJsonValue json = QJsonValue::fromVariant(value);
    // A document has to be unpacked into its array or object; one that is not an array, an empty
    // one included, is written as an object.
    if (value.metaType().id() == QMetaType::QJsonDocument) {
        const QJsonDocument document = value.toJsonDocument();
        json = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    if (json.isObject()) {
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    }
    if (json.isArray()) {
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    }
    // QJsonDocument writes arrays and objects only, so a scalar is wrapped and the brackets are
    // cut off again: 42 is written as [42], and mid(1, 4 - 2) leaves 42.
    QJsonArray wrapper;
    wrapper.append(json);
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QByteArray encodeMultipart(const HttpRequestOptions& request, const FormData& form,
                           const QByteArray& boundary)
{
    QByteArray body;
    for (const auto& [name, value] : form.fields) {
        checkName(request, name, "field name");
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quoteMultipartParameter(name) + "\r\n";
        // The empty line ends the part's headers; what follows, up to the next boundary, is
        // content.
        body += "\r\n";
        body += value.toUtf8();
        body += "\r\n";
    }
    for (const MultipartFile& file : form.files) {
        checkName(request, file.field, "field name");
        checkName(request, file.fileName, "file name");
        // The content type is written unquoted into its own header line, so it must pass the same
        // test as the names.
        checkName(request, file.contentType, "content type");
        QByteArray content = file.content;
        // Content in memory wins over the path. A file is read whole, so the body holds all files
        // of the form at once.
        if (content.isEmpty() && !file.filePath.isEmpty()) {
            QFile source(file.filePath);
            if (!source.open(QIODevice::ReadOnly)) {
                throw HttpException(HttpExceptionKind::Unknown, request, std::nullopt,
                                    QStringLiteral("The file \"") + file.filePath +
                                        QStringLiteral("\" cannot be read."),
                                    source.errorString());
            }
            content = source.readAll();
        }
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quoteMultipartParameter(file.field) +
                "; filename=" + quoteMultipartParameter(file.fileName) + "\r\n";
        body += "Content-Type: " +
                (file.contentType.isEmpty() ? QByteArray("application/octet-stream")
                                            : file.contentType.toUtf8()) +
                "\r\n";
        body += "\r\n";
        body += content;
        body += "\r\n";
    }
    // The two trailing dashes mark the end of the form; a form without fields or files consists of
    // this line alone.
    body += "--" + boundary + "--\r\n";
    return body;
}

EncodedHttpBody encodeHttpBody(const HttpRequestOptions& request)
{
    EncodedHttpBody body;
    // A form takes precedence: when formData is set, data is not looked at. The boundary is built
    // from two random 64-bit numbers in hex and is not searched for in the content; its randomness
    // is what keeps the two apart.
    if (request.formData) {
        const QByteArray boundary =
            "--orvanta-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
            QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        body.present = true;
        body.bytes = encodeMultipart(request, *request.formData, boundary);
        body.contentType =
            QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary);
        return body;
    }
    const QVariant& data = request.data;
    // No data leaves present false, so run() in the HTTP client adds no content type.
    if (!data.isValid() || data.isNull()) {
        return body;
    }
    body.present = true;
    switch (data.metaType().id()) {
    case QMetaType::QByteArray:
        body.bytes = data.toByteArray();
        body.contentType = QStringLiteral("application/octet-stream");
        break;
    case QMetaType::QString:
        body.bytes = data.toString().toUtf8();
        body.contentType = QStringLiteral("text/plain; charset=utf-8");
        break;
    default:
        body.bytes = encodeJsonValue(data);
        body.contentType = QStringLiteral("application/json");
        break;
    }
    return body;
}

QVariant decodeHttpBody(const QByteArray& raw, const QString& contentType, HttpResponseType type,
                        bool* ok)
{
    if (ok) {
        *ok = true;
    }
    switch (type) {
    case HttpResponseType::Bytes:
        return raw;
    case HttpResponseType::Text:
        return decodeText(raw, contentType);
    case HttpResponseType::Json: {
        // A blank body is no error even when JSON was asked for: the value is invalid and ok stays
        // true.
        if (raw.trimmed().isEmpty()) {
            return {};
        }
        const auto parsed = parseJson(raw);
        if (!parsed) {
            if (ok) {
                *ok = false;
            }
            // The text is returned beside ok = false so that the caller can still attach it to its
            // error.
            return decodeText(raw, contentType);
        }
        return *parsed;
    }
    case HttpResponseType::Auto:
        break;
    }
    const QString mime = mimeOf(contentType);
    if (isJsonMime(mime)) {
        if (raw.trimmed().isEmpty()) {
            return {};
        }
        const auto parsed = parseJson(raw);
        // Under Auto a broken JSON body is handed on as text with ok left true.
        return parsed ? *parsed : QVariant(decodeText(raw, contentType));
    }
    if (mime.startsWith(QLatin1String("text/"))) {
        return decodeText(raw, contentType);
    }
    return raw;
}

} // namespace orvanta
