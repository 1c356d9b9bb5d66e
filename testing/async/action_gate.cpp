/*
 * Stores the outcome before signalling, so a waiter woken directly reads it.
 */
#include "testing/async/action_gate.h"

namespace orvanta::testing {

void ActionGate::open(bool failIt)
{
    fail = failIt;
    Q_EMIT opened();
}

} // namespace orvanta::testing
