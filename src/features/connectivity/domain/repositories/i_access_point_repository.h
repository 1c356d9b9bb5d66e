#pragma once

#include <QCoroTask>
#include <QString>

namespace orvanta {

class IAccessPointRepository {
public:
    virtual ~IAccessPointRepository() = default;
    // Whether the address answers one echo request within the wait; never fails.
    virtual QCoro::Task<bool> isReachable(QString address) = 0;
};

} // namespace orvanta
