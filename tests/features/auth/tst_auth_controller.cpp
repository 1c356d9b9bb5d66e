/*
 * Tests signing out from a page and the return to the login page, with a real Navigator and a fake
 * cloud. init() signs the test account in and registers two cleanups that note their names in
 * m_cleanups, so a test can tell whether signing out reached them. The sign-out tests start the
 * controller's task, wait for its dialog through openDialog(), act on it, and only then wait for
 * the task's answer.
 */
#include "auth_test_support.h"

#include "platform/async/wait_for.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/navigation/navigator.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/auth/presentation/controllers/auth_controller.h"
#include "src/features/auth/presentation/pages/login_page.h"
#include "testing/cloud/cloud_test_environment.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const FakeCloudAccount martin{QStringLiteral("dr.martin@example.com"),
                              QStringLiteral("Tr3s-secret"), QStringLiteral("uid-martin"), false};
} // namespace

class TestAuthController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<CloudTestEnvironment>();
        registerAuthFeature();
        m_env->cloud().addAccount(martin);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        // The same test object serves every case, so the names noted by the last one are dropped.
        m_cleanups.clear();
        SignOutCleanup::add(QStringLiteral("patientList"),
                            [this]() { m_cleanups.append(QStringLiteral("patientList")); });
        SignOutCleanup::add(QStringLiteral("webSocket"),
                            [this]() { m_cleanups.append(QStringLiteral("webSocket")); });

        m_window = new QWidget();
        m_window->resize(800, 600);
        m_navigator = new Navigator(m_window);
        m_navigator->setGeometry(m_window->rect());
        m_page = new QWidget();
        m_page->setObjectName(QStringLiteral("HomeLike"));
        (void)m_navigator->push(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // Takes the navigator and its pages along while the services they may use still exist.
        delete m_window;
        // The registered lambdas hold a pointer to this object and the list is global, so they
        // must not stay behind.
        SignOutCleanup::clear();
        m_env.reset();
        sl().reset();
    }

    void declinedSignOutChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Annuler") << "cancel";
        QTest::newRow("click outside the dialog") << "outside";
        QTest::newRow("Escape") << "escape";
    }

    void declinedSignOutChangesNothing()
    {
        QFETCH(QString, how);
        // The task stays pending while the dialog is open, so it is kept and waited for after the
        // click; waiting here would never reach the click.
        auto task = AuthController::logoutWithConfirmation(m_page);
        SignOutConfirmationDialog* dialog = openDialog();
        QVERIFY(dialog);
        if (how == QLatin1String("cancel")) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        } else if (how == QLatin1String("outside")) {
            // The click lands on the dialog widget itself, near its top left corner, and that
            // counts as outside.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        QCOMPARE(orvanta::waitFor(std::move(task)), false);

        QCOMPARE(heldUserId(), std::optional<QString>(martin.email));
        QVERIFY(m_env->store()->entries().contains(tokenKey()));
        QVERIFY(CloudAuth::instance()->currentUser().has_value());
        QVERIFY(m_cleanups.isEmpty());
        QCOMPARE(m_navigator->currentPage(), m_page.data());
    }

    void confirmedSignOutClearsTheUserAndItsState()
    {
        auto task = AuthController::logoutWithConfirmation(m_page);
        SignOutConfirmationDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(orvanta::waitFor(std::move(task)), true);

        // Signing out leaves an empty id, not an absent one.
        QCOMPARE(heldUserId(), std::optional<QString>(QString()));
        QVERIFY(!m_env->store()->entries().contains(tokenKey()));
        QVERIFY(!CloudAuth::instance()->currentUser().has_value());
        QCOMPARE(m_cleanups,
                 QStringList({QStringLiteral("patientList"), QStringLiteral("webSocket")}));
        // The dialog may outlive the answer by some turns of the event loop.
        QTRY_VERIFY(!m_window->findChild<SignOutConfirmationDialog*>());
    }

    void failingCleanupDoesNotStopTheOthers()
    {
        // Adding under a name already in use replaces that cleanup: patientList now throws and
        // notes nothing, yet names() still lists two.
        SignOutCleanup::add(QStringLiteral("patientList"),
                            []() { throw std::runtime_error("holder already gone"); });
        SignOutCleanup::run();
        QCOMPARE(m_cleanups, QStringList({QStringLiteral("webSocket")}));
        QCOMPARE(SignOutCleanup::names(),
                 QStringList({QStringLiteral("patientList"), QStringLiteral("webSocket")}));
    }

    void loginPageBecomesTheOnlyPage()
    {
        (void)m_navigator->push(new QWidget());
        (void)m_navigator->push(new QWidget());
        // The page from init() and the two pushed here.
        QCOMPARE(m_navigator->depth(), 3);
        AuthController::showLoginPageAsOnlyPage(m_navigator);
        QCOMPARE(m_navigator->depth(), 1);
        QVERIFY(qobject_cast<LoginPage*>(m_navigator->currentPage()));
    }

private:
    SignOutConfirmationDialog* openDialog()
    {
        // Polls every 10 ms for up to 2 s, as the dialog may not be visible at once; null after
        // that, which the callers check.
        QDeadlineTimer deadline(2000);
        while (!deadline.hasExpired()) {
            auto* dialog = m_window->findChild<SignOutConfirmationDialog*>();
            if (dialog && dialog->isVisible()) {
                return dialog;
            }
            QTest::qWait(10);
        }
        return nullptr;
    }

    std::unique_ptr<CloudTestEnvironment> m_env;
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    QPointer<QWidget> m_page;
    QStringList m_cleanups;
};

QTEST_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
