/*
 * Drives the sign-in, token and sign-out behaviour of CloudAuth against a fake cloud and a fake
 * secure store, both reached through one environment object built anew for each test. A typical
 * test prepares the fakes, runs an asynchronous call to its end with waitFor, then checks three
 * places: the result or error, the requests the cloud received, and the entries left in the store.
 * Restarting the environment makes CloudAuth start again from the written configuration and the
 * stored session, which is how persistence is tested. Configuration changes therefore have to be
 * written before the restart.
 */
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/storage/app_config.h"
#include "platform/time/clock.h"
#include "testing/cloud/cloud_test_config.h"
#include "testing/cloud/cloud_test_environment.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The one account the fake cloud knows at the start of each test; other e-mail addresses are
// unknown to it.
const FakeCloudAccount alice{QStringLiteral("alice@example.com"), QStringLiteral("s3cret-pass"),
                             QStringLiteral("uid-alice"), false};

// The failure of a sign-in as code and message; empty code when it succeeded or failed
// otherwise (then the other text is the failure's text).
struct Outcome {
    QString code;
    QString message;
    QString what;
    // Tells a CloudAuthException apart from other failures, which fill only the text in what.
    bool authError = false;
};

// Runs the task to its end and turns a thrown failure into data that a test can compare. The
// result of a successful task is thrown away and leaves each field at its default, so callers must
// check code or authError to notice an unexpected success.
template <typename T> Outcome outcomeOf(QCoro::Task<T> task)
{
    Outcome outcome;
    try {
        (void)orvanta::waitFor(std::move(task));
    } catch (const CloudAuthException& error) {
        // This handler has to stand before the general one, which would otherwise take the failure
        // and lose its code and message.
        outcome.authError = true;
        outcome.code = error.code();
        outcome.message = error.message();
        outcome.what = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        outcome.what = QString::fromUtf8(error.what());
    }
    return outcome;
}

