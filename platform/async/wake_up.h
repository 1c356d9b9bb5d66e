#pragma once

#include <QObject>

#include <coroutine>
#include <utility>

namespace orvanta {

// An awaitable that resumes its coroutine at the first wake() and ignores later ones. Connect
// the signals that end the wait to wake() with context() as the receiver: the connections, and
// any queued call of theirs still pending, go with the WakeUp when the frame moves on.
//
// Unlike awaiting a signal through QCoro, which always resumes through a call queued on the
// sender, a direct connection resumes the coroutine inside the emission: the way to end a wait
// when no event loop will run again (an owner's destructor at the end of the program).
class WakeUp {
public:
    WakeUp() = default;
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    QObject* context() { return &m_context; }

    void wake()
    {
        const std::coroutine_handle<> waiting = std::exchange(m_waiting, {});
        if (waiting) {
            waiting.resume();
        }
    }

    auto operator co_await() noexcept
    {
        struct Awaiter {
            WakeUp* wakeUp = nullptr;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) noexcept
            {
                wakeUp->m_waiting = waiting;
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    QObject m_context;
    std::coroutine_handle<> m_waiting;
};

} // namespace orvanta
