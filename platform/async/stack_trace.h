#pragma once

#include <QString>

namespace orvanta {

// The calling thread's stack, one frame a line ("#0 ..."), demangled where possible.
QString currentStackTrace(int skipFrames = 1);

} // namespace orvanta
