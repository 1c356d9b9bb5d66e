/*
 * Drives the login page in a real window against a fake cloud: the automatic sign-in, by forced
 * id, saved token or the cloud's user, and the form with its errors, keyboard and focus. init()
 * builds the directory, cloud, locator and window; a test then changes what it needs and calls
 * openPage(), or openFormPage() when it wants the form. The page leaves through the nextPage
 * callback, which records in m_navigation what held at that instant. HangingSecureStore stands for
 * a store that does not answer, and cleanup() has to let its calls end.
 */
#include "auth_test_support.h"

#include "platform/async/wait_for.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/secure_store.h"
#include "platform/time/clock.h"
#include "platform/time/loop_stop.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/auth/presentation/pages/login_page.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const FakeCloudAccount martin{QStringLiteral("dr.martin@example.com"),
                              QStringLiteral("Tr3s-secret"), QStringLiteral("uid-martin"), false};

// A credential store whose reads (or writes) never come back until the test case ends.
class HangingSecureStore : public SecureStore {
public:
    enum class Hang { Reads, Writes };
    explicit HangingSecureStore(Hang hang)
        : m_hang(hang)
    {}

    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // Only the chosen kind of call hangs; the other returns at once. Once released, a read
        // answers that nothing is stored.
        if (m_hang == Hang::Reads) {
            co_await hang();
        }
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        if (m_hang == Hang::Writes) {
            co_await hang();
        }
    }
    QCoro::Task<> remove(QString) override { co_return; }

    // Lets every hanging call return, at once.
    void release() { m_gate->stop(); }
    int hanging() const { return m_hanging; }

private:
    QCoro::Task<> hang()
    {
        // Counted up before the wait and down after it, so 0 means that no call is still inside;
        // cleanup() relies on it.
        ++m_hanging;
        // The sleep of 24 hours, 86,400,000 ms, is in effect endless for a test and fits an int.
        // Stopping m_gate ends it early.
        co_await Clock::system()->sleepMs(24 * 3600 * 1000, m_gate);
        --m_hanging;
    }

    Hang m_hang;
    int m_hanging = 0;
    std::shared_ptr<LoopStop> m_gate = std::make_shared<LoopStop>();
};

// What the page showed at the moment it navigated.
struct Navigation {
    bool happened = false;
    // -1 tells "never recorded" from 0 requests, which is a result a test expects.
    int cloudRequests = -1;
    std::optional<QString> heldId;
    bool waitingShown = false;
};

} // namespace

class TestLoginPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ToastWidget::setAnimationsEnabled(false);
        AppThemeData::apply(qApp);
    }

    void init()
    {
        // Comes first so that the page looks for a forced id in an empty folder and not where the
        // tests were started.
        m_directory = std::make_unique<WorkingDirectory>();
        m_env = std::make_unique<CloudTestEnvironment>();
        registerAuthFeature();
        m_env->cloud().clearRecords();
        m_navigation = Navigation{};
        m_window = new QWidget();
        m_window->resize(900, 720);
        m_navigator = new Navigator(m_window);
        m_navigator->setGeometry(m_window->rect());
        m_host = new ToastHost(m_window);
    }

    void cleanup()
    {
        // The spy goes before the page it watches, and the page, deleted with the window, goes
        // before the hanging calls are released, so a released call finds no living page to act
        // on.
        m_finished.reset();
        delete m_window;
        m_page.clear();
        // The calls left hanging end before the cloud and the services they use go.
        if (m_hangingStore) {
            m_hangingStore->release();
            // The calls may need some turns of the event loop to end after release(), so the loop
            // runs until the count is 0.
            QTRY_COMPARE(m_hangingStore->hanging(), 0);
            m_hangingStore.reset();
        }
        m_env.reset();
        sl().reset();
        m_directory.reset();
    }

    void forcedIdSignsInBeforeAnyCloudCall()
    {
        QVERIFY(m_directory->writeForcedId("poste-12"));
        // The cloud still holds a user, with the token of its e-mail sign-in stored.
        m_env->cloud().addAccount(martin);
        // Lets the stored id token count as a custom token, so the automatic sign-in can still
        // succeed after the forced id has.
        m_env->cloud().setAcceptIdTokensAsCustomTokens(true);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        // Only the held id is dropped; the cloud's user and the stored token stay for the page to
        // find.
        sl().get<CurrentUserService>()->setUserId(std::nullopt);
        m_env->cloud().clearRecords();

        openPage();
        QTRY_VERIFY(m_navigation.happened);
        // Recorded at the moment of navigating: later the automatic sign-in does ask the cloud,
        // once, as checked below.
        QCOMPARE(m_navigation.cloudRequests, 0);
        QVERIFY(m_navigation.waitingShown);
        QCOMPARE(m_navigation.heldId, std::optional<QString>(QStringLiteral("poste-12")));
        // The next page took the place of the login page instead of being stacked on it.
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_navigator->currentPage()->objectName(), QStringLiteral("NextPage"));

        // The automatic sign-in still runs; the cloud's e-mail then replaces the forced id.
        QTRY_COMPARE(heldUserId(), std::optional<QString>(martin.email));
        QCOMPARE(m_env->cloud().requestCount(QStringLiteral("signInWithCustomToken")), 1);
        QCOMPARE(m_host->toasts().size(), 0);
    }

    void noTokenAndNoCloudUserShowTheFormAtOnce()
    {
        openPage();
        // The signal may have come while openPage() waited for the window, and wait() only sees
        // new ones; the count covers that case.
        QVERIFY(m_finished->count() > 0 || m_finished->wait(2000));
        QVERIFY(m_page->formView()->isVisible());
        QVERIFY(!m_page->waitingView()->isVisible());
        QVERIFY(!m_page->isAutomaticSignInOn());
        QVERIFY(!m_navigation.happened);
        QCOMPARE(m_host->toasts().size(), 0);
        QCOMPARE(m_env->cloud().requests().size(), 0);
        QCOMPARE(m_page->versionLabel()->text(), QStringLiteral("Version 2.4.1+17"));
    }

    void cloudUserSignsInAutomatically()
    {
        m_env->cloud().addAccount(martin);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        // Without this the id from the sign-in above would still be held, and the check below
        // could pass on that id alone.
        sl().get<CurrentUserService>()->setUserId(std::nullopt);

        openPage();
        QTRY_VERIFY(m_navigation.happened);
        QCOMPARE(m_navigation.heldId, std::optional<QString>(martin.email));
        QVERIFY(m_navigation.waitingShown);
    }

    void hangingSavedTokenAttemptEndsInAnErrorToast()
    {
        m_hangingStore = std::make_shared<HangingSecureStore>(HangingSecureStore::Hang::Reads);
        // Must come before anything asks for a use case: the sign-in rows are lazy, so those built
        // from now on meet this store.
        sl().registerSingleton<SecureStore>(m_hangingStore);
        // 150 ms instead of the usual 20 s, so the attempt times out within the test.
        openPage(150);
        QTRY_VERIFY(m_page->waitingView()->isVisible());
        saveShot(QStringLiteral("login_waiting.png"));
        QVERIFY(m_finished->count() > 0 || m_finished->wait(5000));

        QVERIFY(m_page->formView()->isVisible());
        const QList<ToastWidget*> toasts = m_host->toasts();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0]->type(), ToastType::Error);
        // Title and description are joined because either may carry the text.
        QVERIFY2((toasts[0]->title() + toasts[0]->description())
                     .contains(LoginPage::kSavedTokenTimeoutText),
                 qPrintable(toasts[0]->description()));
        QVERIFY(!m_navigation.happened);
    }

    void blanksAroundEmailAndPasswordAreTrimmed()
    {
        m_env->cloud().addAccount(martin);
        openFormPage();
        QTest::keyClicks(m_page->emailField(), QStringLiteral("  dr.martin@example.com \t"));
        QTest::keyClicks(m_page->passwordField(), QStringLiteral(" Tr3s-secret  "));
        QTest::mouseClick(m_page->signInButton(), Qt::LeftButton);

        QTRY_VERIFY(m_navigation.happened);
        QCOMPARE(m_navigation.heldId, std::optional<QString>(martin.email));
        // The held id is the cloud's e-mail and says nothing of the text sent, so the blanks are
        // checked in the request itself.
        const QVariantMap body = lastPasswordSignIn();
        QCOMPARE(body.value(QStringLiteral("email")).toString(), martin.email);
        QCOMPARE(body.value(QStringLiteral("password")).toString(), martin.password);
    }

    // Each refusal the cloud can give: its French text under the fields, and the keyboard in
    // the field at fault (the e-mail for a failure about the e-mail or the account, the
    // password for any other).
    void failedFormSignInShowsTheFrenchTextUnderTheFields_data()
    {
        // restFailure makes the fake cloud refuse the next sign-in with that code, whatever was
        // typed; when empty the account decides. cloudDown stops the cloud altogether.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("restFailure");
        QTest::addColumn<bool>("cloudDown");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("emailAtFault");

        QTest::newRow("wrong password")
            << martin.email << "wrong" << QString() << false
            << QStringLiteral("Le mot de passe est incorrect.") << false;
        QTest::newRow("unknown user")
            << "nobody@example.com" << martin.password << QString() << false
            << QStringLiteral("Aucun utilisateur trouvé avec cet e-mail.") << true;
        QTest::newRow("invalid e-mail")
            << "pas-une-adresse" << martin.password << QString() << false
            << QStringLiteral("Adresse e-mail invalide.") << true;
        QTest::newRow("disabled account")
            << martin.email << martin.password << "USER_DISABLED" << false
            << QStringLiteral("Le compte utilisateur a été désactivé.") << true;
        // The cloud does not say which of the two is wrong.
        QTest::newRow("invalid credentials")
            << martin.email << "wrong"
            << "INVALID_LOGIN_CREDENTIALS" << false
            << QStringLiteral(
                   "Les informations d'authentification fournies sont incorrectes ou mal formées.")
            << false;
        QTest::newRow("no password") << martin.email << QString() << QString() << false
                                     << QStringLiteral("Une erreur inconnue est survenue :\n"
                                                       "missing-password Saisissez votre mot de "
                                                       "passe.")
                                     << false;
        // The code before the colon becomes lower case with hyphens, too-many-attempts-try-later,
        // and the English text after it is dropped.
        QTest::newRow("code outside the table")
            << martin.email << martin.password
            << "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily "
               "disabled"
            << false
            << QStringLiteral("Une erreur inconnue est survenue :\ntoo-many-attempts-try-later "
                              "Trop de tentatives de connexion, l'accès au compte est suspendu "
                              "quelques minutes.")
            << false;
        QTest::newRow("cloud unreachable")
            << martin.email << martin.password << QString() << true
            << QStringLiteral("Une erreur inconnue est survenue :\nnetwork-request-failed Le "
                              "service de connexion est injoignable, vérifiez votre connexion "
                              "internet.")
            << false;
    }

    void failedFormSignInShowsTheFrenchTextUnderTheFields()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, restFailure);
        QFETCH(bool, cloudDown);
        QFETCH(QString, expected);
        QFETCH(bool, emailAtFault);

        m_env->cloud().addAccount(martin);
        if (!restFailure.isEmpty()) {
            m_env->cloud().failNextSignIn(restFailure);
        }
        if (cloudDown) {
            // Stopped before the page opens, which works because with no token and no cloud user
            // the page reaches its form without a request.
            m_env->cloud().stop();
        }
        openFormPage();
        QTest::keyClicks(m_page->emailField(), email);
        QTest::keyClicks(m_page->passwordField(), password);
        QTest::mouseClick(m_page->signInButton(), Qt::LeftButton);

        QTRY_VERIFY(m_page->errorLabel()->isVisible());
        QCOMPARE(m_page->errorLabel()->text(), expected);
        QCOMPARE(m_page->errorText(), std::optional<QString>(expected));
        // Under the fields, and the fields keep what was typed.
        QVERIFY(m_page->errorLabel()->mapTo(m_page, QPoint(0, 0)).y() >
                m_page->passwordField()->mapTo(m_page, QPoint(0, 0)).y());
        QCOMPARE(m_page->emailField()->text(), email);
        QCOMPARE(m_page->passwordField()->text(), password);
        // The e-mail field carries the error mark in each row, even when the password is at fault;
        // the focus tells the two apart.
        QCOMPARE(m_page->emailField()->property("error").toBool(), true);
        // The text can appear before the sign-in has fully ended, so the end is waited for before
        // the button is checked.
        QTRY_VERIFY(!m_page->isSigningIn());
        QVERIFY(m_page->signInButton()->isEnabled());
        QCOMPARE(m_page->signInButton()->text(), QStringLiteral("Se connecter"));
        QVERIFY(!m_navigation.happened);
        QCOMPARE(m_host->toasts().size(), 0);
        // The keyboard is back in the field at fault, its text selected: what is typed next
        // replaces it, and the other field keeps its text.
        QLineEdit* atFault = emailAtFault ? m_page->emailField() : m_page->passwordField();
        QLineEdit* other = emailAtFault ? m_page->passwordField() : m_page->emailField();
        QTRY_VERIFY(atFault->hasFocus());
        // Holds for the empty password too, where both texts are empty.
        QCOMPARE(atFault->selectedText(), atFault->text());
        for (const char key : {'n', 'e', 'w'}) {
            // Sent to the window, not to a field, so the keys go where the focus is: "wrong"
            // selected becomes "new", while without the selection it would keep its old letters.
            QTest::keyClick(m_window->windowHandle(), key);
        }
        QCOMPARE(atFault->text(), QStringLiteral("new"));
        QCOMPARE(other->text(), emailAtFault ? password : email);
    }

    void formIsDisabledWhileSigningIn()
    {
        // The sign-in itself succeeds; storing its token never ends.
        m_hangingStore = std::make_shared<HangingSecureStore>(HangingSecureStore::Hang::Writes);
        sl().registerSingleton<SecureStore>(m_hangingStore);
        m_env->cloud().addAccount(martin);
        openFormPage();
        QTest::keyClicks(m_page->emailField(), martin.email);
        QTest::keyClicks(m_page->passwordField(), martin.password);
        QTest::mouseClick(m_page->signInButton(), Qt::LeftButton);

        // The state is set by the click itself, with no wait and before the store has answered.
        QVERIFY(m_page->isSigningIn());
        QTRY_COMPARE(m_env->cloud().requestCount(QStringLiteral("signInWithPassword")), 1);
        QVERIFY(m_page->isSigningIn());
        QVERIFY(!m_page->emailField()->isEnabled());
        QVERIFY(!m_page->passwordField()->isEnabled());
        QVERIFY(!m_page->signInButton()->isEnabled());
        // The progress ring takes the place of the button's text.
        QVERIFY(m_page->signInButton()->text().isEmpty());
        QVERIFY(m_page->signInButton()
                    ->findChild<QWidget*>(QStringLiteral("ProgressRing"))
                    ->isVisible());
        QVERIFY(!m_page->errorLabel()->isVisible());
        QVERIFY(!m_navigation.happened);
        // The cloud's answer is in and the sign-in waits on the store, which the case's end
        // releases: nothing of it is left for the next case to meet.
        QTRY_COMPARE(m_hangingStore->hanging(), 1);
    }

    // Enter signs in from the password field, and from the e-mail field once a password is
    // typed; in the e-mail field with no password yet it goes on to the password.
    void enterSignsIn_data()
    {
        QTest::addColumn<bool>("inPasswordField");
        QTest::addColumn<int>("key");
        QTest::newRow("return in the password") << true << int(Qt::Key_Return);
        QTest::newRow("keypad enter in the password") << true << int(Qt::Key_Enter);
        QTest::newRow("return in the e-mail") << false << int(Qt::Key_Return);
    }

    void enterSignsIn()
    {
        QFETCH(bool, inPasswordField);
        QFETCH(int, key);
        m_env->cloud().addAccount(martin);
        openFormPage();
        QTest::keyClicks(m_page->emailField(), martin.email);
        // No password yet, so this only moves the focus; the count of 0 shows that no sign-in was
        // sent.
        QTest::keyClick(m_page->emailField(), Qt::Key_Return);
        QTRY_VERIFY(m_page->passwordField()->hasFocus());
        QCOMPARE(m_env->cloud().requestCount(QStringLiteral("signInWithPassword")), 0);
        QTest::keyClicks(m_page->passwordField(), martin.password);
        // In the third row the focus is in the password field, yet the key is sent to the e-mail
        // field directly.
        QTest::keyClick(inPasswordField ? m_page->passwordField() : m_page->emailField(),
                        Qt::Key(key));
        QTRY_VERIFY(m_navigation.happened);
        // Exactly one: the first Enter sent nothing and the second did not send twice.
        QCOMPARE(m_env->cloud().requestCount(QStringLiteral("signInWithPassword")), 1);
        QCOMPARE(m_navigation.heldId, std::optional<QString>(martin.email));
    }

    void eyeButtonShowsAndHidesThePassword()
    {
        openFormPage();
        QCOMPARE(m_page->passwordField()->echoMode(), QLineEdit::Password);
        QVERIFY(!m_page->isPasswordVisible());
        // cacheKey() identifies an icon's content, so a different key after the toggle means that
        // a different icon was set.
        const qint64 hiddenIcon = m_page->passwordVisibilityAction()->icon().cacheKey();
        m_page->passwordVisibilityAction()->trigger();
        QCOMPARE(m_page->passwordField()->echoMode(), QLineEdit::Normal);
        QVERIFY(m_page->passwordVisibilityAction()->icon().cacheKey() != hiddenIcon);
        m_page->passwordVisibilityAction()->trigger();
        QCOMPARE(m_page->passwordField()->echoMode(), QLineEdit::Password);
    }

    void screenshotOfTheFormWithAnError()
    {
        m_env->cloud().addAccount(martin);
        openFormPage();
        QTest::keyClicks(m_page->emailField(), martin.email);
        QTest::keyClicks(m_page->passwordField(), QStringLiteral("mauvais"));
        QTest::mouseClick(m_page->signInButton(), Qt::LeftButton);
        QTRY_VERIFY(m_page->errorLabel()->isVisible());
        // The page gives the focus back to a field when a sign-in fails, which would undo a
        // clearing done too early.
        QTRY_VERIFY(!m_page->isSigningIn());
        // No cursor or selection in the picture; the short wait lets the fields be painted again.
        m_page->emailField()->clearFocus();
        m_page->passwordField()->clearFocus();
        QTest::qWait(50);

        QVERIFY(saveShot(QStringLiteral("login_error.png")));
    }

