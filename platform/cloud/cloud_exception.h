#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// Base of the cloud back end's own failures.
class CloudException : public std::runtime_error {
public:
    explicit CloudException(const QString& message)
        : std::runtime_error(message.toStdString())
    {}
};

// The cloud project's options (API key, project id) or the host an operation needs are not
// configured: the operation failed at once and nothing was sent.
class CloudNotConfiguredException : public CloudException {
public:
    using CloudException::CloudException;
};

// A failed sign-in or token refresh: a short code ("wrong-password", "user-not-found", ...)
// and an English message. Never carries a password or a token.
class CloudAuthException : public CloudException {
public:
    CloudAuthException(QString code, QString message)
        : CloudException(QStringLiteral("[%1] %2").arg(code, message))
        , m_code(std::move(code))
        , m_message(std::move(message))
    {}

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }

    // The short code and message for an error message of the identity REST services, such as
    // "INVALID_PASSWORD" or "TOO_MANY_ATTEMPTS_TRY_LATER : Access ... disabled".
    static CloudAuthException fromRestError(const QString& restMessage);

private:
    QString m_code;
    QString m_message;
};

// An HTTPS function answered with a status of the 200 range other than 200, or without a body.
class CloudFunctionException : public CloudException {
public:
    CloudFunctionException(const QString& functionName, int statusCode, const QString& body)
        : CloudException(QStringLiteral("%1 returned status %2: %3")
                             .arg(functionName, QString::number(statusCode), body))
        , m_statusCode(statusCode)
        , m_body(body)
    {}

    int statusCode() const { return m_statusCode; }
    const QString& body() const { return m_body; }

private:
    int m_statusCode = 0;
    QString m_body;
};

} // namespace orvanta
