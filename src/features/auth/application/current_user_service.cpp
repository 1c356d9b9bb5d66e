/*
 * Holds the session's user id and a count of running automatic sign-ins, and turns changes of
 * either into signals. Each beginAutomaticSignIn() needs one endAutomaticSignIn(), because waiters
 * resume only when the count is back at zero.
 */
#include "src/features/auth/application/current_user_service.h"

#include "src/core/di/service_locator.h"

#include <QCoroSignal>
#include <QPointer>

namespace orvanta {

void CurrentUserService::setUserId(std::optional<QString> userId)
{
    // Taken before the overwrite. Going from "a" to "b" emits userSwitched, but "a" to empty to
    // "b" emits nothing, as each step has an empty side.
    const std::optional<QString> previous = hasUserId() ? m_userId : std::nullopt;
    m_userId = std::move(userId);
    if (previous && hasUserId() && *previous != *m_userId) {
        Q_EMIT userSwitched(*previous, *m_userId);
    }
}

void CurrentUserService::beginAutomaticSignIn()
{
    ++m_automaticSignInsRunning;
}

void CurrentUserService::endAutomaticSignIn()
{
    // A surplus end is ignored, so the count never drops below zero.
    if (m_automaticSignInsRunning == 0) {
        return;
    }
    --m_automaticSignInsRunning;
    if (m_automaticSignInsRunning == 0) {
        Q_EMIT automaticSignInEnded();
    }
}

void CurrentUserService::whenUserSwitches(std::function<void(const QString& nextId)> reaction)
{
    if (!sl().isRegistered<CurrentUserService>()) {
        return;
    }
    const std::shared_ptr<CurrentUserService> service = sl().get<CurrentUserService>();
    // The service is also the context object, so the connection lasts as long as the service does.
    // Registering twice makes both reactions run.
    QObject::connect(service.get(), &CurrentUserService::userSwitched, service.get(),
                     [reaction = std::move(reaction)](const QString&, const QString& nextId) {
                         reaction(nextId);
                     });
}

QCoro::Task<> CurrentUserService::waitForAutomaticSignIn()
{
    QPointer<CurrentUserService> self(this);
    // Tested again after each resume: the service may have been destroyed meanwhile, or another
    // run may have begun.
    while (self && self->isAutomaticSignInRunning()) {
        co_await qCoro(self.data(), &CurrentUserService::automaticSignInEnded);
    }
}

} // namespace orvanta
