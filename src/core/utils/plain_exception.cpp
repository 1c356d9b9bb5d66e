/*
 * Gives the base class the prefixed text as UTF-8 for what(), while the bare message is kept apart
 * for message() and toString().
 */
#include "src/core/utils/plain_exception.h"

namespace orvanta {

namespace {
QString textForm(const QString& message)
{
    return QStringLiteral("Exception: ") + message;
}
} // namespace

PlainException::PlainException(const QString& message)
    : std::runtime_error(textForm(message).toStdString())
    , m_message(message)
{}

QString PlainException::toString() const
{
    return textForm(m_message);
}

} // namespace orvanta
