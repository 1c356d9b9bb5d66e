// One user per session, on a real X server: the application starts from a folder with a forced
// user id while the cloud still remembers a signed-in user, and the cloud takes its time over
// the saved token. The remembered user replaces the forced id; from then on, and before,
// everything this workstation asks the practice server (the announcement of the user, the
// patient list, the pictures, the WebSocket channel) carries that one id, the server search
// says that it waits for the sign-in once the server has answered, and the patient opened from
// its card shows its pictures.
#include "linux/runner/app_delegate.h"
#include "platform/async/wait_for.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/navigation/navigator.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/presentation/pages/search_server_page.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/data/datasources/auth_data_source_impl.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "tests/app/whole_application.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

namespace {
constexpr int kStartWaitMs = 30000;
// How long the cloud holds back its answer to the saved token: far longer than the practice
// server takes to answer.
constexpr int kCloudHoldMs = 3000;
const QString kNoPictureText = QStringLiteral("Ce patient n'a encore aucune photo");
const QString kForcedId = QStringLiteral("poste-accueil");
const testing::FakeCloudAccount kMartin{QStringLiteral("dr.martin@example.com"),
                                        QStringLiteral("Tr3s-secret"), QStringLiteral("uid-martin"),
                                        false};

int shownTiles(QWidget* page)
{
    int count = 0;
    for (MediaWidget* tile : page->findChildren<MediaWidget*>()) {
        count += tile->isVisibleTo(page) ? 1 : 0;
    }
    return count;
}

bool showsText(QWidget* page, const QString& text)
{
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(page)) {
            return true;
        }
    }
    return false;
}

// The server search page, when it is the current page and says that it waits for the sign-in.
bool searchWaitsForTheSignIn(Navigator* navigator)
{
    auto* search = qobject_cast<SearchServerPage*>(navigator->currentPage());
    return search && showsText(search, QStringLiteral("Connexion en cours...")) &&
           !showsText(search, SearchServerPage::kSearchingText);
}

bool homeShown(Navigator* navigator)
{
    return navigator->currentPage() &&
           navigator->currentPage()->objectName() == QStringLiteral("HomePage");
}

// The user id a request carries: in its path, or, for the WebSocket channel, in its query.
// Null for the requests that carry none (the status checks).
QString carriedUserId(const testing::PracticeReceivedRequest& request)
{
    if (request.route == testing::FakePracticeServer::routeWebSocket()) {
        return request.queryValue(QStringLiteral("userId"));
    }
    return request.parameters.value(QStringLiteral("userId")).toString();
}
} // namespace

class TestOneUserPerSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void forcedIdAndRememberedCloudUserMakeOneSession()
    {
        QTemporaryDir workingDir;
        QVERIFY(testing::startInFolderWithForcedUser(workingDir.path(), kForcedId));

        // The cloud remembers the user of an earlier e-mail sign-in, and its token is stored.
        testing::CloudTestEnvironment cloud;
        cloud.cloud().setAcceptIdTokensAsCustomTokens(true);
        cloud.signIn(kMartin);
        QVERIFY(!cloud.cloud().issuedIdTokens().isEmpty());
        orvanta::waitFor(cloud.store()->write(QString::fromLatin1(AuthDataSourceImpl::kTokenKey),
                                              cloud.cloud().issuedIdTokens().constLast()));
        cloud.restart();
        QVERIFY(CloudAuth::instance()->currentUser().has_value());
        cloud.cloud().setAnswerDelayMs(QStringLiteral("accounts:signInWithCustomToken"),
                                       kCloudHoldMs);

        // Each id has a patient of its own, with three pictures.
        testing::FakePracticeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 32768));
        for (const QString& userId : {kForcedId, kMartin.email}) {
            const bool forced = userId == kForcedId;
            const QString patientId =
                forced ? QStringLiteral("durand-1") : QStringLiteral("martin-1");
            server.addPatient(userId, QStringLiteral("Zoé"),
                              forced ? QStringLiteral("Durand") : QStringLiteral("Martin"),
                              QDateTime::currentDateTimeUtc(), patientId);
            for (int i = 0; i < 3; ++i) {
                server.addMedia(userId, patientId, QStringLiteral("photo-%1.jpg").arg(i),
                                testing::makeSampleJpeg(QSize(64, 48), Qt::darkCyan, i));
            }
        }

        QWidget window;
        MainApp* root = testing::startWholeApplication(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Navigator* navigator = root->navigator();
        // The server answers long before the cloud: the server search then says that it waits
        // for the sign-in, with the forced id still held. Whether it did is checked once the
        // pictures are.
        bool waitShown = false;
        QTRY_VERIFY_WITH_TIMEOUT(
            (waitShown = searchWaitsForTheSignIn(navigator)) || homeShown(navigator), kStartWaitMs);
        if (waitShown) {
            QVERIFY(!server.requestsFor(testing::FakePracticeServer::routeStatus()).isEmpty());
            QCOMPARE(sl().get<CurrentUserService>()->userId(), std::optional<QString>(kForcedId));
            // Pictured once the page has faded in.
            QTRY_VERIFY(!navigator->currentPage()->graphicsEffect());
            QVERIFY(
                testing::saveScreenshot(&window, QStringLiteral("server_search_signing_in.png")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(navigator), kStartWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sl().get<CurrentUserService>()->userId(),
                                  std::optional<QString>(kMartin.email), kStartWaitMs);

        PatientDetailPage* page = nullptr;
        testing::openFirstPatientFromItsCard(navigator, kStartWaitMs, &page);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(shownTiles(page) == 3 || showsText(page, kNoPictureText),
                                 kStartWaitMs);
        QVERIFY2(!showsText(page, kNoPictureText),
                 qPrintable(QStringLiteral("A patient with 3 pictures shows: ") + kNoPictureText));
        QCOMPARE(shownTiles(page), 3);
        QVERIFY2(waitShown, "The server search did not say that it waited for the sign-in");
        QTRY_VERIFY_WITH_TIMEOUT(server.webSocketCount(kMartin.email) == 1, kStartWaitMs);

        // One id in everything the server heard.
        QStringList carried;
        for (const testing::PracticeReceivedRequest& request : server.requests()) {
            const QString userId = carriedUserId(request);
            if (!userId.isNull()) {
                carried.append(request.method + QLatin1Char(' ') +
                               QString::fromUtf8(request.target));
                QVERIFY2(userId == kMartin.email, qPrintable(carried.join(QLatin1Char('\n'))));
            }
        }
        QVERIFY(!server.requestsFor(testing::FakePracticeServer::routeInitUser()).isEmpty());
        QCOMPARE(server.webSocketCount(kForcedId), 0);
    }
};

int main(int argc, char** argv)
{
    AppDelegate application(argc, argv);
    TestOneUserPerSession test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_one_user_per_session_keyring_xvfb.moc"
