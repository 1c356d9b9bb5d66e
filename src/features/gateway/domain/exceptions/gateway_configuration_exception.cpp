/*
 * Builds the exception from one constant, so what() and message() carry the same text and cannot
 * differ.
 */
#include "src/features/gateway/domain/exceptions/gateway_configuration_exception.h"

namespace orvanta {

namespace {
const char* const kMessage = "No camera gateway address configured";
}

GatewayConfigurationException::GatewayConfigurationException()
    : std::runtime_error(kMessage)
    , m_message(QString::fromLatin1(kMessage))
{}

} // namespace orvanta
