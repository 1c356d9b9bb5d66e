#include "src/core/services/auto_updater_service.h"

namespace orvanta {

QCoro::Task<> AutoUpdaterService::setup()
{
    co_return;
}

} // namespace orvanta
