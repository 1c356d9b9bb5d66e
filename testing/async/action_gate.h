#pragma once

#include <QObject>
#include <QString>

namespace orvanta::testing {

// Holds a test's stand-in for an asynchronous action until the test opens it, then lets it
// succeed or fail. The stand-in awaits opened() and reads fail.
class ActionGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int calls = 0;
    bool waiting = false;
    bool fail = false;
    // What the last call was given, as the stand-in records it.
    QString lastFirstName;
    QString lastLastName;

    void open(bool failIt);

Q_SIGNALS:
    void opened();
};

} // namespace orvanta::testing
