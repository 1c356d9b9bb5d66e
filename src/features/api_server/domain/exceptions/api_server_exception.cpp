/*
 * Puts code, message and status into one text through describe, which serves both what() and
 * toString().
 */
#include "src/features/api_server/domain/exceptions/api_server_exception.h"

namespace orvanta {

// The base is initialised before the members, so describe reads code and message before they are
// moved from.
ApiServerException::ApiServerException(QString code, QString message, int statusCode)
    : std::runtime_error(describe(code, message, statusCode).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_statusCode(statusCode)
{}

QString ApiServerException::toString() const
{
    return describe(m_code, m_message, m_statusCode);
}

QString ApiServerException::describe(const QString& code, const QString& message, int statusCode)
{
    return QStringLiteral("ApiServerException(code: ") + code + QStringLiteral(", message: ") +
           message + QStringLiteral(", statusCode: ") + QString::number(statusCode) +
           QStringLiteral(")");
}

} // namespace orvanta
