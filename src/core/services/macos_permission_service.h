#pragma once

#include <QCoroTask>

namespace orvanta {

// The app-management permission, asked over "com.orvanta.app/permissions".
class MacOSPermissionService {
public:
    static constexpr const char* kChannel = "com.orvanta.app/permissions";

    // Never fails: every failure counts as granted.
    QCoro::Task<bool> checkAppManagementPermission();
    // A platform error is swallowed; a missing handler reaches the caller.
    QCoro::Task<> openSettings();
};

} // namespace orvanta
