#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace orvanta::testing {

// Counts the events of one type that reach an object, and hands each to a callback; the events
// go on to the object as before.
class EventWatch : public QObject {
public:
    EventWatch(QObject* watched, QEvent::Type type, std::function<void(QEvent*)> onEvent = {})
        : m_watched(watched)
        , m_type(type)
        , m_onEvent(std::move(onEvent))
    {
        watched->installEventFilter(this);
    }
    ~EventWatch() override
    {
        if (m_watched) {
            m_watched->removeEventFilter(this);
        }
    }

    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched && event->type() == m_type) {
            ++m_count;
            if (m_onEvent) {
                m_onEvent(event);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> m_watched;
    QEvent::Type m_type = QEvent::None;
    std::function<void(QEvent*)> m_onEvent;
    int m_count = 0;
};

// Waits until every call and event queued before it has run, and those they queued in turn,
// turns deep: a late effect of what came before shows by then.
inline bool waitForQueuedWork(int turns = 3, int timeoutMs = 5000)
{
    int done = 0;
    QObject context;
    std::function<void()> next;
    next = [&]() {
        ++done;
        if (done < turns) {
            QTimer::singleShot(0, &context, next);
        }
    };
    QTimer::singleShot(0, &context, next);
    return QTest::qWaitFor([&]() { return done >= turns; }, timeoutMs);
}

} // namespace orvanta::testing
