/*
 * Asks the host about the app-management permission and opens its settings, with a method channel
 * built for each call, so the class holds no state.
 */
#include "src/core/services/macos_permission_service.h"

#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"

namespace orvanta {

QCoro::Task<bool> MacOSPermissionService::checkAppManagementPermission()
{
    try {
        MethodChannel channel(QString::fromLatin1(kChannel));
        const QVariant answer = co_await channel.invokeMethod(QStringLiteral("checkAppManagement"));
        if (answer.typeId() == QMetaType::Bool) {
            co_return answer.toBool();
        }
        // An answer that is not a bool, such as an empty variant, counts as granted, just like the
        // exceptions caught below.
        co_return true;
    } catch (...) {
        co_return true;
    }
}

QCoro::Task<> MacOSPermissionService::openSettings()
{
    try {
        MethodChannel channel(QString::fromLatin1(kChannel));
        co_await channel.invokeMethod(QStringLiteral("openSettings"));
    } catch (const PlatformException&) {
    }
}

} // namespace orvanta
