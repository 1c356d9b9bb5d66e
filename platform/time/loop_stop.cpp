/*
 * Latches a one-way stop flag, set before its signal goes out.
 */
#include "platform/time/loop_stop.h"

namespace orvanta {

void LoopStop::stop()
{
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    Q_EMIT stopped();
}

} // namespace orvanta