private:
    bool saveShot(const QString& name) const { return saveScreenshot(m_window, name); }

    void openPage(int savedTokenTimeoutMs = 20000)
    {
        LoginPageOptions options;
        options.savedTokenTimeoutMs = savedTokenTimeoutMs;
        // Called by the page as it navigates. The state is copied here because it can change soon
        // after: the held id, for one, may be replaced by the cloud's e-mail.
        options.nextPage = [this](QWidget* parent) {
            m_navigation.happened = true;
            m_navigation.cloudRequests = static_cast<int>(m_env->cloud().requests().size());
            m_navigation.heldId = heldUserId();
            // m_page is null once the page is destroyed, so it is checked before use.
            m_navigation.waitingShown = m_page && m_page->waitingView()->isVisible();
            auto* next = new QWidget(parent);
            next->setObjectName(QStringLiteral("NextPage"));
            return next;
        };
        m_page = new LoginPage(nullptr, options);
        // Set up before the page is pushed and shown, so a signal sent from then on is counted.
        m_finished =
            std::make_unique<QSignalSpy>(m_page.data(), &LoginPage::automaticSignInFinished);
        (void)m_navigator->push(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void openFormPage()
    {
        openPage();
        QVERIFY(m_finished->count() > 0 || m_finished->wait(2000));
        QVERIFY(m_page->formView()->isVisible());
        // A widget has the focus only in the active window, so the focus checks would fail without
        // this.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    QVariantMap lastPasswordSignIn() const
    {
        // Later matches overwrite earlier ones, which leaves the last; without one the map is
        // empty.
        QVariantMap body;
        for (const FakeCloudRequest& request : m_env->cloud().requests()) {
            if (request.path.endsWith(QStringLiteral("signInWithPassword"))) {
                body = request.json().toMap();
            }
        }
        return body;
    }

    std::unique_ptr<WorkingDirectory> m_directory;
    std::unique_ptr<CloudTestEnvironment> m_env;
    Navigation m_navigation;
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    ToastHost* m_host = nullptr;
    // Becomes null by itself when the page is deleted, be it with the window or earlier.
    QPointer<LoginPage> m_page;
    std::unique_ptr<QSignalSpy> m_finished;
    // Null unless the case uses a hanging store. The locator shares it; this copy is what
    // cleanup() releases.
    std::shared_ptr<HangingSecureStore> m_hangingStore;
};

QTEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
