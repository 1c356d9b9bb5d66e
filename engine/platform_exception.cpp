/*
 * Builds the exceptions that a failed channel call throws and their what() text.
 */
#include "engine/platform_exception.h"

namespace orvanta {

namespace {
std::string describe(const QString& code, const std::optional<QString>& message,
                     const QVariant& details)
{
    // Code "io" with neither message nor details reads "PlatformException(io, null, null)".
    QString text = QStringLiteral("PlatformException(%1, %2, %3)")
                       .arg(code, message.value_or(QStringLiteral("null")),
                            details.isNull() ? QStringLiteral("null") : details.toString());
    return text.toStdString();
}
} // namespace

PlatformException::PlatformException(QString code, std::optional<QString> message, QVariant details)
    : std::runtime_error(describe(code, message, details))
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{}

MissingPluginException::MissingPluginException(const QString& message)
    : std::runtime_error(QStringLiteral("MissingPluginException(%1)").arg(message).toStdString())
{}

} // namespace orvanta
