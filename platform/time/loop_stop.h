#pragma once

#include <QObject>

namespace orvanta {

// Ends the sleeps of an owner's loops when the owner goes. The owner keeps one and stops it in
// its destructor; each loop holds a shared reference, gives it to every sleep, and checks
// isStopped() after each one before it touches its owner. A sleep given a stopped LoopStop
// completes at once, so no loop stays suspended (its frame never freed) once its owner is gone,
// even when no event loop runs any more, as at the end of the program.
class LoopStop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isStopped() const { return m_stopped; }
    // Wakes every sleep given this at once, before returning. Later calls do nothing.
    void stop();

Q_SIGNALS:
    void stopped();

private:
    bool m_stopped = false;
};

} // namespace orvanta
