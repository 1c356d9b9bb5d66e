#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvanta {

class LoopStop;

class IAccessPointRepository {
public:
    virtual ~IAccessPointRepository() = default;
    // Whether the address answers one echo request within the wait; never fails.
    // A stopped `stop` ends the wait at once, with false.
    virtual QCoro::Task<bool> isReachable(QString address,
                                          std::shared_ptr<LoopStop> stop = nullptr) = 0;
};

} // namespace orvanta
