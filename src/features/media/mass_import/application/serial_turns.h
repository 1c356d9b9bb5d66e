#pragma once

#include <QTimer>

#include <coroutine>
#include <deque>

namespace orvanta {

// Lets coroutines take turns: `auto turn = co_await turns.next();` waits until every earlier
// holder has let go (its Turn destroyed). UI thread only.
class SerialTurns {
public:
    class Turn {
    public:
        explicit Turn(SerialTurns* owner)
            : m_owner(owner)
        {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn(Turn&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr))
        {}
        Turn& operator=(Turn&&) = delete;
        ~Turn()
        {
            if (m_owner) {
                m_owner->release();
            }
        }

    private:
        SerialTurns* m_owner;
    };

    struct Awaiter {
        SerialTurns* owner;
        bool await_ready() const noexcept
        {
            if (!owner->m_busy) {
                owner->m_busy = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> handle) { owner->m_waiters.push_back(handle); }
        Turn await_resume() { return Turn(owner); }
    };

    Awaiter next() { return Awaiter{this}; }
    bool isBusy() const { return m_busy; }

private:
    void release()
    {
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        // The next one keeps the turn; it resumes from the event loop, not inside the
        // releasing coroutine.
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        QTimer::singleShot(0, [next]() { next.resume(); });
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace orvanta
