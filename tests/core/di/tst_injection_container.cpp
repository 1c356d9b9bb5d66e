/*
 * Starts the real application container once and compares what ended up in the global locator with
 * a hand-written table of expected entries. One test walks the registrations in order and checks
 * type, instance name, position and kind; the next looks up each entry twice and compares the two
 * objects. The table may hold rows with no registration, but a registration without a row fails,
 * so a new service needs a row at the place where the start-up registers it. The tests share the
 * locator that initTestCase() fills, so objects built by one test may still be there for the next.
 */
#include "platform/async/wait_for.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QTest>

using namespace orvanta;

namespace {

using Kind = ServiceLocator::Kind;

// One expected registration. The pair of type and instance identifies it, and its position in the
// table is the expected order.
struct Row {
    // The type name as shortName() leaves it, so without the orvanta:: prefix.
    const char* type;
    // Tells entries of the same type apart, as gatewayLog does for ILogRepository and
    // gatewayHttpClient for HttpClient.
    const char* instance;
    // Decides which rule the entry is held to when it is looked up twice: new objects for Factory,
    // one shared object for the other kinds.
    Kind kind;
};

// Every entry of the locator, in the order the start-up registers them, with its kind.
const Row kTable[] = {
    {"AutoUpdaterService", "", Kind::Lazy},
    {"VersionService", "", Kind::Created},
    {"OpenLogsFolderUseCase", "", Kind::Lazy},
    {"OpenLatestLogFileUseCase", "", Kind::Lazy},
    {"ILogRepository", "", Kind::Created},
    {"ILogRepository", "gatewayLog", Kind::Created},
    {"UserSettingsNotifier", "", Kind::Lazy},
    {"LoadUserSettingsUseCase", "", Kind::Lazy},
    {"SaveUserSettingsUseCase", "", Kind::Lazy},
    {"IUserSettingsRepository", "", Kind::Lazy},
    {"CurrentUserService", "", Kind::Lazy},
    {"LoginUseCase", "", Kind::Lazy},
    {"LoginWithSavedTokenUseCase", "", Kind::Lazy},
    {"LogoutUseCase", "", Kind::Lazy},
    {"GetForcedUserIdUseCase", "", Kind::Lazy},
    {"GetCurrentIdUseCase", "", Kind::Lazy},
    {"IAuthRepository", "", Kind::Lazy},
    {"IAuthDataSource", "", Kind::Lazy},
    {"ApiServerCheckHeartbeatApplicationService", "", Kind::Lazy},
    {"ApiServerWebSocketCheckHeartbeatService", "", Kind::Lazy},
    {"ApiServerWebSocketService", "", Kind::Lazy},
    {"ApiServerWebSocketEventHandler", "", Kind::Lazy},
    {"ApiServerHeartbeatController", "", Kind::Lazy},
    {"ApiServerWebSocketHeartbeatController", "", Kind::Lazy},
    {"DiscoverServerUseCase", "", Kind::Lazy},
    {"InitUserUseCase", "", Kind::Lazy},
    {"IApiServerRepository", "", Kind::Factory},
    {"IServerDiscoveryRepository", "", Kind::Lazy},
    {"ApiServerConfig", "", Kind::Lazy},
    {"IApiServerRemoteDataSource", "", Kind::Lazy},
    {"PatientApplicationService", "", Kind::Lazy},
    {"PatientLocalUpdateService", "", Kind::Lazy},
    {"PatientController", "", Kind::Factory},
    {"PatientCurrentController", "", Kind::Lazy},
    {"GetPatientsUseCase", "", Kind::Lazy},
    {"CreatePatientUseCase", "", Kind::Lazy},
    {"DeletePatientUseCase", "", Kind::Lazy},
    {"UpdatePatientUseCase", "", Kind::Lazy},
    {"NotifyPatientOpenedUseCase", "", Kind::Lazy},
    {"NotifyPatientClosedUseCase", "", Kind::Lazy},
    {"CleanOcrTextForPatientNameUseCase", "", Kind::Lazy},
    {"MatchPatientFromOcrTextUseCase", "", Kind::Lazy},
    {"GetRawOcrTextUseCase", "", Kind::Lazy},
    {"IOcrRepository", "", Kind::Lazy},
    {"IOcrRemoteDataSource", "", Kind::Lazy},
    {"IMediaGroupingService", "", Kind::Lazy},
    {"AnalyzeImageForSplitUseCase", "", Kind::Lazy},
    {"LoadAndGroupLocalMediaUseCase", "", Kind::Lazy},
    {"RegroupAnalyzedMediaUseCase", "", Kind::Lazy},
    {"IImageAnalysisRepository", "", Kind::Lazy},
    {"IImageAnalysisDataSource", "", Kind::Lazy},
    {"ISourceCaptureService", "", Kind::Lazy},
    {"SaveTargetAppUseCase", "", Kind::Lazy},
    {"LoadTargetAppUseCase", "", Kind::Lazy},
    {"SaveCaptureAreaUseCase", "", Kind::Lazy},
    {"LoadCaptureAreaUseCase", "", Kind::Lazy},
    {"ListRunningAppsUseCase", "", Kind::Lazy},
    {"CaptureAndCropUseCase", "", Kind::Lazy},
    {"CaptureWindowPngUseCase", "", Kind::Lazy},
    {"HasScreenCapturePermissionUseCase", "", Kind::Lazy},
    {"OpenScreenCaptureSettingsUseCase", "", Kind::Lazy},
    {"MatchPatientFromCaptureOcrUseCase", "", Kind::Lazy},
    {"IExternalSourceCaptureRepository", "", Kind::Lazy},
    {"IExternalSourceCaptureDataSource", "", Kind::Lazy},
    {"MediaApplicationService", "", Kind::Lazy},
    {"ComparisonExportService", "", Kind::Lazy},
    {"MediaController", "", Kind::Factory},
    {"GetMediasUseCase", "", Kind::Lazy},
    {"GetMediaUrlUseCase", "", Kind::Lazy},
    {"UploadMediaUseCase", "", Kind::Lazy},
    {"UploadEditedMediaUseCase", "", Kind::Lazy},
    {"DeleteMediaUseCase", "", Kind::Lazy},
    {"DownloadMediaRawUseCase", "", Kind::Lazy},
    {"DownloadMediaPreviewUseCase", "", Kind::Lazy},
    {"TransferMediaUseCase", "", Kind::Lazy},
    {"DeleteLocalMediaUseCase", "", Kind::Lazy},
    {"IMassImportMediaRepository", "", Kind::Lazy},
    {"GatewayMediaSyncApplicationService", "", Kind::Lazy},
    {"GatewayHeartbeatController", "", Kind::Lazy},
    {"GetGatewayInfoUseCase", "", Kind::Lazy},
    {"GetLatestLogFileUseCase", "", Kind::Lazy},
    {"GetLogFilesUseCase", "", Kind::Lazy},
    {"GetCameraFilesUseCase", "", Kind::Lazy},
    {"DownloadCameraFileUseCase", "", Kind::Lazy},
    {"LegacyDownloadCameraFileUseCase", "", Kind::Lazy},
    {"DeleteCameraFileUseCase", "", Kind::Lazy},
    {"IGatewayRepository", "", Kind::Lazy},
    {"GatewaySessionHostService", "", Kind::Lazy},
    {"IGatewayRemoteDataSource", "", Kind::Lazy},
    {"ConnectivityService", "", Kind::Lazy},
    {"AccessPointCheckHeartbeatApplicationService", "", Kind::Lazy},
    {"AccessPointHeartbeatController", "", Kind::Lazy},
    {"IsReachableUseCase", "", Kind::Lazy},
    {"IAccessPointRepository", "", Kind::Lazy},
    {"UpdateUserStatsUseCase", "", Kind::Lazy},
    {"IUserStatsRepository", "", Kind::Lazy},
    {"IUserStatsRemoteDataSource", "", Kind::Lazy},
    {"AccessGateNotifier", "", Kind::Lazy},
    {"AccessGateWarningSnoozeStore", "", Kind::Lazy},
    {"IAccessGateRemoteDataSource", "", Kind::Lazy},
    {"IAccessGateRepository", "", Kind::Lazy},
    {"RunAccessGateRemoteSyncUseCase", "", Kind::Lazy},
    {"HttpClient", "", Kind::Factory},
    {"HttpClient", "gatewayHttpClient", Kind::Created},
    {"PreferenceStore", "", Kind::Created},
    {"DeviceIdService", "", Kind::Lazy},
    {"SecureStore", "", Kind::Lazy},
};

// Brings a registered type name to the form used in the table: orvanta::HttpClient becomes
// HttpClient. Just that text is removed, so a type in a further nested namespace keeps the inner
// part and needs it in its row too.
QString shortName(const std::string& typeName)
{
    QString name = QString::fromStdString(typeName);
    name.remove(QStringLiteral("orvanta::"));
    return name;
}

// Gives the index of the row where both type and instance match, or -1. ILogRepository with
// gatewayLog gives 5, while ILogRepository with an instance name that is not in the table gives
// -1, although the type is there.
int rowOf(const QString& type, const QString& instance)
{
    int index = 0;
    for (const Row& row : kTable) {
        if (type == QLatin1String(row.type) && instance == QLatin1String(row.instance)) {
            return index;
        }
        ++index;
    }
    return -1;
}

} // namespace

