/*
 * Checks small services that depend on stored preferences, package data or the host platform. The
 * device id tests go through a preference file in a temporary directory, while the others call the
 * service directly and compare its answer or exception. PackageInfo is set for the whole process,
 * so a test that needs it has to set it first.
 */
#include "platform/storage/preference_store.h"
#include "src/core/services/device_id_service.h"
#include "src/core/services/macos_permission_service.h"
#include "src/core/services/package_info.h"
#include "src/core/services/platform_adaptation_service.h"
#include "src/core/services/version_service.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace orvanta;

class TestPlatformServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deviceIdIsMadeOnceAndKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        QString first;
        {
            // The inner block ends the first service before the file is opened again, so the id
            // compared below comes from the file and not from memory.
            DeviceIdService service(PreferenceStore::open(path));
            first = service.getDeviceId();
            QCOMPARE(service.getDeviceId(), first);
            QCOMPARE(QUuid::fromString(first).version(), QUuid::Random);
            // Gives queued work, such as a pending write, a turn before the service goes away.
            QCoreApplication::processEvents();
        }
        DeviceIdService again(PreferenceStore::open(path));
        QCOMPARE(again.getDeviceId(), first);
    }

    // An empty stored id must be replaced by a generated one, and the new id must also be written
    // back to the store.
    void anEmptyStoredDeviceIdCountsAsAbsent()
    {
        QTemporaryDir dir;
        auto store = PreferenceStore::open(dir.filePath(QStringLiteral("prefs.ini")));
        orvanta::waitFor(store->setString(QStringLiteral("device_id"), QString()));
        DeviceIdService service(store);
        const QString id = service.getDeviceId();
        QVERIFY(!id.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(store->getString(QStringLiteral("device_id")).value_or(QString()), id);
    }

    // Lower bounds are inclusive: 599 is still Mobile and 600 already Tablet, 1199 is Tablet and
    // 1200 Desktop. NaN compares false with any bound, and the expected result for it is Desktop.
    void widthClasses_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("expected");
        QTest::newRow("599") << 599.0 << int(DeviceType::Mobile);
        QTest::newRow("600") << 600.0 << int(DeviceType::Tablet);
        QTest::newRow("1199") << 1199.0 << int(DeviceType::Tablet);
        QTest::newRow("1200") << 1200.0 << int(DeviceType::Desktop);
        QTest::newRow("not a number") << std::nan("") << int(DeviceType::Desktop);
    }
    void widthClasses()
    {
        QFETCH(double, width);
        QFETCH(int, expected);
        QCOMPARE(int(PlatformAdaptationService::deviceTypeForWidth(width)), expected);
    }

    // Name and build number are joined by "+", so "1.4.2" and "37" give "1.4.2+37". Empty package
    // data makes create() throw and not return a bare "+".
    void versionJoinsNameAndBuildNumber()
    {
        PackageInfo::set(PackageInfo{QStringLiteral("1.4.2"), QStringLiteral("37")});
        auto service = orvanta::waitFor(VersionService::create());
        QCOMPARE(service->version(), QStringLiteral("1.4.2+37"));
        QCOMPARE(service->channel(), QStringLiteral("stable"));
        PackageInfo::set(PackageInfo{QString(), QString()});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, orvanta::waitFor(VersionService::create()));
    }

    // Without the plugin the check counts as granted, but opening the settings has to fail with an
    // exception.
    void permissionWithoutThePlugin()
    {
        MacOSPermissionService service;
        QCOMPARE(orvanta::waitFor(service.checkAppManagementPermission()), true);
        QVERIFY_THROWS_EXCEPTION(std::exception, orvanta::waitFor(service.openSettings()));
    }
};

QTEST_GUILESS_MAIN(TestPlatformServices)
#include "tst_platform_services.moc"
