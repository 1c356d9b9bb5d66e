#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// The failure of a practice server call whose answer has an HTTP status of 400 or more.
// `code` is the server's error code, or "HTTP_ERROR" when the body was not a JSON object, or
// "UNKNOWN_ERROR" when the error object could not be read.
class ApiServerException : public std::runtime_error {
public:
    ApiServerException(QString code, QString message, int statusCode);

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    int statusCode() const { return m_statusCode; }

    // "ApiServerException(code: C, message: M, statusCode: S)".
    QString toString() const;

    static QString describe(const QString& code, const QString& message, int statusCode);

private:
    QString m_code;
    QString m_message;
    int m_statusCode = 0;
};

} // namespace orvanta