class TestInjectionContainer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The init() called here is the free start-up function. A slot named init() in this class
    // would hide it, and Qt Test would also run that slot before each test.
    void initTestCase() { orvanta::waitFor(init()); }

    void everyEntryIsARowOfTheTableInItsOrderAndKind()
    {
        const auto registrations = sl().registrations();
        // The rows of the classes that exist: at least the first road's.
        QVERIFY2(registrations.size() >= 30, qPrintable(QString::number(registrations.size())));
        // One below the first index, so that row 0 also passes the test for a greater row.
        int previous = -1;
        for (const auto& registration : registrations) {
            const QString type = shortName(registration.typeName);
            const QString where = type + QLatin1Char(' ') + registration.instanceName;
            const int row = rowOf(type, registration.instanceName);
            // Must come before the kind is compared, since -1 is no valid index into the table.
            QVERIFY2(row >= 0, qPrintable(where + QStringLiteral(" is no row of the table")));
            // Strictly greater, so a pair registered twice fails as well, because its row equals
            // the previous one. Gaps are fine: going from row 5 to row 10 passes, going back from
            // 10 to 6 does not.
            QVERIFY2(row > previous,
                     qPrintable(where + QStringLiteral(" is registered out of the table's order")));
            QVERIFY2(registration.kind == kTable[row].kind,
                     qPrintable(where + QStringLiteral(" has another kind")));
            previous = row;
        }
        // The loop above accepts gaps, so a missing service would go unnoticed there. These types
        // have to be present. The instance name is not looked at, so either HttpClient entry
        // satisfies its name.
        for (const char* firstRoad :
             {"AutoUpdaterService", "VersionService", "ILogRepository", "UserSettingsNotifier",
              "CurrentUserService", "GetCurrentIdUseCase", "IApiServerRepository",
              "IApiServerRemoteDataSource", "AccessGateNotifier", "RunAccessGateRemoteSyncUseCase",
              "HttpClient", "PreferenceStore", "DeviceIdService", "SecureStore"}) {
            bool found = false;
            for (const auto& registration : registrations) {
                found = found || shortName(registration.typeName) == QLatin1String(firstRoad);
            }
            QVERIFY2(found, firstRoad);
        }
    }

    // Looks each entry up twice through its type-erased lookup, which also shows that everything
    // the entry depends on can be resolved.
    void eachEntryBuildsAndFollowsItsKind()
    {
        for (const auto& registration : sl().registrations()) {
            const QString where =
                shortName(registration.typeName) + QLatin1Char(' ') + registration.instanceName;
            // Both pointers are held until the comparison. If the first were released early, a
            // factory could place its second object at the same address and look like a singleton.
            std::shared_ptr<void> first;
            std::shared_ptr<void> second;
            try {
                first = registration.lookup();
                // Turns an exception from a builder into a failure that names the entry; otherwise
                // it would leave the test function without saying which service could not be
                // built.
                second = registration.lookup();
            } catch (const std::exception& e) {
                QFAIL(qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(e.what())));
            }
            // Checked before the comparison, because two null pointers are equal and would pass
            // for a shared object.
            QVERIFY2(first && second, qPrintable(where));
            // Lazy and Created entries share the other branch: they differ in when the object is
            // made, which two lookups cannot show.
            if (registration.kind == Kind::Factory) {
                QVERIFY2(first != second, qPrintable(where + QStringLiteral(": one object")));
            } else {
                QVERIFY2(first == second, qPrintable(where + QStringLiteral(": two objects")));
            }
        }
    }

    // The test above compares an entry only with itself, so it would still pass if both names
    // handed out the same logger. This one compares across the two names.
    void theTwoLoggersAreDistinct()
    {
        auto main = sl().get<ILogRepository>();
        auto gateway = sl().get<ILogRepository>(QStringLiteral("gatewayLog"));
        QVERIFY(main.get() != gateway.get());
    }
};

// Provides a GUI-capable application object when the target links the Qt GUI or widget modules,
// where QTEST_GUILESS_MAIN would give a plain QCoreApplication to the services built here.
QTEST_MAIN(TestInjectionContainer)
#include "tst_injection_container.moc"
