#pragma once

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <utility>

namespace orvanta {

// One coroutine waits (co_await wakeup.wait()) until someone calls notify(). A notify with
// nobody waiting is kept for the next wait; several notifies before the waiter runs wake it
// once. The waiter resumes in a later turn of the event loop, never inside notify(), so a
// notifier deep in another coroutine's resumption is never re-entered.
class AsyncWakeup {
public:
    AsyncWakeup() = default;
    AsyncWakeup(const AsyncWakeup&) = delete;
    AsyncWakeup& operator=(const AsyncWakeup&) = delete;

    void notify()
    {
        if (!m_waiter) {
            m_pending = true;
            return;
        }
        m_scheduled = std::exchange(m_waiter, {});
        QTimer::singleShot(0, &m_context, [this]() {
            if (const std::coroutine_handle<> waiter = std::exchange(m_scheduled, {})) {
                waiter.resume();
            }
        });
    }

    // Resumes the waiter now, inside the call, also one whose resumption notify() has already
    // queued: for an end that no later turn of the event loop may follow (an owner's
    // destructor at the end of the program).
    void notifyNow()
    {
        std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        if (!waiter) {
            waiter = std::exchange(m_scheduled, {});
        }
        if (!waiter) {
            m_pending = true;
            return;
        }
        waiter.resume();
    }

    // The receiver for connections that notify: they go with the wake-up.
    QObject* context() { return &m_context; }

    auto wait()
    {
        struct Awaiter {
            AsyncWakeup* wakeup;
            bool await_ready() const noexcept { return wakeup->m_pending; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept
            {
                wakeup->m_waiter = waiter;
            }
            void await_resume() const noexcept { wakeup->m_pending = false; }
        };
        return Awaiter{this};
    }

private:
    // Queued resumptions die with it; it lives as long as the waiting coroutine holds it.
    QObject m_context;
    std::coroutine_handle<> m_waiter;
    // A waiter whose resumption is queued.
    std::coroutine_handle<> m_scheduled;
    bool m_pending = false;
};

} // namespace orvanta
