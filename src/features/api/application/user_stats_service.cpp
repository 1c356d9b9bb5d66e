/*
 * Gathers a report from the cloud user, the counts handed in by the caller, the machine and the
 * services in the locator. The refusals (no user, too early) come before anything is written, so a
 * refused call leaves the day count as it was. The day count is stored as a pair, last date and
 * number, and goes up with the first report of a new date. After those checks an error is logged
 * and becomes an empty result.
 */
#include "src/features/api/application/user_stats_service.h"

#include "platform/async/stack_trace.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/core/services/version_service.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QFile>
#include <QSysInfo>

namespace orvanta {

namespace {
const QString kLastDateKey = QStringLiteral("lastStatsUpdateDate");
const QString kDaysKey = QStringLiteral("daysUsedCount");
} // namespace

UserStatsService::UserStatsService(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock))
{}

std::optional<QString> UserStatsService::getDeviceModel()
{
    QFile product(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
    if (!product.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Trimming drops the line end that the kernel puts after the name.
    const QString model = QString::fromUtf8(product.readAll()).trimmed();
    if (model.isEmpty()) {
        return std::nullopt;
    }
    return model;
}

QCoro::Task<std::optional<UserStatsEntity>>
UserStatsService::buildUserStatsEntity(UserStatsModel serverStats, double screenWidth,
                                       double screenHeight)
{
    const std::optional<CloudUser> user = CloudAuth::instance()->currentUser();
    if (!user) {
        co_return std::nullopt;
    }
    const qint64 nowMs = m_clock->nowMs();
    // Zero means no report yet, so the first call passes. After a report at 100000, a call at
    // 104999 is refused (4999 < 5000) and one at 105000 goes on.
    if (m_lastBuiltMs > 0 && nowMs - m_lastBuiltMs < kMinIntervalMs) {
        co_return std::nullopt;
    }
    try {
        // The day count: the local date of now, counted once per day.
        const std::shared_ptr<PreferenceStore> store = sl().get<PreferenceStore>();
        const QString today = m_clock->now().toString(Qt::ISODate).section(QLatin1Char('T'), 0, 0);
        qint64 days = store->getInt(kDaysKey).value_or(0);
        // With 6 days stored and an older date, this report carries 7; a second one on the same
        // date finds the date equal and carries 7 again.
        if (store->getString(kLastDateKey).value_or(QString()) != today) {
            days += 1;
            co_await store->setString(kLastDateKey, today);
            co_await store->setInt(kDaysKey, days);
        }
        // Set only once the day count is stored: a failed write does not start the 5 s interval,
        // and the next call may try at once.
        m_lastBuiltMs = nowMs;

        UserStatsEntity entity;
        entity.uid = user->uid;
        entity.email = user->email.value_or(QString());
        entity.patientsCount = serverStats.patientsCount;
        entity.photosCount = serverStats.photosCount;
        entity.platform = QStringLiteral("linux");
        entity.osVersion = QSysInfo::prettyProductName();
        const std::optional<QString> model = getDeviceModel();
        entity.hostname =
            QSysInfo::machineHostName() + (model ? QStringLiteral(" - ") + *model : QString());
        entity.appVersion = sl().get<VersionService>()->version();
        entity.channel = QStringLiteral("stable");
        entity.deviceId = sl().get<DeviceIdService>()->getDeviceId();
        entity.screenWidth = screenWidth;
        entity.screenHeight = screenHeight;
        entity.daysUsedCount = days;
        // True for the first report this service object builds, false for the later ones.
        entity.isNewAppLaunch = !m_built;
        m_built = true;
        entity.serverPlatform = serverStats.serverPlatform;
        entity.serverOsVersion = serverStats.serverOsVersion;
        entity.serverHostname = serverStats.serverHostname;
        entity.serverVersion = serverStats.serverVersion;
        entity.serverChannel = serverStats.serverChannel;
        co_return entity;
    } catch (...) {
        sl().get<ILogRepository>()->logException(
            QStringLiteral("UserStats: Failed to build entity"), std::current_exception(),
            currentStackTrace());
    }
    co_return std::nullopt;
}

} // namespace orvanta
