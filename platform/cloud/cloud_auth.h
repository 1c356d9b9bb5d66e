#pragma once

#include "platform/cloud/cloud_exception.h"
#include "platform/cloud/cloud_user.h"
#include "platform/storage/secure_store.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace orvanta {

// Sign-in to the cloud project over the identity REST services (password and custom-token
// sign-in, token refresh). The signed-in user and its tokens are kept in the secure credential
// store, so the user stays signed in across restarts until signOut.
class CloudAuth : public QObject {
    Q_OBJECT
public:
    // The secure store entry that holds the signed-in session.
    static constexpr const char* sessionKey = "cloud_auth_session";
    // A token with less than this left is refreshed before it is handed out.
    static constexpr qint64 refreshMarginMs = 5 * 60 * 1000;

    // The process-wide instance. Look it up at each use rather than keeping the pointer:
    // resetForTesting destroys it.
    static CloudAuth* instance();
    // Drops the process-wide instance; the next instance() starts signed out (tests).
    static void resetForTesting();

    explicit CloudAuth(QObject* parent = nullptr);
    ~CloudAuth() override;

    // Fails with CloudAuthException (code and message), or CloudNotConfiguredException.
    QCoro::Task<CloudUser> signInWithEmailAndPassword(QString email, QString password);
    QCoro::Task<CloudUser> signInWithCustomToken(QString token);

    std::optional<CloudUser> currentUser() const;

    // None when nobody is signed in. Without forceRefresh a token that is still valid is handed
    // back as it is; otherwise a new one is fetched.
    QCoro::Task<std::optional<QString>> getIdToken(bool forceRefresh = false);

    // Afterwards the current user is none; the stored session is deleted (a failure to delete it
    // propagates).
    QCoro::Task<> signOut();

    // Reads the session that an earlier run kept, when the project is configured and nobody is
    // signed in yet. A store that cannot be read leaves the user signed out.
    QCoro::Task<> restoreSession();

    // Time for token expiry (tests).
    void setClock(std::shared_ptr<Clock> clock);
    // The store that keeps the session; the process-wide default store unless set.
    void setSecureStore(std::shared_ptr<SecureStore> store);

Q_SIGNALS:
    void currentUserChanged();

private:
    struct Session;

    QCoro::Task<QVariantMap> postIdentity(QString method, QVariantMap body);
    QCoro::Task<CloudUser> adopt(Session session);
    QCoro::Task<> persist(Session session);
    std::shared_ptr<SecureStore> store() const;

    std::unique_ptr<Session> m_session;
    quint64 m_generation = 0;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<SecureStore> m_store;
};

} // namespace orvanta
