#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// A failure met pass after pass is worth two log lines, not one a pass: one when it starts (or
// turns into another failure) and one when it ends, with the number of passes it lasted.
class RepeatedFailure {
public:
    // One more failed pass, told apart from others by what; true when this failure starts now.
    bool failed(const QString& what = QString());
    // A pass that went well: the number of failed passes when it ends a failure, else nothing.
    std::optional<int> succeeded();

    bool isFailing() const { return m_failedPasses > 0; }
    int failedPasses() const { return m_failedPasses; }

    // " after N failed passes": the ending of the line that says a failure is over.
    static QString afterPassesText(int failedPasses);

private:
    QString m_what;
    int m_failedPasses = 0;
};

} // namespace orvanta
