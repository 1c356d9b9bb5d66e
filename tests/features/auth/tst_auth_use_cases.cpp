/*
 * Tests the auth use cases without a window: which id counts as the current user's, how failures
 * become French texts, and what signing in, by password or saved token, and signing out leave
 * behind. The id is looked for in the held id, then the forced id file, then the cloud's e-mail.
 * That order is tested on a use case built by hand around CloudEmailRepository, while the sign-in
 * and sign-out cases call startCloud() and take theirs from the locator, backed by a fake cloud
 * and a store that can be made to fail.
 */
#include "auth_test_support.h"

#include "platform/async/wait_for.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_exception.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/domain/exceptions/auth_exception.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/auth/domain/usecases/get_forced_user_id_use_case.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/auth/domain/usecases/login_with_saved_token_use_case.h"
#include "src/features/auth/domain/usecases/logout_use_case.h"
#include "src/features/auth/domain/utils/auth_error_utility.h"
#include "testing/cloud/cloud_test_environment.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const FakeCloudAccount martin{QStringLiteral("dr.martin@example.com"),
                              QStringLiteral("Tr3s-secret"), QStringLiteral("uid-martin"), false};

// Stands in for the cloud's current user where only its e-mail matters.
class CloudEmailRepository : public IAuthRepository {
public:
    std::optional<QString> email;
    // Counts how often the e-mail is asked for, which shows whether the lookup went as far as the
    // cloud.
    int emailReads = 0;

    QCoro::Task<> login(QString, QString) override { co_return; }
    QCoro::Task<bool> loginWithSavedToken() override { co_return false; }
    QCoro::Task<> logout() override { co_return; }
    std::optional<QString> getCurrentUserEmail() const override
    {
        // The interface makes this method const, so the counter is reached through a cast; the
        // object itself must not be const.
        ++const_cast<CloudEmailRepository*>(this)->emailReads;
        return email;
    }
    std::optional<QString> getCurrentUserUid() const override { return std::nullopt; }
};

// "none" stands for an absent value in the tables.
std::optional<QString> optionalText(const QString& text)
{
    // Only "none" becomes absent; an empty text stays a present, empty value, so the tables can
    // hold both.
    if (text == QLatin1String("none")) {
        return std::nullopt;
    }
    return text;
}

} // namespace

