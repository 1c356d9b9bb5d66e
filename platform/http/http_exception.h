#pragma once

#include "platform/http/http_types.h"

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace orvanta {

enum class HttpExceptionKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,
    Cancelled,
    ConnectionError,
    Unknown,
};

// A failed HTTP request: its kind, the request, the answer when there is one, the underlying
// error's text and the stack where the client gave up.
class HttpException : public std::runtime_error {
public:
    HttpException(HttpExceptionKind kind, HttpRequestOptions request,
                  std::optional<HttpResponse> response = std::nullopt, QString message = {},
                  QString error = {});
    // Same, wrapping the failure that caused it (a failure inside an interceptor, for example).
    HttpException(HttpExceptionKind kind, HttpRequestOptions request,
                  std::optional<HttpResponse> response, QString message, QString error,
                  std::exception_ptr wrapped);

    HttpExceptionKind kind() const { return m_kind; }
    const HttpRequestOptions& request() const { return m_request; }
    const std::optional<HttpResponse>& response() const { return m_response; }
    const QString& message() const { return m_message; }
    const QString& error() const { return m_error; }
    const QString& stackTrace() const { return m_stackTrace; }
    // The failure this one wraps, or null.
    std::exception_ptr wrapped() const { return m_wrapped; }

    // "connection timeout", "send timeout", "receive timeout", "bad certificate",
    // "bad response", "cancelled", "connection error", "unknown".
    static QString kindName(HttpExceptionKind kind);
    // Whether the client gave the answer up because it outgrew the size the request accepts.
    bool isAnswerTooLarge() const { return m_answerTooLarge; }
    void markAnswerTooLarge() { m_answerTooLarge = true; }
    bool isTimeout() const
    {
        return m_kind == HttpExceptionKind::ConnectionTimeout ||
               m_kind == HttpExceptionKind::SendTimeout ||
               m_kind == HttpExceptionKind::ReceiveTimeout;
    }

private:
    HttpExceptionKind m_kind;
    HttpRequestOptions m_request;
    std::optional<HttpResponse> m_response;
    QString m_message;
    QString m_error;
    QString m_stackTrace;
    std::exception_ptr m_wrapped;
    bool m_answerTooLarge = false;
};

} // namespace orvanta
