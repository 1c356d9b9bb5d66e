#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// The held user id: set at sign-in, the empty text after sign-out. An empty id counts as
// absent.
//
// One session holds one user: when a held id is replaced by another one (the remembered cloud
// user taking the place of the forced id once the automatic sign-in has finished), userSwitched
// tells the holders of that user's state to load again under the new id. While the automatic
// sign-in runs, the id held may still change: whoever is about to speak to the practice server
// for the first time waits for it (waitForAutomaticSignIn).
class CurrentUserService : public QObject {
    Q_OBJECT
public:
    const std::optional<QString>& userId() const { return m_userId; }
    void setUserId(std::optional<QString> userId);
    // True when an id is held and it is not empty.
    bool hasUserId() const { return m_userId && !m_userId->isEmpty(); }

    // The automatic sign-in marks its run; runs may overlap (a login page shown again).
    void beginAutomaticSignIn();
    void endAutomaticSignIn();
    bool isAutomaticSignInRunning() const { return m_automaticSignInsRunning > 0; }
    // Completes once no automatic sign-in runs (at once when none does).
    QCoro::Task<> waitForAutomaticSignIn();

    // Runs the reaction, with the new id, each time the locator's service reports a switch
    // (nothing when no service is registered). Features that keep the user's state add theirs
    // while they register.
    static void whenUserSwitches(std::function<void(const QString& nextId)> reaction);

Q_SIGNALS:
    // A held id was replaced by a different, non-empty one.
    void userSwitched(const QString& previousId, const QString& nextId);
    void automaticSignInEnded();

private:
    std::optional<QString> m_userId;
    int m_automaticSignInsRunning = 0;
};

} // namespace orvanta
