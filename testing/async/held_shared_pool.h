#pragma once

#include <QSemaphore>

namespace orvanta::testing {

// Every worker of the shared thread pool kept busy until release() or the end of the holder:
// work handed to the pool meanwhile waits, so a test sees what the calling thread does alone.
class HeldSharedPool {
public:
    HeldSharedPool();
    ~HeldSharedPool();
    HeldSharedPool(const HeldSharedPool&) = delete;
    HeldSharedPool& operator=(const HeldSharedPool&) = delete;

    // Whether every worker was taken within a minute.
    bool isHeld() const { return m_held; }
    // Lets the workers go; what waited then runs.
    void release();

private:
    QSemaphore m_release;
    QSemaphore m_started;
    int m_threads = 0;
    bool m_held = false;
    bool m_released = false;
};

} // namespace orvanta::testing
