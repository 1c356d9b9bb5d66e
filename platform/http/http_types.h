#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace orvanta {

using HttpHeaders = QList<QPair<QString, QString>>;
using HttpQuery = QList<QPair<QString, QString>>;

// How the answer's body is handed back. Auto decodes by content type: JSON (as QVariant maps,
// lists, qint64, double, bool, text, null) for "application/json" and "+json", text for "text/*",
// bytes otherwise.
enum class HttpResponseType { Auto, Json, Text, Bytes };

struct MultipartFile {
    QString field;
    QString fileName; // escaped when sent; a line break in it is refused
    QString contentType = QStringLiteral("application/octet-stream");
    QByteArray content;
    QString filePath; // read at send time when content is empty
};

struct FormData {
    HttpQuery fields;
    QList<MultipartFile> files;
};

// Cancels the requests that carry it, with a reason.
class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel(const QString& reason = {})
    {
        if (m_cancelled) {
            return;
        }
        m_cancelled = true;
        m_reason = reason;
        Q_EMIT cancelled(reason);
    }
    bool isCancelled() const { return m_cancelled; }
    QString reason() const { return m_reason; }
Q_SIGNALS:
    void cancelled(const QString& reason);

private:
    bool m_cancelled = false;
    QString m_reason;
};

struct HttpRequestOptions {
    QString method = QStringLiteral("GET");
    // Absolute address, or a path joined to the client's base address.
    QString path;
    HttpQuery queryParameters;
    HttpHeaders headers;
    // Body: a QVariantMap/QVariantList/QJsonValue is sent as JSON, QByteArray as bytes,
    // QString as text. Ignored when formData is set.
    QVariant data;
    std::optional<FormData> formData;
    HttpResponseType responseType = HttpResponseType::Auto;
    std::optional<int> receiveTimeoutMs;
    // The request's own overall deadline and answer size limit (see HttpClientOptions).
    std::optional<int> deadlineMs;
    std::optional<qint64> maxResponseBytes;
    // Values for interceptors; never sent. "skipErrorLog" = true keeps a failure out of the log.
    QVariantMap extra;
    std::shared_ptr<CancelToken> cancelToken;

    // Filled by the client before the request goes out.
    QUrl uri;
};

struct HttpResponse {
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    QVariant data;
    QByteArray rawBody;
    HttpRequestOptions request;

    // The first value of a header (names compared without case), empty when absent.
    QString header(const QString& name) const;
    // Every value of a header, in the order received.
    QStringList headerValues(const QString& name) const;
};

// The full address of a request as logs show it (base, path and query, percent-encoded).
QString requestAddressText(const HttpRequestOptions& request);

} // namespace orvanta
