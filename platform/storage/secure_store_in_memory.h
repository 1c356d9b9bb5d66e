#pragma once

#include "platform/storage/secure_store.h"

#include <QMap>

namespace orvanta {

// A secure credential store that keeps its entries in memory only (tests). It can be told to
// fail, to stand in for a keychain that cannot be reached.
class InMemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const QMap<QString, QString>& entries() const { return m_entries; }
    // Every following operation fails with this text; an empty text stops the failures.
    void setFailure(const QString& message) { m_failure = message; }

private:
    void throwIfFailing() const;

    QMap<QString, QString> m_entries;
    QString m_failure;
};

} // namespace orvanta
