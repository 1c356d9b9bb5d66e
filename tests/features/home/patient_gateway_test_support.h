#pragma once

// The home page as the patient gateway needs it: the patient and picture features against the
// fake practice server, the settings page's services, the text recognition and window capture
// steps, and a window with a navigator and a toast host that shows the home page.
#include "tests/features/patient/patient_screens_test_support.h"
#include "tests/features/patient/patient_test_support.h"

#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/auto_updater_service.h"
#include "src/core/services/version_service.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/home/presentation/widgets/patient_gateway_button.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "tests/features/home/home_window.h"

#include <QTest>
#include <QToolButton>

#include <memory>

namespace orvanta::testing {

// The signed-in user, and the patients the gateway's tests match against: two of close names.
inline const QString kGatewayUser = QStringLiteral("dr.martin@example.com");

class PatientGatewayFixture {
public:
    PatientGatewayFixture()
        : m_patients(std::make_unique<PatientFeatureFixture>())
    {
        resetRequiredActionsProviderForTesting();
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.4.2+37"), QStringLiteral("stable")));
        sl().registerLazySingleton<AutoUpdaterService>(
            []() { return std::make_shared<AutoUpdaterService>(); });
        sl().registerLazySingleton<OpenLogsFolderUseCase>(
            []() { return std::make_shared<OpenLogsFolderUseCase>(sl().get<ILogRepository>()); });
        sl().registerLazySingleton<OpenLatestLogFileUseCase>([]() {
            return std::make_shared<OpenLatestLogFileUseCase>(sl().get<ILogRepository>());
        });
        orvanta::waitFor(initFeatureUserSettings());
        orvanta::waitFor(initFeatureImageProcessingOcr());
        orvanta::waitFor(initFeatureImageProcessingExternalSourceCapture());
    }
    ~PatientGatewayFixture()
    {
        delete m_window;
        resetRequiredActionsProviderForTesting();
    }
    PatientGatewayFixture(const PatientGatewayFixture&) = delete;
    PatientGatewayFixture& operator=(const PatientGatewayFixture&) = delete;

    PatientFeatureFixture& patients() { return *m_patients; }
    FakePracticeServer& server() { return m_patients->server(); }
    RecordingLogRepository& log() { return m_patients->log(); }

    // Signs in and gives the server Jeanne Dupont ("p-jeanne"), Jean Dupont ("p-jean") and
    // Zoé Martin ("p-zoe").
    void addPatients()
    {
        m_patients->signInAs(kGatewayUser);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        server().addPatient(kGatewayUser, QStringLiteral("Jeanne"), QStringLiteral("Dupont"), now,
                            QStringLiteral("p-jeanne"));
        server().addPatient(kGatewayUser, QStringLiteral("Jean"), QStringLiteral("Dupont"), now,
                            QStringLiteral("p-jean"));
        server().addPatient(kGatewayUser, QStringLiteral("Zoé"), QStringLiteral("Martin"), now,
                            QStringLiteral("p-zoe"));
    }

    // Shows the home page in a window of the given geometry; false when it did not show.
    bool openHome(const QRect& geometry)
    {
        const HomeWindow shown = showHomeWindow(geometry);
        m_window = shown.window;
        m_navigator = shown.navigator;
        m_home = shown.home;
        return m_home && QTest::qWaitForWindowExposed(m_window);
    }

    QWidget* window() const { return m_window; }
    Navigator* navigator() const { return m_navigator; }
    HomePage* home() const { return m_home; }
    PatientGatewayButton* gateway() const { return m_home->appBar()->patientGatewayButton(); }
    void clickGateway() const { QTest::mouseClick(gateway()->button(), Qt::LeftButton); }

    // The patient page on top of the navigator, or none.
    PatientDetailPage* patientPage() const
    {
        return qobject_cast<PatientDetailPage*>(m_navigator->currentPage());
    }

    // The dialog of the given type shown in the window, or none once the wait is over.
    template <typename T> T* waitDialog(int timeoutMs) const
    {
        return waitShownChild<T>(m_window, timeoutMs);
    }

private:
    std::unique_ptr<PatientFeatureFixture> m_patients;
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    HomePage* m_home = nullptr;
};

} // namespace orvanta::testing
