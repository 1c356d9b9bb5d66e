/*
 * Tracks one boolean, whether the app-management permission is missing. The first call of
 * requiredActionsProvider() builds the shared holder in a function-local slot and launches
 * checkPermissions() on it without waiting, so callers can see the false of creation before the
 * answer arrives. The same slot carries the permission service that is handed to the next holder.
 */
#include "src/core/presentation/required_actions_notifier.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/services/macos_permission_service.h"

#include <QtDebug>

#include <exception>

namespace orvanta {

RequiredActionsNotifier::RequiredActionsNotifier(
    std::shared_ptr<MacOSPermissionService> permissionService)
    : StateNotifier<bool>(false)
    , m_permissionService(permissionService ? std::move(permissionService)
                                            : std::make_shared<MacOSPermissionService>())
{}

QCoro::Task<> RequiredActionsNotifier::checkPermissions()
{
    // The holder may be destroyed while the check is suspended, so after co_await it is reached
    // only through this weak pointer. The local copy of the service keeps that object alive until
    // the check ends.
    const std::weak_ptr<RequiredActionsNotifier> holder = weak_from_this();
    const std::shared_ptr<MacOSPermissionService> service = m_permissionService;
    try {
        const bool granted = co_await service->checkAppManagementPermission();
        if (auto strong = holder.lock()) {
            strong->setState(!granted);
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("[RequiredActions] Error: ") +
                                  describeException(std::current_exception());
        if (auto strong = holder.lock()) {
            // A check that throws counts as nothing required, even when an earlier one had set
            // true.
            strong->setState(false);
        }
    }
}

namespace {
struct ProviderSlot {
    std::shared_ptr<RequiredActionsNotifier> holder;
    std::shared_ptr<MacOSPermissionService> permissionService;
};

ProviderSlot& providerSlot()
{
    static ProviderSlot slot;
    return slot;
}
} // namespace

std::shared_ptr<RequiredActionsNotifier> requiredActionsProvider()
{
    ProviderSlot& slot = providerSlot();
    if (!slot.holder) {
        slot.holder = std::make_shared<RequiredActionsNotifier>(slot.permissionService);
        fireAndForget(slot.holder->checkPermissions());
    }
    return slot.holder;
}

void resetRequiredActionsProviderForTesting(
    std::shared_ptr<MacOSPermissionService> permissionService)
{
    ProviderSlot& slot = providerSlot();
    slot.holder.reset();
    slot.permissionService = std::move(permissionService);
}

} // namespace orvanta
