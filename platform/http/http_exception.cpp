/*
 * Builds the text and state of a failed HTTP request. Both constructors end in the longer one, the
 * shorter passing a null wrapped exception, so what() and the stack trace are produced in one
 * place.
 */
#include "platform/http/http_exception.h"

#include "platform/async/stack_trace.h"

namespace orvanta {

namespace {
std::string describe(HttpExceptionKind kind, const QString& message, const QString& error)
{
    QString text = QStringLiteral("HttpException [") + HttpException::kindName(kind) +
                   QStringLiteral("]: ") + message;
    // Avoids saying the same thing twice: message "Upload failed" with error "socket closed" ends
    // in "Upload failed (socket closed)", while a message that already contains "socket closed"
    // stays as it is.
    if (!error.isEmpty() && !message.contains(error)) {
        text += QStringLiteral(" (") + error + QStringLiteral(")");
    }
    return text.toStdString();
}
} // namespace

HttpException::HttpException(HttpExceptionKind kind, HttpRequestOptions request,
                             std::optional<HttpResponse> response, QString message, QString error)
    : HttpException(kind, std::move(request), std::move(response), std::move(message),
                    std::move(error), nullptr)
{}

// The base class is initialised first, so describe() reads message and error before the members
// below move them away.
HttpException::HttpException(HttpExceptionKind kind, HttpRequestOptions request,
                             std::optional<HttpResponse> response, QString message, QString error,
                             std::exception_ptr wrapped)
    : std::runtime_error(describe(kind, message, error))
    , m_kind(kind)
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_message(std::move(message))
    , m_error(std::move(error))
    , m_stackTrace(currentStackTrace(2))
    , m_wrapped(std::move(wrapped))
{}

QString HttpException::kindName(HttpExceptionKind kind)
{
    switch (kind) {
    case HttpExceptionKind::ConnectionTimeout:
        return QStringLiteral("connection timeout");
    case HttpExceptionKind::SendTimeout:
        return QStringLiteral("send timeout");
    case HttpExceptionKind::ReceiveTimeout:
        return QStringLiteral("receive timeout");
    case HttpExceptionKind::BadCertificate:
        return QStringLiteral("bad certificate");
    case HttpExceptionKind::BadResponse:
        return QStringLiteral("bad response");
    case HttpExceptionKind::Cancelled:
        return QStringLiteral("cancelled");
    case HttpExceptionKind::ConnectionError:
        return QStringLiteral("connection error");
    // Shares the final return with values outside the enumeration; without a default label,
    // compilers can warn when a new kind is not handled here.
    case HttpExceptionKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace orvanta
