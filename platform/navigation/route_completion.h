#pragma once

#include <QObject>
#include <QVariant>

namespace orvanta {

// Signals the end of one route to whoever awaits its push(). A route popped or replaced
// completes through the event loop; the routes of a navigator being destroyed are abandoned,
// which wakes their waiters at once.
class RouteCompletion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
    QVariant result;
Q_SIGNALS:
    void completed();
    void abandoned();
};

} // namespace orvanta
