#pragma once

#include "outside_plugins/glyphwell/glyphwell_export.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace orvanta {

// The memory that the JPEG decodes of every reader thread may take together. A decode takes
// its share before libjpeg allocates anything and gives it back when it ends; a decode that
// finds too little left waits until others give theirs back, and one that needs more than the
// whole budget is refused at once. Waiting decodes are served in the order they came: a later
// one never passes an earlier one, even when it would fit, so that a large decode waits only for
// those before it.
class GLYPHWELL_EXPORT DecodeMemoryBudget {
public:
    // Holds part of a budget while it lives; empty when the part could never be held.
    class Share {
    public:
        Share() = default;
        ~Share();
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        bool isHeld() const { return m_budget != nullptr; }
        std::int64_t bytes() const { return m_bytes; }
        // Holds `bytes` instead. Growing never waits: the holder already holds part of the
        // budget, and waiting with it could wait for ever on decodes that wait for what it
        // holds; what it grows by may pass the budget for a while, and later takes wait until
        // the budget is back within its total.
        void resize(std::int64_t bytes);

    private:
        friend class DecodeMemoryBudget;
        Share(DecodeMemoryBudget* budget, std::int64_t bytes);
        void giveBack();

        DecodeMemoryBudget* m_budget = nullptr;
        std::int64_t m_bytes = 0;
    };

    explicit DecodeMemoryBudget(std::int64_t totalBytes);

    // The budget all the readers of this process share.
    static DecodeMemoryBudget& shared();

    // Waits, without spinning, until `bytes` are free and every take that came before has been
    // served; an empty share when they are more than the whole budget.
    Share take(std::int64_t bytes);

    std::int64_t totalBytes() const { return m_totalBytes; }
    std::int64_t heldBytes() const;
    // How many takes so far have had to wait for room.
    int waitCount() const;

private:
    // A take waiting for its turn and its room.
    struct Waiting {
        std::int64_t bytes = 0;
        bool served = false;
    };

    // Adds `bytes` (given back when negative) to what is held, serving the waiting takes that
    // now fit, in turn.
    void changeHeld(std::int64_t bytes);
    void serveWaiting();

    const std::int64_t m_totalBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_served;
    std::int64_t m_heldBytes = 0;
    std::deque<Waiting*> m_waiting;
    int m_waits = 0;
};

} // namespace orvanta
