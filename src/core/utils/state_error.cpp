/*
 * Prefixes the text given to the base class and keeps the bare message beside it.
 */
#include "src/core/utils/state_error.h"

namespace orvanta {

StateError::StateError(const QString& message)
    : std::runtime_error((QStringLiteral("Bad state: ") + message).toStdString())
    , m_message(message)
{}

} // namespace orvanta
