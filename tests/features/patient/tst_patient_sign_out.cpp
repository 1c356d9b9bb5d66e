/*
 * Drives a whole sign-out through its confirmation dialog, against a fake cloud and a fake
 * practice server, and checks that nothing held for the first user reaches the next one. One test
 * signs two accounts in one after the other within the same scope and compares the lists, the
 * current patient and the selection around the sign-out. The other keeps a toast's button and
 * action from before the sign-out and triggers them afterwards. Both share the environment,
 * fixture and window that init builds for each test and cleanup takes down again.
 */
#include "tests/features/patient/patient_test_support.h"

#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "platform/widgets/toast_widget.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/core/services/version_service.h"
#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/auth/presentation/controllers/auth_controller.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/practice_server/picture_renditions.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// The practice server's data and the userId checks below go by the email; the uid string only
// belongs to the cloud account.
const FakeCloudAccount martin{QStringLiteral("dr.martin@example.com"),
                              QStringLiteral("Tr3s-secret"), QStringLiteral("uid-martin"), false};
const FakeCloudAccount bernard{QStringLiteral("dr.bernard@example.com"),
                               QStringLiteral("Aut2e-secret"), QStringLiteral("uid-bernard"),
                               false};
// Picture lists are looked up by patient id, so a list left over from Martin would be found again
// under Bernard's patient.
const QString kSharedPatientId = QStringLiteral("p-1");

// Keeps the order of the list, so the comparisons check the sorting as well as the names. The last
// name comes first: "Zoé", "Martin" gives "Martin Zoé".
QStringList fullNames(const QList<PatientEntity>& patients)
{
    QStringList names;
    for (const PatientEntity& patient : patients) {
        names.append(patient.fullName());
    }
    return names;
}
} // namespace

