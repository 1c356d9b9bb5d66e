/*
 * Counts consecutive failed passes of one failure and reports only its start and its end; a count
 * of zero means that nothing is failing.
 */
#include "src/core/utils/repeated_failure.h"

namespace orvanta {

bool RepeatedFailure::failed(const QString& what)
{
    // A different text restarts the count: after A, A, B the answers are true, false, true, and
    // succeeded() then gives 1.
    const bool starts = m_failedPasses == 0 || what != m_what;
    m_failedPasses = starts ? 1 : m_failedPasses + 1;
    m_what = what;
    return starts;
}

std::optional<int> RepeatedFailure::succeeded()
{
    if (m_failedPasses == 0) {
        return std::nullopt;
    }
    const int passes = m_failedPasses;
    m_failedPasses = 0;
    m_what.clear();
    return passes;
}

QString RepeatedFailure::afterPassesText(int failedPasses)
{
    return QStringLiteral(" after ") + QString::number(failedPasses) +
           (failedPasses == 1 ? QStringLiteral(" failed pass") : QStringLiteral(" failed passes"));
}

} // namespace orvanta
