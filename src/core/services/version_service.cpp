/*
 * Builds the version text from the package information, joining version and build number with a
 * plus sign.
 */
#include "src/core/services/version_service.h"

#include "src/core/services/package_info.h"

#include <stdexcept>

namespace orvanta {

VersionService::VersionService(QString version, QString channel)
    : m_version(std::move(version))
    , m_channel(std::move(channel))
{}

QCoro::Task<std::shared_ptr<VersionService>> VersionService::create()
{
    const PackageInfo info = PackageInfo::current();
    // Both parts are required, since a missing one would leave a text such as "1.4.2+". The
    // exception surfaces when the task is awaited.
    if (info.version.isEmpty() || info.buildNumber.isEmpty()) {
        throw std::runtime_error("The application's version information is unavailable");
    }
    co_return std::make_shared<VersionService>(info.version + QLatin1Char('+') + info.buildNumber,
                                               QStringLiteral("stable"));
}

} // namespace orvanta
