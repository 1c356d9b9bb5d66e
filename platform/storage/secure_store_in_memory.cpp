/*
 * Keeps entries in a map and checks the failure text before touching it, so a failing operation
 * changes nothing. The exception is thrown inside the coroutine and therefore reaches the caller
 * when the task is awaited.
 */
#include "platform/storage/secure_store_in_memory.h"

namespace orvanta {

void InMemorySecureStore::throwIfFailing() const
{
    if (!m_failure.isEmpty()) {
        throw SecureStoreException(m_failure.toStdString());
    }
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    throwIfFailing();
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd()) {
        co_return std::nullopt;
    }
    co_return std::optional<QString>(*it);
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value)
{
    throwIfFailing();
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key)
{
    throwIfFailing();
    m_entries.remove(key);
    co_return;
}

} // namespace orvanta
