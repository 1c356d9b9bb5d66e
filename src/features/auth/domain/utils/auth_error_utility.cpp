#include "src/features/auth/domain/utils/auth_error_utility.h"

#include "platform/async/fire_and_forget.h"
#include "platform/cloud/cloud_exception.h"

namespace orvanta {

namespace {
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
    const QString shownMessage = message.isEmpty() ? QStringLiteral("null") : message;
    return QStringLiteral("Une erreur inconnue est survenue :\n") + code + QLatin1Char(' ') +
           shownMessage + QLatin1Char('.');
}

QString AuthErrorUtility::getErrorMessage(const std::exception& error)
{
    if (const auto* authError = dynamic_cast<const CloudAuthException*>(&error)) {
        return messageForCode(authError->code(), authError->message());
    }
    return kOtherFailurePrefix + QString::fromUtf8(error.what());
}

QString AuthErrorUtility::getErrorMessage(std::exception_ptr error)
{
    if (!error) {
        return kOtherFailurePrefix + QStringLiteral("null");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return getErrorMessage(exception);
    } catch (...) {
        return kOtherFailurePrefix + describeException(error);
    }
}

} // namespace orvanta
