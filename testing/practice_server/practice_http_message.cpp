/*
 * Turns raw bytes into HTTP requests and splits multipart/form-data bodies into parts. The request
 * parser keeps no state between calls: on NeedMore the caller adds bytes and passes the whole
 * buffer again, and after Complete `consumed` tells how many bytes to drop. It finds the end of
 * the head first, then reads the request line and headers, then takes the body by chunked coding
 * or by Content-Length. The multipart splitter expects a whole body, so a missing piece there is
 * an error, not a reason to wait.
 */
#include "testing/practice_server/practice_http_message.h"

#include <QHash>

namespace orvanta::testing {

namespace {

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray headerIn(const PracticeHeaders& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return {};
}

// Expects the head without its final blank line. `request` is filled as parsing goes, so after a
// false return it may hold part of a request.
bool parseHead(const QByteArray& head, PracticeHttpRequest& request)
{
    // Splitting at '\n' alone leaves a '\r' on the lines, which is why the request line is trimmed
    // and the header lines are chopped.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty()) {
        return false;
    }
    const QByteArray requestLine = lines.first().trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly three pieces are required, so a double space is refused: "GET  / HTTP/1.1" splits
    // into four, the second one empty.
    if (parts.size() != 3 || parts.at(0).isEmpty() || parts.at(1).isEmpty() ||
        !parts.at(2).startsWith("HTTP/")) {
        return false;
    }
    request.method = parts.at(0);
    request.target = parts.at(1);
    request.version = parts.at(2);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // 0 means an empty name and -1 no colon at all. Either one makes the whole request bad,
        // whereas the multipart code skips such lines.
        if (colon <= 0) {
            return false;
        }
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

// Decodes a chunked body starting at `from`; NeedMore until the last chunk has arrived.
PracticeHttpRequestParser::Result readChunked(const QByteArray& buffer, qsizetype from,
                                              QByteArray& body, qsizetype& end)
{
    // With `from` 0 and "5\r\nhello\r\n0\r\n\r\n", the size line ends at 1, the data starts at 3
    // and the next size line at 10. That one is the zero chunk, the empty line follows at 13, and
    // `end` becomes 15.
    qsizetype position = from;
    body.clear();
    while (true) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", position);
        if (lineEnd < 0) {
            return PracticeHttpRequestParser::Result::NeedMore;
        }
        // Whatever follows a semicolon is a chunk extension and is dropped. The size is
        // hexadecimal: "1A;x=y" gives 26.
        const QByteArray sizeText = buffer.mid(position, lineEnd - position).split(';').first();
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || size > PracticeHttpRequestParser::kMaxBodyBytes) {
            return PracticeHttpRequestParser::Result::Bad;
        }
        position = lineEnd + 2;
        if (size == 0) {
            // Trailers end with an empty line.
            const qsizetype trailerEnd = buffer.indexOf("\r\n", position);
            if (trailerEnd < 0) {
                return PracticeHttpRequestParser::Result::NeedMore;
            }
            if (trailerEnd == position) {
                end = position + 2;
                return PracticeHttpRequestParser::Result::Complete;
            }
            // Trailer fields are present, so the body ends at the first blank line after them.
            // They are skipped, not added to the headers.
            const qsizetype allEnd = buffer.indexOf("\r\n\r\n", position);
            if (allEnd < 0) {
                return PracticeHttpRequestParser::Result::NeedMore;
            }
            end = allEnd + 4;
            return PracticeHttpRequestParser::Result::Complete;
        }
        // The 2 covers the line end after the data, so a chunk is taken once that has arrived too.
        // On NeedMore the chunks gathered so far are decoded again at the next call.
        if (buffer.size() < position + size + 2) {
            return PracticeHttpRequestParser::Result::NeedMore;
        }
        body += buffer.mid(position, size);
        position += size + 2;
    }
}

QString unquoteParameter(const QByteArray& value)
{
    QByteArray text = value.trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) {
        QByteArray out;
        for (qsizetype i = 1; i + 1 < text.size(); ++i) {
            // The backslash is dropped and the character after it kept: "a\"b" in quotes becomes
            // a"b. The bound keeps the closing quote from being read as an escaped character.
            if (text.at(i) == '\\' && i + 2 < text.size()) {
                ++i;
            }
            out += text.at(i);
        }
        return QString::fromUtf8(out);
    }
    return QString::fromUtf8(text);
}

// Parameters of a header value such as `form-data; name="file"; filename="a.jpg"`, split at
// semicolons outside quotes.
QHash<QByteArray, QByteArray> headerParameters(const QByteArray& value)
{
    QHash<QByteArray, QByteArray> parameters;
    QList<QByteArray> pieces;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // An escaped pair is copied whole, so an escaped quote does not flip `quoted`. The
        // backslash stays for unquoteParameter to remove.
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        }
        if (c == ';' && !quoted) {
            pieces.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    pieces.append(current);
    // Piece 0 is the value itself, such as form-data. Names are stored in lower case for lookup,
    // values keep their quotes, and a repeated name keeps its last value.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype equals = pieces.at(i).indexOf('=');
        if (equals <= 0) {
            continue;
        }
        parameters.insert(pieces.at(i).left(equals).trimmed().toLower(),
                          pieces.at(i).mid(equals + 1).trimmed());
    }
    return parameters;
}

} // namespace

QByteArray PracticeHttpRequest::header(const QByteArray& name) const
{
    return headerIn(headers, name);
}

