#pragma once

#include <QObject>
#include <QVariant>

namespace orvanta {

// Signals the end of one route to whoever awaits its push().
class RouteCompletion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
    QVariant result;
Q_SIGNALS:
    void completed();
};

} // namespace orvanta
