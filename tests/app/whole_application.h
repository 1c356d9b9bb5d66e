#pragma once

#include "platform/async/wait_for.h"
#include "platform/storage/preference_store.h"
#include "src/app/main_app.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/home/presentation/pages/home_page.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "src/features/patient/presentation/widgets/patient_list_section_data.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"
#include "src/features/patient/presentation/widgets/patient_widget.h"
#include "testing/test_config.h"
#include "testing/tls/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QWidget>

namespace orvanta::testing {

// Makes the folder the application starts from, with the file that signs in a fixed user id at
// once; false when it cannot.
inline bool startInFolderWithForcedUser(const QString& folder, const QString& userId)
{
    QFile forced(QDir(folder).filePath(QStringLiteral("_forced_user_id.txt")));
    return QDir::setCurrent(folder) && forced.open(QIODevice::WriteOnly) &&
           forced.write(userId.toUtf8()) == userId.toUtf8().size();
}

// As startInFolderWithForcedUser, with the camera gateway on 127.0.0.1: the application pins the
// gateway certificate of the folder it starts from, here the test gateway's.
inline bool startInFolderWithLocalGateway(const QString& folder, const QString& userId)
{
    if (!startInFolderWithForcedUser(folder, userId) ||
        !QFile::copy(testTlsCertificatePath(TestTlsIdentity::PinnedGateway),
                     QDir(folder).filePath(QStringLiteral("gateway_certificate.pem")))) {
        return false;
    }
    writeConfigSection(QStringLiteral("gateway"),
                       QJsonObject{{QStringLiteral("address"), QStringLiteral("127.0.0.1")}});
    return true;
}

// The whole application in a test's window, as at start: the locator filled, the practice
// server on 127.0.0.1 in the discovery cache, the root view filling a 1280×720 window, shown.
inline MainApp* startWholeApplication(QWidget& window)
{
    orvanta::waitFor(init());
    orvanta::waitFor(sl().get<PreferenceStore>()->setString(
        QStringLiteral("server_discovery.cached_ips"), QStringLiteral("[\"127.0.0.1\"]")));
    window.resize(1280, 720);
    auto* root = new MainApp(&window);
    root->setGeometry(window.rect());
    window.show();
    return root;
}

// The whole application started in the window, once its home page shows: `navigator` is the
// root navigator, or null with the test failed.
inline void startWholeApplicationOnHomePage(QWidget& window, int waitMs, Navigator** navigator)
{
    *navigator = nullptr;
    MainApp* root = startWholeApplication(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(root->navigator()->currentPage()->objectName(),
                              QStringLiteral("HomePage"), waitMs);
    *navigator = root->navigator();
}

// Opens the first patient of the home page's list with a click on its card, as a user does;
// `opened` is the patient's page, or null with the test failed.
inline void openFirstPatientFromItsCard(Navigator* navigator, int waitMs,
                                        PatientDetailPage** opened)
{
    *opened = nullptr;
    auto* home = qobject_cast<HomePage*>(navigator->currentPage());
    QVERIFY(home);
    PatientListSectionData* grid = home->patientList()->layoutView()->grid();
    QTRY_VERIFY_WITH_TIMEOUT(!grid->visibleCards().isEmpty(), waitMs);
    QTest::mouseClick(grid->visibleCards().first(), Qt::LeftButton, {}, QPoint(20, 20));
    PatientDetailPage* page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (page = qobject_cast<PatientDetailPage*>(navigator->currentPage())) != nullptr, waitMs);
    *opened = page;
}

} // namespace orvanta::testing
