/*
 * Gives every sign-in error the same French text through what(), while message() keeps the text it
 * was built with.
 */
#include "src/features/auth/domain/exceptions/auth_exception.h"

namespace orvanta {

const QString AuthException::kText = QStringLiteral(
    "Il semblerait que vous n'êtes pas connecté.\nMerci de vous déconnecter et vous connecter à "
    "nouveau.");

AuthException::AuthException(QString message)
    : m_message(std::move(message))
    , m_what(kText.toUtf8())
{}

const char* AuthException::what() const noexcept
{
    // Points into m_what, so it is valid only while the exception lives.
    return m_what.constData();
}

NotAuthenticatedException::NotAuthenticatedException()
    : AuthException(kText)
{}

} // namespace orvanta
