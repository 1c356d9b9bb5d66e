#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"

namespace orvanta {

QCoro::Task<> initFeaturePatient()
{
    co_return;
}

} // namespace orvanta
