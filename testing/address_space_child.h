#pragma once

#include <QtGlobal>

#include <functional>

namespace orvanta::testing {

// Runs `work` `copies` times at once, each on a thread of its own, in a child process (a fork of
// this one) whose address space may grow by at most `headroomBytes` over what it holds when it
// starts, beside its threads' stacks: what the work allocates past that fails as it would on a
// machine out of memory. Gives 0 when every run returned true, 1 when one returned false, and
// -1 when the child crashed, was killed, or had not ended after `timeoutMs` (then it is killed).
// In a sanitizer build, whose shadow memory takes terabytes of address space, the limit is not
// set.
int runUnderAddressSpaceLimit(qint64 headroomBytes, int copies, const std::function<bool()>& work,
                              int timeoutMs = 60000);

} // namespace orvanta::testing