class TestAuthUseCases : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Null in the cases that never called startCloud(), where the reset does nothing.
        m_env.reset();
        sl().reset();
    }

    // Each row gives the held id, the forced file and the cloud's e-mail, and the id that must
    // win. An empty held id is passed over, but an empty or blank forced file is an answer in
    // itself.
    void currentIdOrder_data()
    {
        QTest::addColumn<QString>("heldId");
        QTest::addColumn<bool>("forcedFile");
        QTest::addColumn<QByteArray>("forcedBytes");
        QTest::addColumn<QString>("cloudEmail");
        QTest::addColumn<QString>("expected"); // "error" for NotAuthenticatedException

        const QByteArray noFile;
        QTest::newRow("held id first") << "held@x.fr" << true << QByteArray("forced") << "c@x.fr"
                                       << "held@x.fr";
        QTest::newRow("empty held id skipped for the forced id")
            << "" << true << QByteArray("forced") << "c@x.fr"
            << "forced";
        QTest::newRow("no held id, forced id") << "none" << true << QByteArray("forced") << "none"
                                               << "forced";
        QTest::newRow("empty forced file gives the empty id")
            << "none" << true << QByteArray() << "c@x.fr"
            << "";
        QTest::newRow("blank forced file kept as is")
            << "" << true << QByteArray("  \t ") << "c@x.fr"
            << "  \t ";
        // Nothing is trimmed: the 10 bytes of the file, line break included, are the id.
        QTest::newRow("trailing line break is part of the id")
            << "none" << true << QByteArray("cabinet-7\n") << "none"
            << "cabinet-7\n";
        QTest::newRow("utf-8 forced id")
            << "none" << true << QByteArray("Hélène") << "none" << QString::fromUtf8("Hélène");
        // The bytes 0xff and 0xfe cannot occur in UTF-8, so the file is passed over as a whole,
        // its valid "A" included.
        QTest::newRow("invalid utf-8 counts as no forced id")
            << "none" << true << QByteArray("\xff\xfe\x41") << "c@x.fr"
            << "c@x.fr";
        QTest::newRow("missing file, cloud e-mail") << "none" << false << noFile << "c@x.fr"
                                                    << "c@x.fr";
        QTest::newRow("empty held id, missing file, cloud e-mail")
            << "" << false << noFile << "c@x.fr"
            << "c@x.fr";
        QTest::newRow("nothing at all") << "none" << false << noFile << "none"
                                        << "error";
        QTest::newRow("empty held id and nothing else") << "" << false << noFile << "none"
                                                        << "error";
    }

    void currentIdOrder()
    {
        QFETCH(QString, heldId);
        QFETCH(bool, forcedFile);
        QFETCH(QByteArray, forcedBytes);
        QFETCH(QString, cloudEmail);
        QFETCH(QString, expected);

        // Needed even in rows without a file: the forced id is looked up in the current directory,
        // where a file left by something else would change the answer.
        WorkingDirectory directory;
        QVERIFY(directory.isValid());
        if (forcedFile) {
            QVERIFY(directory.writeForcedId(forcedBytes));
        }
        auto currentUser = std::make_shared<CurrentUserService>();
        currentUser->setUserId(optionalText(heldId));
        auto repository = std::make_shared<CloudEmailRepository>();
        repository->email = optionalText(cloudEmail);
        const GetCurrentIdUseCase useCase(std::make_shared<GetForcedUserIdUseCase>(), currentUser,
                                          repository);

        // With nothing usable in the three sources the lookup throws; the text must be the same
        // through what() and message().
        if (expected == QLatin1String("error")) {
            try {
                (void)useCase.execute();
                QFAIL("no id was expected");
            } catch (const NotAuthenticatedException& error) {
                QCOMPARE(QString::fromUtf8(error.what()), AuthException::kText);
                QCOMPARE(error.message(), AuthException::kText);
            }
            return;
        }
        QCOMPARE(useCase.execute(), expected);
        // The held id and the forced id answer before the cloud is asked.
        const bool heldAnswers = !heldId.isEmpty() && heldId != QLatin1String("none");
        const bool forcedAnswers = forcedFile && expected == QString::fromUtf8(forcedBytes);
        // Checks both directions: for "held id first" the count must be 0, and for "missing file,
        // cloud e-mail" it must be above 0.
        QCOMPARE(repository->emailReads > 0, !heldAnswers && !forcedAnswers);
    }

    void forcedIdFileThatIsAFolderCountsAsNone()
    {
        WorkingDirectory directory;
        QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("_forced_user_id.txt")));
        QCOMPARE(GetForcedUserIdUseCase().getForcedUserId(), std::optional<QString>());
    }

    void forcedIdIsReadFromTheCurrentWorkingDirectory()
    {
        WorkingDirectory first;
        QVERIFY(first.writeForcedId("first"));
        // One object is asked three times while the directory changes under it, which shows that
        // the file is looked up anew each time and not remembered.
        const GetForcedUserIdUseCase useCase;
        QCOMPARE(useCase.getForcedUserId(), std::optional<QString>(QStringLiteral("first")));
        {
            // Moves to an empty folder; its destructor at the closing brace returns to the first
            // one.
            WorkingDirectory second;
            QCOMPARE(useCase.getForcedUserId(), std::optional<QString>());
        }
        QCOMPARE(useCase.getForcedUserId(), std::optional<QString>(QStringLiteral("first")));
    }

    void errorTexts_data()
    {
        // The codes of the table have a text of their own, so the message "m" must not show up in
        // it. Others get the general heading, the code, and a French sentence.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");

        QTest::newRow("invalid-email") << "invalid-email"
                                       << "m" << QStringLiteral("Adresse e-mail invalide.");
        QTest::newRow("user-disabled")
            << "user-disabled"
            << "m" << QStringLiteral("Le compte utilisateur a été désactivé.");
        QTest::newRow("user-not-found")
            << "user-not-found"
            << "m" << QStringLiteral("Aucun utilisateur trouvé avec cet e-mail.");
        QTest::newRow("wrong-password") << "wrong-password"
                                        << "m" << QStringLiteral("Le mot de passe est incorrect.");
        QTest::newRow("invalid-credential")
            << "invalid-credential"
            << "m"
            << QStringLiteral("Les informations d'authentification fournies sont incorrectes ou "
                              "mal formées.");
        // Outside the table: the code for the support, a French sentence for the user, never
        // the cloud's English message.
        QTest::newRow("other code") << "too-many-requests"
                                    << "Access disabled."
                                    << QStringLiteral("Une erreur inconnue est survenue :\n"
                                                      "too-many-requests Trop de demandes de "
                                                      "connexion, réessayez dans quelques "
                                                      "minutes.");
        QTest::newRow("other code without message")
            << "network-request-failed"
            << ""
            << QStringLiteral("Une erreur inconnue est survenue :\nnetwork-request-failed Le "
                              "service de connexion est injoignable, vérifiez votre connexion "
                              "internet.");
        QTest::newRow("code nobody knows")
            << "brand-new-code"
            << "Something new happened."
            << QStringLiteral("Une erreur inconnue est survenue :\nbrand-new-code Le service de "
                              "connexion a refusé la demande.");
    }

    void errorTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        const CloudAuthException error(code, message);
        QCOMPARE(AuthErrorUtility::getErrorMessage(error), expected);
        // The same failure held in an exception_ptr, the form a caller has after catching
        // anything, must give the same text.
        QCOMPARE(AuthErrorUtility::getErrorMessage(std::make_exception_ptr(error)), expected);
    }

    void otherFailuresGiveTheirOwnText()
    {
        QCOMPARE(AuthErrorUtility::getErrorMessage(
                     std::make_exception_ptr(std::runtime_error("socket closed"))),
                 QStringLiteral("Une erreur est survenue.\nsocket closed"));
        // The plain runtime_error above keeps its own what() text under the shorter heading; this
        // one has its English text replaced by a French sentence.
        QCOMPARE(AuthErrorUtility::getErrorMessage(std::make_exception_ptr(
                     CloudNotConfiguredException(QStringLiteral("The cloud is not configured")))),
                 QStringLiteral("Une erreur est survenue.\nLa connexion au cloud n'est pas "
                                "configurée pour cette installation."));
    }

    void emailSignInHoldsTheCloudsEmailAndStoresTheToken()
    {
        startCloud();
        m_env->cloud().addAccount(martin);
        // Typed with capitals on purpose: the account is still found, and the two spellings tell
        // the typed text from the reported one.
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(QStringLiteral("Dr.Martin@Example.com"),
                                                           martin.password));

        // The id is the e-mail the cloud reports, not the text typed.
        QCOMPARE(heldUserId(), std::optional<QString>(martin.email));
        // value() gives an empty text for a missing key, so the next check also fails when nothing
        // was stored.
        const QString token = m_env->store()->entries().value(tokenKey());
        QVERIFY(!token.isEmpty());
        QVERIFY(m_env->cloud().isValidIdToken(token));
        QCOMPARE(sl().get<IAuthRepository>()->getCurrentUserUid(),
                 std::optional<QString>(martin.uid));
    }

    void failedSignInPropagatesAndChangesNothing()
    {
        startCloud();
        m_env->cloud().addAccount(martin);
        // An earlier id is put in place so that a failed sign-in that cleared or replaced it would
        // show.
        sl().get<CurrentUserService>()->setUserId(QStringLiteral("before@x.fr"));
        try {
            orvanta::waitFor(
                sl().get<LoginUseCase>()->execute(martin.email, QStringLiteral("wrong")));
            QFAIL("the sign-in should fail");
        } catch (const CloudAuthException& error) {
            QCOMPARE(error.code(), QStringLiteral("wrong-password"));
        }
        QCOMPARE(heldUserId(), std::optional<QString>(QStringLiteral("before@x.fr")));
        QVERIFY(!m_env->store()->entries().contains(tokenKey()));
    }

    void savedTokenWithNothingStoredAsksNoCloud()
    {
        startCloud();
        // Drops the requests recorded so far, so the count below is that of the use case alone.
        m_env->cloud().clearRecords();
        QCOMPARE(orvanta::waitFor(sl().get<LoginWithSavedTokenUseCase>()->execute()), false);
        QCOMPARE(m_env->cloud().requests().size(), 0);
    }

    void savedTokenSignsInWhenTheCloudTakesIt()
    {
        startCloud();
        m_env->cloud().addAccount(martin);
        // The use case presents the stored id token as a custom token, which the fake cloud takes
        // once this is on.
        m_env->cloud().setAcceptIdTokensAsCustomTokens(true);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        // Signs out of the cloud alone: the stored token stays, which the sign-out use case would
        // have removed.
        orvanta::waitFor(CloudAuth::instance()->signOut());
        QVERIFY(!CloudAuth::instance()->currentUser());

        QCOMPARE(orvanta::waitFor(sl().get<LoginWithSavedTokenUseCase>()->execute()), true);
        QCOMPARE(sl().get<IAuthRepository>()->getCurrentUserEmail(),
                 std::optional<QString>(martin.email));
    }

    void refusedSavedTokenAnswersFalse()
    {
        startCloud();
        // There is a token to try, so the false answer below comes from the cloud's refusal; the
        // request count proves it was asked.
        orvanta::waitFor(m_env->store()->write(tokenKey(), QStringLiteral("not-a-token")));
        QCOMPARE(orvanta::waitFor(sl().get<LoginWithSavedTokenUseCase>()->execute()), false);
        QVERIFY(m_env->cloud().requestCount(QStringLiteral("signInWithCustomToken")) > 0);
    }

    void unreadableStoreFailsTheSavedTokenAttempt()
    {
        startCloud();
        m_env->store()->setFailure(QStringLiteral("keychain locked"));
        QVERIFY_THROWS_EXCEPTION(
            SecureStoreException,
            orvanta::waitFor(sl().get<LoginWithSavedTokenUseCase>()->execute()));
        m_env->store()->setFailure(QString());
    }

    void signOutClearsHeldIdTokenAndCloudUser()
    {
        startCloud();
        m_env->cloud().addAccount(martin);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        QVERIFY(m_env->store()->entries().contains(tokenKey()));

        orvanta::waitFor(sl().get<LogoutUseCase>()->execute());
        // The held id is now present but empty, and no other source answers, so asking for the
        // current id throws.
        QCOMPARE(heldUserId(), std::optional<QString>(QString()));
        QVERIFY(!m_env->store()->entries().contains(tokenKey()));
        QVERIFY(!CloudAuth::instance()->currentUser());
        QVERIFY_THROWS_EXCEPTION(NotAuthenticatedException,
                                 (void)sl().get<GetCurrentIdUseCase>()->execute());
    }

    void failedSignOutKeepsTheHeldId()
    {
        startCloud();
        m_env->cloud().addAccount(martin);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        // Set only after the sign-in, which has to store its token first.
        m_env->store()->setFailure(QStringLiteral("keychain locked"));
        QVERIFY_THROWS_EXCEPTION(SecureStoreException,
                                 orvanta::waitFor(sl().get<LogoutUseCase>()->execute()));
        m_env->store()->setFailure(QString());
        // The error leaves before the held id is cleared, so it must still be there.
        QCOMPARE(heldUserId(), std::optional<QString>(martin.email));
    }

    void signOutKeepsTheForcedIdAnswering()
    {
        WorkingDirectory directory;
        QVERIFY(directory.writeForcedId("poste-3"));
        startCloud();
        m_env->cloud().addAccount(martin);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));
        // The held e-mail wins over the file while signed in; signing out empties it, and the
        // file's id answers from then on.
        QCOMPARE(sl().get<GetCurrentIdUseCase>()->execute(), martin.email);
        orvanta::waitFor(sl().get<LogoutUseCase>()->execute());
        QCOMPARE(sl().get<GetCurrentIdUseCase>()->execute(), QStringLiteral("poste-3"));
    }

    void locatorRowsAreLazySingletons()
    {
        registerAuthFeature();
        QCOMPARE(sl().get<CurrentUserService>(), sl().get<CurrentUserService>());
        QCOMPARE(sl().get<LoginUseCase>(), sl().get<LoginUseCase>());
        QCOMPARE(sl().get<GetCurrentIdUseCase>(), sl().get<GetCurrentIdUseCase>());
        QCOMPARE(sl().get<IAuthRepository>(), sl().get<IAuthRepository>());
        QCOMPARE(sl().get<IAuthDataSource>(), sl().get<IAuthDataSource>());
        const auto rows = sl().registrations();
        QCOMPARE(static_cast<int>(rows.size()), 9); // eight rows and the test's version
        // Leaves out the last row, index 8: it is the version, which registerAuthFeature()
        // registers last as a ready object.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            QCOMPARE(rows[i].kind, ServiceLocator::Kind::Lazy);
        }
    }

private:
    void startCloud()
    {
        // Called by the cases that need it rather than from an init(), as the table cases use no
        // cloud.
        m_env = std::make_unique<CloudTestEnvironment>();
        registerAuthFeature();
    }

    std::unique_ptr<CloudTestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestAuthUseCases)
#include "tst_auth_use_cases.moc"