QByteArray PracticeHttpRequest::rawPath() const
{
    const qsizetype question = target.indexOf('?');
    return question < 0 ? target : target.left(question);
}

QByteArray PracticeHttpRequest::rawQuery() const
{
    const qsizetype question = target.indexOf('?');
    return question < 0 ? QByteArray() : target.mid(question + 1);
}

bool PracticeHttpRequest::wantsWebSocket() const
{
    return header("Upgrade").toLower().contains("websocket");
}

// The default depends on the version: HTTP/1.0 closes unless the header asks to keep the
// connection, later versions keep it unless the header says close.
bool PracticeHttpRequest::keepAlive() const
{
    const QByteArray connection = header("Connection").toLower();
    if (version == "HTTP/1.0") {
        return connection.contains("keep-alive");
    }
    return !connection.contains("close");
}

PracticeHttpRequestParser::Result PracticeHttpRequestParser::parse(const QByteArray& buffer,
                                                                   PracticeHttpRequest& request,
                                                                   qsizetype& consumed,
                                                                   bool headOnly)
{
    // Blank lines before a request are allowed.
    qsizetype start = 0;
    while (start + 1 < buffer.size() && buffer.at(start) == '\r' && buffer.at(start + 1) == '\n') {
        start += 2;
    }
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n", start);
    if (headEnd < 0) {
        // Without a blank line the head could grow for ever, so 65536 bytes still give NeedMore
        // and one more gives Bad.
        return buffer.size() - start > kMaxHeadBytes ? Result::Bad : Result::NeedMore;
    }
    if (!parseHead(buffer.mid(start, headEnd - start), request)) {
        return Result::Bad;
    }
    const qsizetype bodyStart = headEnd + 4;
    // `consumed` counts from the start of the buffer, skipped blank lines included. For "GET /
    // HTTP/1.1\r\n\r\n" headEnd is 14 and `consumed` 18. The body bytes stay in the buffer for the
    // caller, and request.body is not touched.
    if (headOnly) {
        consumed = bodyStart;
        return Result::Complete;
    }
    // Chunked coding is tested first, so a Content-Length sent along with it is ignored.
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        qsizetype end = 0;
        const Result result = readChunked(buffer, bodyStart, request.body, end);
        if (result == Result::Complete) {
            consumed = end;
        }
        return result;
    }
    const QByteArray lengthText = request.header("Content-Length");
    qint64 length = 0;
    if (!lengthText.isEmpty()) {
        bool ok = false;
        length = lengthText.toLongLong(&ok);
        if (!ok || length < 0 || length > kMaxBodyBytes) {
            return Result::Bad;
        }
    }
    // An absent Content-Length counts as 0, so such a request is complete as soon as its head is.
    if (buffer.size() - bodyStart < length) {
        return Result::NeedMore;
    }
    request.body = buffer.mid(bodyStart, length);
    consumed = bodyStart + length;
    return Result::Complete;
}

QByteArray practiceReasonPhrase(int statusCode)
{
    switch (statusCode) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

std::optional<QList<PracticeMultipartPart>> parsePracticeMultipart(const QByteArray& contentType,
                                                                   const QByteArray& body)
{
    if (!contentType.toLower().trimmed().startsWith("multipart/form-data")) {
        return std::nullopt;
    }
    const QHash<QByteArray, QByteArray> parameters = headerParameters(contentType);
    const QByteArray boundary = unquoteParameter(parameters.value("boundary")).toUtf8();
    if (boundary.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundary;
    // Text before the first delimiter is skipped.
    qsizetype position = body.indexOf(delimiter);
    if (position < 0) {
        return std::nullopt;
    }
    QList<PracticeMultipartPart> parts;
    while (true) {
        position += delimiter.size();
        // Here `position` is just past a delimiter. Two dashes close the body and anything after
        // them is ignored; a line end opens another part; anything else is malformed.
        if (body.mid(position, 2) == "--") {
            return parts;
        }
        if (body.mid(position, 2) != "\r\n") {
            return std::nullopt;
        }
        position += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", position);
        if (headEnd < 0) {
            return std::nullopt;
        }
        PracticeMultipartPart part;
        const QList<QByteArray> lines = body.mid(position, headEnd - position).split('\n');
        for (QByteArray line : lines) {
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const QByteArray disposition = headerIn(part.headers, "Content-Disposition");
        if (!disposition.toLower().startsWith("form-data")) {
            return std::nullopt;
        }
        const QHash<QByteArray, QByteArray> dispositionParameters = headerParameters(disposition);
        part.name = unquoteParameter(dispositionParameters.value("name"));
        // fileName stays unset when the parameter is absent, which tells a plain form field from a
        // file sent with an empty name.
        if (dispositionParameters.contains("filename")) {
            part.fileName = unquoteParameter(dispositionParameters.value("filename"));
        }
        part.contentType = headerIn(part.headers, "Content-Type");
        const qsizetype contentStart = headEnd + 4;
        // The line end before a delimiter belongs to the delimiter, so it is searched for as one
        // and left out of the content. Line ends inside a file are kept.
        const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
        if (next < 0) {
            return std::nullopt;
        }
        part.content = body.mid(contentStart, next - contentStart);
        parts.append(part);
        // Steps over that line end onto the dashes, because the top of the loop adds the
        // delimiter's length. With delimiter "--x" and `next` at 40, `position` is 42 here and 45
        // after the addition.
        position = next + 2;
    }
}

} // namespace orvanta::testing