class TestPatientSignOut : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CloudTestEnvironment> m_env;
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    QWidget* m_window = nullptr;

    // Returns the result of the logout task, or false when no dialog turned up within three
    // seconds.
    bool signOutThroughTheDialog()
    {
        // The task is held, not waited for: it needs the click on the dialog, which only happens
        // further down.
        auto task = AuthController::logoutWithConfirmation(m_window);
        SignOutConfirmationDialog* dialog = nullptr;
        QDeadlineTimer deadline(3000);
        // The search is repeated because the dialog may not exist yet, and qWait runs the event
        // loop that lets it be created and shown.
        while (!deadline.hasExpired() && !(dialog && dialog->isVisible())) {
            dialog = m_window->findChild<SignOutConfirmationDialog*>();
            QTest::qWait(10);
        }
        if (!dialog) {
            return false;
        }
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        return orvanta::waitFor(std::move(task));
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<CloudTestEnvironment>();
        m_fixture = std::make_unique<PatientFeatureFixture>();
        // A failed QVERIFY in init keeps the test function from running.
        QVERIFY(m_fixture->isListening());
        // The patient page reads the user settings.
        orvanta::waitFor(initFeatureUserSettings());
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("2.4.1+17"), QStringLiteral("stable")));
        m_env->cloud().addAccount(martin);
        m_env->cloud().addAccount(bernard);
        FakePracticeServer& server = m_fixture->server();
        // Both users have a patient under the same id; only the user id tells them apart.
        server.addPatient(martin.email, QStringLiteral("Zoé"), QStringLiteral("Martin"),
                          QDateTime::currentDateTimeUtc(), kSharedPatientId);
        // Martin's patient has one picture and Bernard's has none, so a picture seen by Bernard
        // can only be Martin's.
        server.addMedia(martin.email, kSharedPatientId, QStringLiteral("martin.jpg"),
                        makeSampleJpeg(QSize(32, 32), Qt::red));
        server.addPatient(bernard.email, QStringLiteral("Luc"), QStringLiteral("Bernard"),
                          QDateTime::currentDateTimeUtc(), kSharedPatientId);
        // Bernard has two patients to Martin's one, so the sizes of the lists differ too.
        server.addPatient(bernard.email, QStringLiteral("Ana"), QStringLiteral("Petit"));
        m_window = new QWidget();
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // Both hooks are static and outlive a test. Their lambdas capture this object and a
        // navigator owned by the window, so they are cleared before the window is deleted.
        ApiServerWebSocketEventHandler::setContextProvider({});
        ApiServerWebSocketEventHandler::setPatientPageOpener({});
        delete m_window;
        m_fixture.reset();
        m_env.reset();
    }

    void theNextUserSeesOnlyTheirOwnState()
    {
        AppScope& scope = m_fixture->scope();
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        // Holding this pointer keeps the first list alive after sign-out, so the later inequality
        // check cannot be upset by a new list reusing its address.
        const auto martinsList = scope.read(patientListNotifierProvider());
        QTRY_VERIFY(martinsList->state().hasData());
        QCOMPARE(fullNames(martinsList->state().value()), QStringList({"Martin Zoé"}));
        const PatientEntity zoe = martinsList->state().value().constFirst();
        const auto martinsPictures = scope.read(mediaListNotifierProvider(), kSharedPatientId);
        QTRY_VERIFY(martinsPictures->state().hasData());
        QCOMPARE(martinsPictures->state().value().size(), 1);
        // The current patient lives in the scope, not in the controller, which is why a second
        // temporary controller can read it back after sign-out.
        PatientCurrentController().setCurrentPatient(zoe, scope);
        const auto selection = scope.read(mediaSelectionNotifierProvider());
        // Moves the selection away from its default, so that the later comparison with an empty
        // state shows a reset.
        selection->toggleSelectionMode();
        selection->toggleMediaSelection(martinsPictures->state().value().constFirst());

        QVERIFY(signOutThroughTheDialog());

        // peek returns null for a missing holder, whereas read would create a new one and hide
        // that the old one was dropped.
        QVERIFY(!scope.peek(patientListNotifierProvider()));
        QVERIFY(!scope.peek(mediaListNotifierProvider(), kSharedPatientId));
        QCOMPARE(PatientCurrentController().getCurrentPatient(scope), std::nullopt);
        // Unlike the lists, the selection holder stays the same object and only its state is
        // reset.
        QCOMPARE(scope.read(mediaSelectionNotifierProvider()), selection);
        QCOMPARE(selection->state(), MediaSelectionState{});

        // Cleared before the login, so the userId loop below covers everything sent from Bernard's
        // sign-in on.
        m_fixture->server().clearRequests();
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(bernard.email, bernard.password));
        const auto bernardsList = scope.read(patientListNotifierProvider());
        QVERIFY(bernardsList != martinsList);
        QTRY_VERIFY(bernardsList->state().hasData());
        QCOMPARE(bernardsList->userId(), std::optional<QString>(bernard.email));
        QCOMPARE(fullNames(bernardsList->state().value()),
                 QStringList({"Bernard Luc", "Petit Ana"}));
        const auto bernardsPictures = scope.read(mediaListNotifierProvider(), kSharedPatientId);
        QTRY_VERIFY(bernardsPictures->state().hasData());
        QCOMPARE(bernardsPictures->userId(), std::optional<QString>(bernard.email));
        QVERIFY(bernardsPictures->state().value().isEmpty());
        // A request without a userId fails here too, since it yields an empty string.
        for (const PracticeReceivedRequest& request : m_fixture->server().requests()) {
            QCOMPARE(request.parameters.value(QStringLiteral("userId")).toString(), bernard.email);
        }

        // What the first user's holders still do after sign-out reaches nobody.
        martinsList->addPatient(zoe);
        // Still Luc and Ana; a third entry would mean that the old list writes into the new one.
        QCOMPARE(bernardsList->state().value().size(), 2);
    }

    // A picture pushed for a patient who is not open shows "Voir le patient"; once the user has
    // signed out, that toast is gone with every other one, and neither its button nor its
    // action, kept from before, opens the previous user's patient.
    void noToastOfTheSignedOutUserOpensAPage()
    {
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        // The window owns the host and the navigator, so deleting it in cleanup frees both.
        auto* host = new ToastHost(m_window);
        auto* navigator = new Navigator(m_window);
        navigator->setGeometry(m_window->rect());
        (void)navigator->push(new QWidget());
        // The navigator was created later and would otherwise lie above the toasts.
        host->raise();
        ApiServerWebSocketEventHandler::setContextProvider([this]() { return m_window; });
        // As the application's opener does, on this window's navigator.
        ApiServerWebSocketEventHandler::setPatientPageOpener([navigator](const PatientEntity& p) {
            (void)navigator->push(new PatientDetailPage(p, navigator), RouteTransition::Fade);
        });
        // Counts patient pages only, so the plain page pushed above does not matter and the
        // expected count is 0.
        const auto pages = [navigator]() {
            int count = 0;
            for (QWidget* page : navigator->pages()) {
                count += qobject_cast<PatientDetailPage*>(page) ? 1 : 0;
            }
            return count;
        };

        const PatientModel zoe{kSharedPatientId, QStringLiteral("Zoé"), QStringLiteral("Martin"),
                               QStringLiteral("2024-03-05T10:00:00Z")};
        const MediaModel picture{QStringLiteral("pushed.jpg"), QStringLiteral("image/jpeg"), 100,
                                 QStringLiteral("2024-03-05T14:00:00Z")};
        const WebSocketEventEntity event{WebSocketEventType::MediaUploaded,
                                         martin.email,
                                         std::nullopt,
                                         zoe,
                                         picture,
                                         std::nullopt,
                                         QStringLiteral("workstation-2")};
        // The event goes straight to the handler, so this test needs no open WebSocket.
        orvanta::waitFor(
            sl().get<ApiServerWebSocketEventHandler>()->handleEvent(event, m_fixture->scope()));
        QCOMPARE(host->toasts().size(), 1);
        // Sign-out may destroy the toast and its button; a QPointer then turns null instead of
        // dangling.
        QPointer<ToastWidget> toast = host->toasts().constFirst();
        QPointer<QPushButton> button = toast->actionButton();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Voir le patient"));
        // A copy of the function, which can still be called once the toast and its options are
        // gone.
        const std::function<void()> action = toast->options().action->onPressed;
        // This snack bar does not time out, so its absence later is due to the sign-out.
        host->showSnackBar(QStringLiteral("Message copié"), ToastSnackBar::kUntilDismissed);

        QVERIFY(signOutThroughTheDialog());

        QVERIFY(host->toasts().isEmpty());
        QVERIFY(!host->snackBar());
        // The host can forget a toast before its widget is destroyed, so the button may still be
        // there to click.
        if (button) {
            button->click();
        }
        action();
        QTRY_VERIFY(!toast);
        // Lets anything the click or the action has queued run before the pages are counted.
        QCoreApplication::processEvents();
        QCOMPARE(pages(), 0);
        // Searches the whole window, so a page that the navigator does not list would be found as
        // well.
        QVERIFY(!m_window->findChild<PatientDetailPage*>());
        QVERIFY(host->findChildren<ToastWidget*>().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below.
QTEST_MAIN(TestPatientSignOut)
#include "tst_patient_sign_out.moc"
