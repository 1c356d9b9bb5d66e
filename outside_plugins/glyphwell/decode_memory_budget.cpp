/*
 * Counts the bytes held by JPEG decodes against a fixed total and queues the takes that find no
 * room. take() either counts its bytes at once or leaves a pointer to a record on its own stack in
 * the queue. What a Share gives back goes through changeHeld(), which counts the bytes of the
 * front waiters for them and then wakes them.
 */
#include "outside_plugins/glyphwell/decode_memory_budget.h"

#include "outside_plugins/glyphwell/grey_jpeg_decode.h"

#include <utility>

namespace orvanta {

DecodeMemoryBudget::Share::Share(DecodeMemoryBudget* budget, std::int64_t bytes)
    : m_budget(budget)
    , m_bytes(bytes)
{}

DecodeMemoryBudget::Share::~Share()
{
    giveBack();
}

// The source is left without a budget, so its destructor gives nothing back and the bytes are
// returned once.
DecodeMemoryBudget::Share::Share(Share&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_bytes(std::exchange(other.m_bytes, 0))
{}

DecodeMemoryBudget::Share& DecodeMemoryBudget::Share::operator=(Share&& other) noexcept
{
    if (this != &other) {
        giveBack();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void DecodeMemoryBudget::Share::giveBack()
{
    if (m_budget != nullptr) {
        m_budget->changeHeld(-m_bytes);
        m_budget = nullptr;
        m_bytes = 0;
    }
}

void DecodeMemoryBudget::Share::resize(std::int64_t bytes)
{
    if (m_budget != nullptr && bytes >= 0) {
        m_budget->changeHeld(bytes - m_bytes);
        m_bytes = bytes;
    }
}

DecodeMemoryBudget::DecodeMemoryBudget(std::int64_t totalBytes)
    : m_totalBytes(totalBytes)
{}

DecodeMemoryBudget& DecodeMemoryBudget::shared()
{
    static DecodeMemoryBudget budget(kJpegDecodeBudgetBytes);
    return budget;
}

DecodeMemoryBudget::Share DecodeMemoryBudget::take(std::int64_t bytes)
{
    if (bytes < 0 || bytes > m_totalBytes) {
        return {};
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // With a total of 100, 70 held and a take of 50 waiting, a take of 20 would fit but still
    // queues.
    if (m_waiting.empty() && m_heldBytes + bytes <= m_totalBytes) {
        m_heldBytes += bytes;
        return Share(this, bytes);
    }
    ++m_waits;
    // Served, its bytes counted as held, by whoever gives back the room it needs.
    Waiting waiting{bytes, false};
    m_waiting.push_back(&waiting);
    m_served.wait(lock, [&waiting] { return waiting.served; });
    return Share(this, bytes);
}

std::int64_t DecodeMemoryBudget::heldBytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_heldBytes;
}

int DecodeMemoryBudget::waitCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_waits;
}

void DecodeMemoryBudget::changeHeld(std::int64_t bytes)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_heldBytes += bytes;
        if (bytes >= 0) {
            return;
        }
        serveWaiting();
    }
    // The waiters share one condition variable, so waking a single one could pick a thread not yet
    // served.
    m_served.notify_all();
}

void DecodeMemoryBudget::serveWaiting()
{
    // Counting the bytes here, under the lock, keeps a new take from claiming the room before the
    // served thread wakes.
    while (!m_waiting.empty() && m_heldBytes + m_waiting.front()->bytes <= m_totalBytes) {
        m_heldBytes += m_waiting.front()->bytes;
        m_waiting.front()->served = true;
        m_waiting.pop_front();
    }
}

} // namespace orvanta
