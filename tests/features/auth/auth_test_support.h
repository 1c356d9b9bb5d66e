/*
 * Puts the auth tests in a known state: a service locator with fresh sign-in rows and a version,
 * and a temporary current directory for the forced id. registerAuthFeature() empties the locator
 * and the sign-out cleanups, so a test adds its own rows and cleanups after it.
 */
#pragma once

#include "platform/async/wait_for.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/version_service.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/auth/data/datasources/auth_data_source_impl.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace orvanta::testing {

// A fresh locator with the sign-in rows and a version, as the application has them.
inline void registerAuthFeature(const QString& version = QStringLiteral("2.4.1+17"))
{
    sl().reset();
    SignOutCleanup::clear();
    orvanta::waitFor(initFeatureAuth());
    sl().registerSingleton<VersionService>(
        std::make_shared<VersionService>(version, QStringLiteral("stable")));
}

inline std::optional<QString> heldUserId()
{
    return sl().get<CurrentUserService>()->userId();
}

inline QString tokenKey()
{
    return QString::fromLatin1(AuthDataSourceImpl::kTokenKey);
}

// A temporary working directory for the forced-id file; the previous one returns when it goes.
class WorkingDirectory {
public:
    WorkingDirectory()
        : m_previous(QDir::currentPath())
    {
        // When the folder could not be made its path is empty, so callers check isValid() first.
        QDir::setCurrent(m_dir.path());
    }
    // Runs before m_dir is destroyed, so the folder is no longer the current one when it is
    // deleted.
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    bool writeForcedId(const QByteArray& bytes) const
    {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("_forced_user_id.txt")));
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        // An empty id counts as written: 0 bytes asked, 0 written.
        return file.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace orvanta::testing
