#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>

namespace orvanta {

class PreferenceStore;

// Until when the access gate warning is put off, kept in the preference store as milliseconds
// since 1970-01-01 UTC so that it survives restarts.
class AccessGateWarningSnoozeStore {
public:
    static constexpr const char* kKey = "access_gate_warning_snooze_until_ms";

    explicit AccessGateWarningSnoozeStore(std::shared_ptr<PreferenceStore> preferences);

    // The stored end as a local time; none when nothing is stored.
    std::optional<QDateTime> readSnoozeUntil() const;
    QCoro::Task<> writeSnoozeUntil(QDateTime until);
    QCoro::Task<> clear();

private:
    std::shared_ptr<PreferenceStore> m_preferences;
};

} // namespace orvanta
