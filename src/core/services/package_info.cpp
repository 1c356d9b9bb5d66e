/*
 * Holds one process-wide package description, which set() replaces and current() copies out,
 * falling back to build-time macros.
 */
#include "src/core/services/package_info.h"

#include <optional>

namespace orvanta {

namespace {
std::optional<PackageInfo>& slot()
{
    static std::optional<PackageInfo> info;
    return info;
}
} // namespace

PackageInfo PackageInfo::current()
{
    if (slot()) {
        return *slot();
    }
    return PackageInfo{QStringLiteral(ORVANTA_VERSION_NAME), QStringLiteral(ORVANTA_BUILD_NUMBER)};
}

void PackageInfo::set(PackageInfo info)
{
    slot() = std::move(info);
}

} // namespace orvanta
