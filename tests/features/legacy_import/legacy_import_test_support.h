/*
 * Fills the process-wide service locator with real and in-memory services, then starts a server on
 * loopback for the application's HTTP client. The constructor works in a fixed order: base
 * services, the feature initialisers, the signed-in user, then the server and its address. A test
 * drives the server and reads the log through this object, while the import code gets its services
 * from the locator. Since the locator is shared and the port is fixed, one environment must be
 * destroyed before the next is built.
 */
#pragma once

#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "platform/storage/preference_store.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/secure_store_in_memory.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/core/services/version_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/practice_server/fake_practice_server.h"

#include <QHostAddress>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace orvanta::testing {

inline const QString kLegacyUserId = QStringLiteral("dr.martin@example.org");

// The application's locator as the legacy import needs it (auth, practice server client, patient
// and media use cases), talking to a fake practice server on loopback whose uploads are stored
// under a numbered suffix, with a signed-in user.
class LegacyImportEnvironment {
public:
    explicit LegacyImportEnvironment(const QString& preferencesPath)
    {
        // Starts from an empty locator, so that nothing registered by an earlier test in the same
        // process is picked up here.
        sl().reset();
        sl().registerSingleton<PreferenceStore>(PreferenceStore::open(preferencesPath));
        m_log = std::make_shared<RecordingLogRepository>();
        sl().registerSingleton<ILogRepository>(m_log);
        sl().registerSingleton<SecureStore>(std::make_shared<InMemorySecureStore>());
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.0.0+1"), QStringLiteral("stable")));
        // The lambda runs at the first request for the service, by which time the PreferenceStore
        // registered above can be resolved.
        sl().registerLazySingleton<DeviceIdService>(
            []() { return std::make_shared<DeviceIdService>(sl().get<PreferenceStore>()); });
        sl().registerFactory<HttpClient>([]() {
            HttpClientOptions options;
            options.connectTimeoutMs = 2000;
            options.sendTimeoutMs = 10000;
            options.receiveTimeoutMs = 10000;
            return std::make_shared<HttpClient>(options);
        });
        // Each initialiser is a task; waitFor blocks until it is done, so the next feature starts
        // with the earlier ones complete.
        orvanta::waitFor(initFeatureUserSettings());
        orvanta::waitFor(initFeatureAuth());
        orvanta::waitFor(initFeatureApiServer());
        orvanta::waitFor(initFeaturePatient());
        orvanta::waitFor(initFeatureMedia());
        sl().get<CurrentUserService>()->setUserId(kLegacyUserId);

        m_server = std::make_unique<FakePracticeServer>();
        if (!m_server->listen(QHostAddress::LocalHost, FakePracticeServer::kDefaultPort)) {
            throw std::runtime_error(m_server->errorString().toStdString());
        }
        m_server->setSuffixUploadNames(true);
        m_server->state().ensureUser(kLegacyUserId);
        sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    }

    ~LegacyImportEnvironment()
    {
        // The server goes before the locator is emptied. The log repository outlives both steps,
        // because m_log still shares its ownership.
        m_server.reset();
        sl().reset();
    }

    LegacyImportEnvironment(const LegacyImportEnvironment&) = delete;
    LegacyImportEnvironment& operator=(const LegacyImportEnvironment&) = delete;

    FakePracticeServer& server() { return *m_server; }
    RecordingLogRepository& log() { return *m_log; }

    // Signs the user out of this workstation: no id is held any more.
    static void forgetUser() { sl().get<CurrentUserService>()->setUserId(std::nullopt); }

private:
    std::shared_ptr<RecordingLogRepository> m_log;
    std::unique_ptr<FakePracticeServer> m_server;
};

} // namespace orvanta::testing
