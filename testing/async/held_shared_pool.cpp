/*
 * Parks one blocking job on each pool worker: a job reports through one semaphore, then sleeps on
 * the other until release().
 */
#include "testing/async/held_shared_pool.h"

#include <QThreadPool>

namespace orvanta::testing {

namespace {
constexpr int kTakeWorkersMs = 60'000;
} // namespace

HeldSharedPool::HeldSharedPool()
    : m_threads(QThreadPool::globalInstance()->maxThreadCount())
{
    for (int i = 0; i < m_threads; ++i) {
        QThreadPool::globalInstance()->start([this]() {
            m_started.release();
            m_release.acquire();
        });
    }
    m_held = m_started.tryAcquire(m_threads, kTakeWorkersMs);
}

HeldSharedPool::~HeldSharedPool()
{
    // The jobs use this object's semaphores, so they must end before its members are destroyed.
    release();
    QThreadPool::globalInstance()->waitForDone();
}

void HeldSharedPool::release()
{
    if (!m_released) {
        m_released = true;
        m_release.release(m_threads);
    }
}

} // namespace orvanta::testing
