/*
 * Declares a log repository that keeps what code under test logs, so that a test can read the
 * entries back in order, by level or as bare messages. The two open calls are counted in members
 * of their own, apart from the entries.
 */
#pragma once

#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

namespace orvanta::testing {

// An in-memory ILogRepository for tests: keeps every entry in order, writes nothing.
class RecordingLogRepository : public ILogRepository {
public:
    enum class Level { Debug, Info, Warning, Error, Exception };

    struct Entry {
        Level level = Level::Info;
        QString message;
        std::exception_ptr error;
        QString stackTrace;
        // The error's text form (what()), empty without an error.
        QString errorText() const;
    };

    void logDebug(const QString& message) override;
    void logInfo(const QString& message) override;
    void logWarning(const QString& message, std::exception_ptr error = nullptr) override;
    void logError(const QString& message, std::exception_ptr error = nullptr,
                  const QString& stackTrace = {}) override;
    void logException(const QString& message, std::exception_ptr error,
                      const QString& stackTrace) override;

    QCoro::Task<> openLatestLogFile() override;
    QCoro::Task<> openLogsFolder() override;

    // The reference shows later entries too and is emptied by clear(); copy the list to keep a
    // snapshot.
    const QList<Entry>& entries() const { return m_entries; }
    QList<Entry> entries(Level level) const;
    QStringList messages() const;
    int count() const { return static_cast<int>(m_entries.size()); }
    // Only the entries go: both open-call counters keep their values, so a test that clears midway
    // must compare them with an earlier count.
    void clear() { m_entries.clear(); }
    int openLatestLogFileCalls() const { return m_openLatestCalls; }
    int openLogsFolderCalls() const { return m_openFolderCalls; }

private:
    QList<Entry> m_entries;
    int m_openLatestCalls = 0;
    int m_openFolderCalls = 0;
};

} // namespace orvanta::testing
