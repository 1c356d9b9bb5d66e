#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"

namespace orvanta {

QCoro::Task<> initFeatureConnectivity()
{
    co_return;
}

} // namespace orvanta
