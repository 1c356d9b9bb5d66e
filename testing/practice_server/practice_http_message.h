#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace orvanta::testing {

using PracticeHeaders = QList<QPair<QByteArray, QByteArray>>;

// One HTTP/1.1 request as it came off the wire.
struct PracticeHttpRequest {
    QByteArray method;
    // The request target exactly as sent ("/api/users/a%40b/patients?deviceId=x").
    QByteArray target;
    QByteArray version;
    PracticeHeaders headers;
    QByteArray body;

    // The first value of a header (name compared without case), empty when absent.
    QByteArray header(const QByteArray& name) const;
    QByteArray rawPath() const;
    QByteArray rawQuery() const;
    bool wantsWebSocket() const;
    bool keepAlive() const;
};

// Reads HTTP/1.1 requests from a byte buffer (Content-Length bodies and chunked bodies).
class PracticeHttpRequestParser {
public:
    enum class Result { NeedMore, Complete, Bad };

    static constexpr int kMaxHeadBytes = 64 * 1024;
    static constexpr qint64 kMaxBodyBytes = 512LL * 1024 * 1024;

    // Looks at the start of the buffer. Complete: `request` holds the request and `consumed` how
    // many bytes it took. With headOnly, only the head is read (consumed is its length).
    static Result parse(const QByteArray& buffer, PracticeHttpRequest& request, qsizetype& consumed,
                        bool headOnly = false);
};

// The answer's first line reason for a status.
QByteArray practiceReasonPhrase(int statusCode);

// One part of a multipart/form-data body.
struct PracticeMultipartPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    PracticeHeaders headers;
    QByteArray content;
};

// Splits a multipart/form-data body; none when the body or the boundary is malformed.
std::optional<QList<PracticeMultipartPart>> parsePracticeMultipart(const QByteArray& contentType,
                                                                   const QByteArray& body);

} // namespace orvanta::testing
