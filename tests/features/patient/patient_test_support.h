/*
 * Fills the process-wide service locator for one test at a time and empties it again when the
 * fixture goes. The constructor starts the fake server, clears what an earlier test left,
 * registers the base services, runs the feature initialisers and then sets the server address. A
 * test checks isListening(), signs a user in and resolves services through sl(). The locator and
 * the scope are shared by the whole process, so two fixtures alive together would clear each
 * other's registrations.
 */
#pragma once

#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "platform/state/app_scope.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/practice_server/fake_practice_server.h"
#include "tests/features/api_server/api_server_test_support.h"

#include <QTemporaryDir>

#include <memory>

namespace orvanta::testing {

// The locator as the application fills it for patients and pictures (sign-in, the practice
// server client, the patient and media steps) against a fake practice server on 127.0.0.1, a
// recording logger and a fresh application-wide scope.
class PatientFeatureFixture {
public:
    PatientFeatureFixture()
        : m_server(std::make_unique<FakePracticeServer>())
        , m_log(std::make_shared<RecordingLogRepository>())
    {
        // The outcome is kept, not asserted, because a QtTest check belongs in a test function;
        // init() verifies it.
        m_listening = m_server->listen(QHostAddress::LocalHost, FakePracticeServer::kDefaultPort);
        sl().reset();
        SignOutCleanup::clear();
        AppScope::instance().clear();
        sl().registerSingleton<ILogRepository>(m_log);
        sl().registerFactory<HttpClient>([]() { return makeGeneralTestClient(); });
        m_preferences = PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs.ini")));
        sl().registerSingleton<PreferenceStore>(m_preferences);
        sl().registerLazySingleton<DeviceIdService>(
            [prefs = m_preferences]() { return std::make_shared<DeviceIdService>(prefs); });
        // The initialisers run one after another to their end, after the base services are
        // registered, so each can resolve what came before it.
        orvanta::waitFor(initFeatureAuth());
        orvanta::waitFor(initFeatureApiServer());
        orvanta::waitFor(initFeaturePatient());
        orvanta::waitFor(initFeatureMedia());
        sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    }
    ~PatientFeatureFixture()
    {
        // Members are destroyed after this body, so the server and the log still exist while the
        // scope and the locator let go of their objects.
        AppScope::instance().clear();
        SignOutCleanup::clear();
        sl().reset();
    }
    PatientFeatureFixture(const PatientFeatureFixture&) = delete;
    PatientFeatureFixture& operator=(const PatientFeatureFixture&) = delete;

    bool isListening() const { return m_listening; }
    FakePracticeServer& server() { return *m_server; }
    RecordingLogRepository& log() { return *m_log; }
    AppScope& scope() { return AppScope::instance(); }

    // The id every server call then carries, as a sign-in leaves it.
    void signInAs(const QString& userId) { sl().get<CurrentUserService>()->setUserId(userId); }

private:
    // Declared first and so destroyed last: the directory of prefs.ini outlives the fixture's own
    // hold on the preferences.
    QTemporaryDir m_dir;
    std::unique_ptr<FakePracticeServer> m_server;
    std::shared_ptr<RecordingLogRepository> m_log;
    std::shared_ptr<PreferenceStore> m_preferences;
    bool m_listening = false;
};

} // namespace orvanta::testing
