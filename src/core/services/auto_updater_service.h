#pragma once

#include <QCoroTask>

namespace orvanta {

// Drives the update framework over its channel: feed address, scheduled and manual checks.
class AutoUpdaterService {
public:
    virtual ~AutoUpdaterService() = default;
    virtual QCoro::Task<> setup();
};

} // namespace orvanta