// Gives a local port on which nothing listens: binding to port 0 lets the system pick a free one,
// and closing the server releases it. A connection to it is then refused at once instead of
// running into a timeout.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TestCloudAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so scripted failures,
    // requests and stored sessions do not carry over.
    void init()
    {
        m_env = std::make_unique<CloudTestEnvironment>();
        m_env->cloud().addAccount(alice);
    }
    // Destroys the environment before init() builds the next one. Assigning over the old pointer
    // would construct the new environment while the old one still existed.
    void cleanup() { m_env.reset(); }

    void passwordSignInGivesUserAndToken()
    {
        CloudAuth* auth = CloudAuth::instance();
        // Attached before the sign-in, so that the count covers the signal it emits.
        QSignalSpy changed(auth, &CloudAuth::currentUserChanged);
        const CloudUser user =
            orvanta::waitFor(auth->signInWithEmailAndPassword(alice.email, alice.password));
        QCOMPARE(user.uid, alice.uid);
        QCOMPARE(user.email, std::optional<QString>(alice.email));
        QCOMPARE(auth->currentUser(), std::optional<CloudUser>(user));
        QCOMPARE(changed.count(), 1);

        // The identity protocol: the project's key in the query, a JSON body.
        const FakeCloudRequest request = m_env->cloud().requests().first();
        QCOMPARE(request.path, QStringLiteral("/v1/accounts:signInWithPassword"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("key")), m_env->cloud().apiKey());
        QVERIFY(request.header("Content-Type").startsWith("application/json"));
        const QVariantMap body = request.json().toMap();
        QCOMPARE(body.value(QStringLiteral("email")).toString(), alice.email);
        QCOMPARE(body.value(QStringLiteral("password")).toString(), alice.password);
        QCOMPARE(body.value(QStringLiteral("returnSecureToken")).toBool(), true);

        // The token handed out is the one issued, without a refresh.
        const std::optional<QString> token = orvanta::waitFor(auth->getIdToken(false));
        QVERIFY(token);
        QCOMPARE(*token, m_env->cloud().issuedIdTokens().last());
        // A count of zero shows that the token came from the sign-in answer and not from the token
        // endpoint.
        QCOMPARE(m_env->cloud().refreshCount(), 0);

        // Kept in the secure store, without the password.
        const QString stored =
            m_env->store()->entries().value(QString::fromLatin1(CloudAuth::sessionKey));
        QVERIFY(stored.contains(alice.uid));
        QVERIFY(!stored.contains(alice.password));
    }

    // Each row holds the credentials, a script that prepares the fake cloud, the expected code and
    // the expected message. An empty message means that the text is not fixed and only has to be
    // non-empty.
    void signInErrors_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<std::function<void(FakeCloud&)>>("script");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        // For rows that need no preparation. It is wrapped in std::function in each row because
        // the type put into a row must match the column's type exactly.
        const auto nothing = [](FakeCloud&) {
        };
        QTest::newRow("unknown e-mail") << QStringLiteral("bob@example.com") << alice.password
                                        << std::function<void(FakeCloud&)>(nothing)
                                        << QStringLiteral("user-not-found") << QString();
        QTest::newRow("wrong password") << alice.email << QStringLiteral("bad-pass-91")
                                        << std::function<void(FakeCloud&)>(nothing)
                                        << QStringLiteral("wrong-password") << QString();
        QTest::newRow("disabled") << alice.email << alice.password
                                  << std::function<void(FakeCloud&)>([](FakeCloud& cloud) {
                                         cloud.setAccountDisabled(alice.uid, true);
                                     })
                                  << QStringLiteral("user-disabled") << QString();
        QTest::newRow("malformed e-mail") << QStringLiteral("not-an-address") << alice.password
                                          << std::function<void(FakeCloud&)>(nothing)
                                          << QStringLiteral("invalid-email") << QString();
        // The same credentials as in the "wrong password" row. With the protection on, the answer
        // no longer tells whether the e-mail or the password was wrong, so the code becomes the
        // general one.
        QTest::newRow("enumeration protection")
            << alice.email << QStringLiteral("bad-pass-91")
            << std::function<void(FakeCloud&)>(
                   [](FakeCloud& cloud) { cloud.setEmailEnumerationProtection(true); })
            << QStringLiteral("invalid-credential") << QString();
        // A server code without a mapping of its own is lower-cased and its underscores become
        // hyphens; the text after the " : " becomes the message.
        QTest::newRow("other code passes through")
            << alice.email << alice.password
            << std::function<void(FakeCloud&)>([](FakeCloud& cloud) {
                   cloud.failNextSignIn(QStringLiteral(
                       "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been "
                       "temporarily disabled."));
               })
            << QStringLiteral("too-many-attempts-try-later")
            << QStringLiteral("Access to this account has been temporarily disabled.");
        // There is no " : " part here, so only the code is fixed; signInErrors() still demands
        // some message.
        QTest::newRow("other code without detail")
            << alice.email << alice.password
            << std::function<void(FakeCloud&)>([](FakeCloud& cloud) {
                   cloud.failNextSignIn(QStringLiteral("OPERATION_NOT_ALLOWED"));
               })
            << QStringLiteral("operation-not-allowed") << QString();
    }

    void signInErrors()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(std::function<void(FakeCloud&)>, script);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // The script must run before the sign-in, since it sets how the fake cloud will answer.
        script(m_env->cloud());

        const Outcome outcome =
            outcomeOf(CloudAuth::instance()->signInWithEmailAndPassword(email, password));
        // Prints the failure's text when the error was of another kind, which the empty code alone
        // would not explain.
        QVERIFY2(outcome.authError, qPrintable(outcome.what));
        QCOMPARE(outcome.code, code);
        QVERIFY(!outcome.message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(outcome.message, message);
        }
        // The error text may end up in logs, so it must not repeat the password that was typed.
        QVERIFY(!outcome.what.contains(password));
        // A failed attempt leaves neither a user in memory nor a session in the store.
        QCOMPARE(CloudAuth::instance()->currentUser(), std::nullopt);
        QVERIFY(m_env->store()->entries().isEmpty());
    }

    void failedSignInKeepsTheSignedInUser()
    {
        (void)orvanta::waitFor(
            CloudAuth::instance()->signInWithEmailAndPassword(alice.email, alice.password));
        // The second attempt fails while a user is signed in. The user must be replaced only after
        // a success, not cleared when an attempt begins.
        const Outcome outcome = outcomeOf(CloudAuth::instance()->signInWithEmailAndPassword(
            alice.email, QStringLiteral("wrong")));
        QCOMPARE(outcome.code, QStringLiteral("wrong-password"));
        QCOMPARE(CloudAuth::instance()->currentUser()->uid, alice.uid);
    }

    void networkFailureIsASignInError()
    {
        QJsonObject section = cloudConfigSection(m_env->cloud().baseUrl(), m_env->cloud().apiKey(),
                                                 m_env->cloud().projectId());
        // Only the sign-in host is redirected; the rest of the section still points to the running
        // fake cloud.
        section.insert(QStringLiteral("authHost"),
                       QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        writeCloudConfig(section);
        // The running CloudAuth was set up with the old configuration, so the new section takes
        // effect only through the restart.
        m_env->restart();
        const Outcome outcome = outcomeOf(
            CloudAuth::instance()->signInWithEmailAndPassword(alice.email, alice.password));
        QCOMPARE(outcome.code, QStringLiteral("network-request-failed"));
        QVERIFY(!outcome.what.contains(alice.password));
    }

    void wrongApiKeyFails()
    {
        // The address and project are right, so the key is the only reason for the refusal.
        QJsonObject section = cloudConfigSection(
            m_env->cloud().baseUrl(), QStringLiteral("another-key"), m_env->cloud().projectId());
        writeCloudConfig(section);
        m_env->restart();
        const Outcome outcome = outcomeOf(
            CloudAuth::instance()->signInWithEmailAndPassword(alice.email, alice.password));
        QVERIFY(outcome.authError);
        // The server's own explanation has to reach the message, because the general code alone
        // would not lead anyone to the key.
        QVERIFY2(outcome.message.contains(QLatin1String("API key not valid")),
                 qPrintable(outcome.message));
    }

    void unreachableSecureStoreFailsTheSignIn()
    {
        // The credentials are valid and the cloud accepts them; only saving the session fails. The
        // sign-in then counts as failed as a whole, so nobody is signed in with a session that a
        // restart would lose.
        m_env->store()->setFailure(QStringLiteral("No Secret Service"));
        const Outcome outcome = outcomeOf(
            CloudAuth::instance()->signInWithEmailAndPassword(alice.email, alice.password));
        QCOMPARE(outcome.code, QStringLiteral("keychain-error"));
        QVERIFY(outcome.message.contains(QLatin1String("No Secret Service")));
        QCOMPARE(CloudAuth::instance()->currentUser(), std::nullopt);
    }

    void customTokenSignIn()
    {
        // The fake cloud accepts only custom tokens registered beforehand, each tied to a user id.
        m_env->cloud().addCustomToken(QStringLiteral("custom-token-1"), alice.uid);
        const CloudUser user = orvanta::waitFor(
            CloudAuth::instance()->signInWithCustomToken(QStringLiteral("custom-token-1")));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(user, (CloudUser{alice.uid, alice.email}));
        QCOMPARE(CloudAuth::instance()->currentUser(), std::optional<CloudUser>(user));
        QCOMPARE(m_env->cloud().requestCount(QStringLiteral("accounts:signInWithCustomToken")), 1);
        const QVariantMap body = m_env->cloud().requests().first().json().toMap();
        QCOMPARE(body.value(QStringLiteral("token")).toString(), QStringLiteral("custom-token-1"));
        QCOMPARE(body.value(QStringLiteral("returnSecureToken")).toBool(), true);
    }

    void customTokenForUserWithoutEmail()
    {
        // No account was added for this id, so the answer carries no e-mail.
        m_env->cloud().addCustomToken(QStringLiteral("custom-token-2"), QStringLiteral("uid-x"));
        const CloudUser user = orvanta::waitFor(
            CloudAuth::instance()->signInWithCustomToken(QStringLiteral("custom-token-2")));
        QCOMPARE(user.uid, QStringLiteral("uid-x"));
        // A missing e-mail is an absent value, not an empty string.
        QCOMPARE(user.email, std::nullopt);
    }

    void rejectedCustomToken()
    {
        const Outcome outcome =
            outcomeOf(CloudAuth::instance()->signInWithCustomToken(QStringLiteral("not-a-token")));
        QCOMPARE(outcome.code, QStringLiteral("invalid-custom-token"));
        QCOMPARE(CloudAuth::instance()->currentUser(), std::nullopt);
    }

    void userSurvivesARestart()
    {
        (void)orvanta::waitFor(
            CloudAuth::instance()->signInWithEmailAndPassword(alice.email, alice.password));
        const QString token = *orvanta::waitFor(CloudAuth::instance()->getIdToken(false));

        // Drops the state in memory first. The check that nobody is signed in proves that the user
        // found after the restart came from the store.
        CloudApp::resetForTesting();
        QCOMPARE(CloudAuth::instance()->currentUser(), std::nullopt);
        m_env->restart();
        // CloudAuth::instance() is asked again after each reset; a pointer taken earlier must not
        // be used across it.
        QCOMPARE(CloudAuth::instance()->currentUser(),
                 std::optional<CloudUser>(CloudUser{alice.uid, alice.email}));
        const int requestsBefore = static_cast<int>(m_env->cloud().requests().size());
        QCOMPARE(*orvanta::waitFor(CloudAuth::instance()->getIdToken(false)), token);
        // An unchanged request count shows that the restored token was used as it was, without a
        // refresh or a new sign-in.
        QCOMPARE(m_env->cloud().requests().size(), requestsBefore);
    }

    void sessionOfAnotherProjectIsNotRestored()
    {
        (void)orvanta::waitFor(
            CloudAuth::instance()->signInWithEmailAndPassword(alice.email, alice.password));
        // The server and key stay the same and only the project differs, so the session is still
        // in the store but belongs to another project.
        writeCloudConfig(cloudConfigSection(m_env->cloud().baseUrl(), m_env->cloud().apiKey(),
                                            QStringLiteral("other-project")));
        m_env->restart();
        QCOMPARE(CloudAuth::instance()->currentUser(), std::nullopt);
    }

    void unreadableStoreAtStartLeavesNobodySignedIn()
    {
        (void)orvanta::waitFor(
            CloudAuth::instance()->signInWithEmailAndPassword(alice.email, alice.password));
        // Set after the sign-in, so a valid session exists but cannot be read. The start must get
        // through this without an exception and without a user.
        m_env->store()->setFailure(QStringLiteral("locked"));
        m_env->restart();
        QCOMPARE(CloudAuth::instance()->currentUser(), std::nullopt);
    }

    void forcedRefreshFetchesANewToken()
    {
        CloudAuth* auth = CloudAuth::instance();
        (void)orvanta::waitFor(auth->signInWithEmailAndPassword(alice.email, alice.password));
        const QString first = *orvanta::waitFor(auth->getIdToken(false));
        // Forcing asks the server even though the first token is still valid.
        const QString second = *orvanta::waitFor(auth->getIdToken(true));
        QVERIFY(second != first);
        QVERIFY(m_env->cloud().isValidIdToken(second));
        QCOMPARE(m_env->cloud().refreshCount(), 1);
        const QString third = *orvanta::waitFor(auth->getIdToken(true));
        QVERIFY(third != second);
        QCOMPARE(m_env->cloud().refreshCount(), 2);
        // Without force the newest token is returned from memory, so the refresh count stays at 2.
        QCOMPARE(*orvanta::waitFor(auth->getIdToken(false)), third);
        QCOMPARE(m_env->cloud().refreshCount(), 2);

        // The secure token protocol: a form body with the refresh token.
        const FakeCloudRequest request = m_env->cloud().requests().last();
        QCOMPARE(request.path, QStringLiteral("/v1/token"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("key")), m_env->cloud().apiKey());
        QVERIFY(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        QVERIFY(request.body.startsWith("grant_type=refresh_token&refresh_token="));

        // The refreshed token is what a restart finds.
        m_env->restart();
        // Checks that a refresh also updates the stored session; otherwise the restart would bring
        // back an older token.
        QCOMPARE(*orvanta::waitFor(CloudAuth::instance()->getIdToken(false)), third);
    }

    void expiredTokenIsRefreshedWithoutForce()
    {
        auto clock = std::make_shared<VirtualClock>();
        CloudAuth* auth = CloudAuth::instance();
        // Must be set before the sign-in, so that the token's expiry is reckoned on the virtual
        // clock.
        auth->setClock(clock);
        m_env->cloud().setTokenLifetimeSeconds(3600);
        (void)orvanta::waitFor(auth->signInWithEmailAndPassword(alice.email, alice.password));
        const QString first = *orvanta::waitFor(auth->getIdToken(false));
        // The lifetime is 3,600,000 ms and a refresh is due one margin before its end. This step
        // stops 1000 ms short of that point, so the first token is still handed out.
        clock->advanceMs(3600 * 1000 - CloudAuth::refreshMarginMs - 1000);
        QCOMPARE(*orvanta::waitFor(auth->getIdToken(false)), first);
        // Moves to 1000 ms past the point where the refresh is due, though the token itself has
        // not expired yet. The next unforced call must fetch a new one.
        clock->advanceMs(2000);
        const QString second = *orvanta::waitFor(auth->getIdToken(false));
        QVERIFY(second != first);
        QCOMPARE(m_env->cloud().refreshCount(), 1);
    }

    void refusedRefresh()
    {
        CloudAuth* auth = CloudAuth::instance();
        (void)orvanta::waitFor(auth->signInWithEmailAndPassword(alice.email, alice.password));
        m_env->cloud().revokeRefreshTokens(alice.uid);
        // Forced, because an unforced call would return the token still held and never meet the
        // revoked refresh token.
        const Outcome outcome = outcomeOf(auth->getIdToken(true));
        QCOMPARE(outcome.code, QStringLiteral("token-expired"));
    }

    void noTokenWithoutUser()
    {
        // Even a forced call gives an absent value instead of an error when nobody is signed in,
        // and it sends nothing to the cloud.
        QCOMPARE(orvanta::waitFor(CloudAuth::instance()->getIdToken(true)), std::nullopt);
        QVERIFY(m_env->cloud().requests().isEmpty());
    }

    void signOut()
    {
        CloudAuth* auth = CloudAuth::instance();
        (void)orvanta::waitFor(auth->signInWithEmailAndPassword(alice.email, alice.password));
        // Created after the sign-in, so the count of 1 belongs to the sign-out alone.
        QSignalSpy changed(auth, &CloudAuth::currentUserChanged);
        orvanta::waitFor(auth->signOut());
        QCOMPARE(auth->currentUser(), std::nullopt);
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_env->store()->entries().isEmpty());
        QCOMPARE(orvanta::waitFor(auth->getIdToken(false)), std::nullopt);
        // The restart shows that no stored session brings the user back.
        m_env->restart();
        QCOMPARE(CloudAuth::instance()->currentUser(), std::nullopt);
    }

    void signOutFailureOfTheStorePropagates()
    {
        CloudAuth* auth = CloudAuth::instance();
        (void)orvanta::waitFor(auth->signInWithEmailAndPassword(alice.email, alice.password));
        m_env->store()->setFailure(QStringLiteral("locked"));
        // The caller learns that the stored session could not be removed, and the exception is the
        // store's own type, not a CloudAuthException.
        QVERIFY_THROWS_EXCEPTION(SecureStoreException, orvanta::waitFor(auth->signOut()));
        // The user in memory is gone in spite of the exception.
        QCOMPARE(auth->currentUser(), std::nullopt);
    }

    void signOutWithNobodySignedInSucceedsQuietly()
    {
        // The failing store would show up as an exception from waitFor and fail the test, so a
        // quiet return proves that its failure does not reach the caller here.
        m_env->store()->setFailure(QStringLiteral("locked"));
        orvanta::waitFor(CloudAuth::instance()->signOut());
        QVERIFY(m_env->cloud().requests().isEmpty());
    }

private:
    // Owns the fake cloud and store of the current test; it is null between cleanup() and the next
    // init().
    std::unique_ptr<CloudTestEnvironment> m_env;
};

// Starts a QCoreApplication, which gives the network calls an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestCloudAuth)
#include "tst_cloud_auth.moc"
