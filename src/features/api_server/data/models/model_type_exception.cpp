/*
 * Keeps the message twice: as UTF-8 for what() and as QString for message().
 */
#include "src/features/api_server/data/models/model_type_exception.h"

namespace orvanta {

ModelTypeException::ModelTypeException(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

} // namespace orvanta
