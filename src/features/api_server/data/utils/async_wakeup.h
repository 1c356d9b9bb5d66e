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
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        QTimer::singleShot(0, &m_context, [waiter]() { waiter.resume(); });
    }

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
    bool m_pending = false;
};

} // namespace orvanta
