/*
 * Keeps a single point in time under one fixed key of the preference store. Reading is immediate,
 * while writing and clearing are tasks.
 */
#include "src/features/access_gate/data/storage/access_gate_warning_snooze_store.h"

#include "platform/storage/preference_store.h"

namespace orvanta {

AccessGateWarningSnoozeStore::AccessGateWarningSnoozeStore(
    std::shared_ptr<PreferenceStore> preferences)
    : m_preferences(std::move(preferences))
{}

std::optional<QDateTime> AccessGateWarningSnoozeStore::readSnoozeUntil() const
{
    const std::optional<qint64> untilMs = m_preferences->getInt(QString::fromLatin1(kKey));
    if (!untilMs) {
        return std::nullopt;
    }
    // An end that has already passed is returned as well; comparing it with the current time is
    // left to the caller.
    return QDateTime::fromMSecsSinceEpoch(*untilMs);
}

QCoro::Task<> AccessGateWarningSnoozeStore::writeSnoozeUntil(QDateTime until)
{
    // A copy keeps the store alive while the write is pending.
    const std::shared_ptr<PreferenceStore> preferences = m_preferences;
    co_await preferences->setInt(QString::fromLatin1(kKey), until.toMSecsSinceEpoch());
}

QCoro::Task<> AccessGateWarningSnoozeStore::clear()
{
    // As in writeSnoozeUntil, the task then no longer needs this object once it waits.
    const std::shared_ptr<PreferenceStore> preferences = m_preferences;
    co_await preferences->remove(QString::fromLatin1(kKey));
}

} // namespace orvanta
