/*
 * Turns a sign-in failure into the French text shown to the user. An exception pointer is rethrown
 * to recover its type, then the overload for std::exception picks the wording: cloud sign-in
 * errors go by code through messageForCode(), which falls back on frenchSentenceForCode(), and
 * other failures get a general first line followed by their cause. concernsTheEmail() sorts the
 * same codes for another purpose, the choice of the field to correct. Nothing is kept between
 * calls.
 */
#include "src/features/auth/domain/utils/auth_error_utility.h"

#include "platform/async/fire_and_forget.h"
#include "platform/cloud/cloud_exception.h"
#include "platform/storage/app_config.h"

#include <algorithm>
#include <iterator>

namespace orvanta {

namespace {
// Ends with a line break, so the cause appended to it starts on a line of its own.
const QString kOtherFailurePrefix = QStringLiteral("Une erreur est survenue.\n");
} // namespace

QString AuthErrorUtility::messageForCode(const QString& code, const QString& message)
{
    if (code == QLatin1String("invalid-email")) {
        return QStringLiteral("Adresse e-mail invalide.");
    }
    if (code == QLatin1String("user-disabled")) {
        return QStringLiteral("Le compte utilisateur a été désactivé.");
    }
    if (code == QLatin1String("user-not-found")) {
        return QStringLiteral("Aucun utilisateur trouvé avec cet e-mail.");
    }
    if (code == QLatin1String("wrong-password")) {
        return QStringLiteral("Le mot de passe est incorrect.");
    }
    if (code == QLatin1String("invalid-credential")) {
        return QStringLiteral(
            "Les informations d'authentification fournies sont incorrectes ou mal formées.");
    }
    // The cloud's own message is English: the user reads a French sentence, the code stays for
    // whoever the text is sent to.
    Q_UNUSED(message);
    // Codes without a branch above keep the code in the text. For example "too-many-requests"
    // gives "Une erreur inconnue est survenue :", then on the next line "too-many-requests Trop de
    // demandes de connexion, réessayez dans quelques minutes."
    return QStringLiteral("Une erreur inconnue est survenue :\n") + code + QLatin1Char(' ') +
           frenchSentenceForCode(code) + QLatin1Char('.');
}

QString AuthErrorUtility::frenchSentenceForCode(const QString& code)
{
    struct Sentence {
        const char* code;
        const char* text;
    };
    // The sentences carry no full stop because messageForCode() adds one. A code handled by a
    // branch of messageForCode() does not reach this table from there, so a new entry for such a
    // code would change nothing in its messages.
    static const Sentence sentences[] = {
        {"network-request-failed",
         "Le service de connexion est injoignable, vérifiez votre connexion internet"},
        {"too-many-attempts-try-later",
         "Trop de tentatives de connexion, l'accès au compte est suspendu quelques minutes"},
        {"too-many-requests", "Trop de demandes de connexion, réessayez dans quelques minutes"},
        {"internal-error", "Le service de connexion a rencontré une erreur, réessayez plus tard"},
        {"operation-not-allowed",
         "La connexion par e-mail et mot de passe n'est pas ouverte pour ce cabinet"},
        {"missing-password", "Saisissez votre mot de passe"},
        {"missing-email", "Saisissez votre adresse e-mail"},
        {"invalid-password", "Le mot de passe est incorrect"},
        {"user-token-expired", "La session a expiré, connectez-vous à nouveau"},
        {"token-expired", "La session a expiré, connectez-vous à nouveau"},
        {"invalid-id-token", "La session n'est plus valable, connectez-vous à nouveau"},
        {"invalid-refresh-token", "La session n'est plus valable, connectez-vous à nouveau"},
        {"credential-too-old-login-again",
         "La session est trop ancienne, connectez-vous à nouveau"},
        {"invalid-custom-token",
         "La session enregistrée n'est pas acceptée, connectez-vous à nouveau"},
        {"keychain-error", "Le trousseau de clés du système est inaccessible"},
        {"invalid-api-key", "La clé du projet cloud de l'installation n'est pas valable"},
        {"project-not-found", "Le projet cloud de l'installation est introuvable"},
        {"configuration-not-found", "Le projet cloud de l'installation n'est pas configuré"},
        {"quota-exceeded", "Le service de connexion est momentanément saturé, réessayez plus tard"},
    };
    for (const Sentence& sentence : sentences) {
        if (code == QLatin1String(sentence.code)) {
            // The sentences are plain char literals with accented letters, so they are decoded as
            // UTF-8; the codes are plain ASCII and can be compared as Latin-1.
            return QString::fromUtf8(sentence.text);
        }
    }
    return QStringLiteral("Le service de connexion a refusé la demande");
}

bool AuthErrorUtility::concernsTheEmail(std::exception_ptr error)
{
    // Rethrowing a null exception pointer is undefined behaviour, so no error is answered before
    // the try block.
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CloudAuthException& authError) {
        // "invalid-credential" is left out since it does not tell which of the two entries is
        // wrong: it answers false, as "wrong-password" does.
        static const QLatin1String emailCodes[] = {
            QLatin1String("invalid-email"),
            QLatin1String("missing-email"),
            QLatin1String("user-not-found"),
            QLatin1String("user-disabled"),
        };
        return std::find(std::begin(emailCodes), std::end(emailCodes), authError.code()) !=
               std::end(emailCodes);
    } catch (...) {
        // A failure of any other type, such as a network exception that is not a
        // CloudAuthException, says nothing about the e-mail.
        return false;
    }
}

QString AuthErrorUtility::getErrorMessage(const std::exception& error)
{
    // The specific cloud types are tested before the general case at the end, which would
    // otherwise show their what() text instead of the French wording.
    if (const auto* authError = dynamic_cast<const CloudAuthException*>(&error)) {
        return messageForCode(authError->code(), authError->message());
    }
    if (dynamic_cast<const CloudNotConfiguredException*>(&error)) {
        // The configuration's own problem, when there is one, is added as a third line; otherwise
        // the text stops after the second.
        const QString problem = AppConfig::current().problem();
        return kOtherFailurePrefix +
               QStringLiteral("La connexion au cloud n'est pas configurée pour cette "
                              "installation.") +
               (problem.isEmpty() ? QString() : QStringLiteral("\n") + problem);
    }
    return kOtherFailurePrefix + QString::fromUtf8(error.what());
}

QString AuthErrorUtility::getErrorMessage(std::exception_ptr error)
{
    // A null pointer still gives a readable text, the general line followed by "null", and never
    // reaches the rethrow.
    if (!error) {
        return kOtherFailurePrefix + QStringLiteral("null");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        // The exception is passed on by reference while the handler keeps it alive, so the dynamic
        // casts in the other overload see its real type.
        return getErrorMessage(exception);
    } catch (...) {
        // Something thrown that does not derive from std::exception has no what(), so its
        // description is asked of describeException().
        return kOtherFailurePrefix + describeException(error);
    }
}

} // namespace orvanta
