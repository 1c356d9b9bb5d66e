#pragma once

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace orvanta {

// Holds one immutable value; replacing it tells every listener. Listeners are keyed so a
// widget can stop listening when it goes away (StateSubscription does it for you).
template <typename T> class StateNotifier {
public:
    using Listener = std::function<void(const T&)>;

    explicit StateNotifier(T initial = T{})
        : m_state(std::move(initial))
    {}
    virtual ~StateNotifier() = default;

    const T& state() const { return m_state; }

    void setState(T value)
    {
        m_state = std::move(value);
        // Copy: a listener may remove itself or others while being told.
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners) {
            if (m_listeners.count(id)) {
                listener(m_state);
            }
        }
    }

    int addListener(Listener listener, bool fireImmediately = false)
    {
        const int id = ++m_nextId;
        m_listeners.emplace(id, std::move(listener));
        if (fireImmediately) {
            m_listeners.at(id)(m_state);
        }
        return id;
    }

    void removeListener(int id) { m_listeners.erase(id); }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

private:
    T m_state;
    int m_nextId = 0;
    std::map<int, Listener> m_listeners;
};

// Removes its listener when destroyed; keep one as a member of the widget that listens.
class StateSubscription {
public:
    StateSubscription() = default;
    // Works with any holder derived from StateNotifier<T>.
    template <typename Notifier, typename Listener>
    StateSubscription(std::shared_ptr<Notifier> notifier, Listener&& listener,
                      bool fireImmediately = false)
    {
        using State = std::decay_t<decltype(notifier->state())>;
        std::shared_ptr<StateNotifier<State>> base = notifier;
        const int id = base->addListener(
            typename StateNotifier<State>::Listener(std::forward<Listener>(listener)),
            fireImmediately);
        std::weak_ptr<StateNotifier<State>> weak = base;
        m_cancel = [weak, id]() {
            if (auto strong = weak.lock()) {
                strong->removeListener(id);
            }
        };
    }
    StateSubscription(const StateSubscription&) = delete;
    StateSubscription& operator=(const StateSubscription&) = delete;
    StateSubscription(StateSubscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {}))
    {}
    StateSubscription& operator=(StateSubscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    ~StateSubscription() { cancel(); }

    void cancel()
    {
        if (m_cancel) {
            m_cancel();
            m_cancel = {};
        }
    }

private:
    std::function<void()> m_cancel;
};

} // namespace orvanta
