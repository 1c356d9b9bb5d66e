/*
 * Provides the process-wide scope and its sign-out step, which erases the signed-in user's slots
 * before running any reset, so a reset that reads such a holder gets a new one.
 */
#include "platform/state/app_scope.h"

#include <exception>

namespace orvanta {

AppScope& AppScope::instance()
{
    static AppScope scope;
    return scope;
}

void AppScope::discardSignedInUserState()
{
    std::exception_ptr firstFailure;
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (it->second.lifetime == ScopeLifetime::SignedInUser) {
            // Only the scope's reference goes; a holder still shared elsewhere lives on.
            it = m_slots.erase(it);
        } else {
            ++it;
        }
    }
    // Copy: a reset may read the scope and add holders.
    std::vector<std::pair<std::shared_ptr<void>, std::function<void(void*)>>> resets;
    for (const auto& [key, slot] : m_slots) {
        if (slot.reset && slot.holder) {
            // The copied pointer keeps the holder alive even if an earlier reset invalidates its
            // provider.
            resets.emplace_back(slot.holder, slot.reset);
        }
    }
    for (const auto& [holder, reset] : resets) {
        try {
            reset(holder.get());
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

} // namespace orvanta
