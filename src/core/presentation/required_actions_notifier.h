#pragma once

#include "platform/state/state_notifier.h"

#include <QCoroTask>

#include <memory>

namespace orvanta {

class MacOSPermissionService;

// Whether an action of the user is required: true while the app-management permission is
// missing. False at creation. Always held by a std::shared_ptr (the checks follow it).
class RequiredActionsNotifier : public StateNotifier<bool>,
                                public std::enable_shared_from_this<RequiredActionsNotifier> {
public:
    explicit RequiredActionsNotifier(std::shared_ptr<MacOSPermissionService> permissionService);

    // Asks for the permission again; completes once the state is set. A holder that is gone by
    // then changes nothing.
    QCoro::Task<> checkPermissions();

private:
    std::shared_ptr<MacOSPermissionService> m_permissionService;
};

// The application-wide holder, created at the first call with the state false; the creation
// starts a check at once without waiting for it.
std::shared_ptr<RequiredActionsNotifier> requiredActionsProvider();
// Tests start over: the next requiredActionsProvider() creates a new holder, with this
// permission service when given.
void resetRequiredActionsProviderForTesting(
    std::shared_ptr<MacOSPermissionService> permissionService = nullptr);

} // namespace orvanta
