#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace orvanta {

// The base of the sign-in errors. Its text form is always the French sign-in hint, whatever
// its message.
class AuthException : public std::exception {
public:
    static const QString kText;

    explicit AuthException(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override;

private:
    QString m_message;
    QByteArray m_what;
};

// No user id can be found: nobody is signed in and no id is forced.
class NotAuthenticatedException : public AuthException {
public:
    NotAuthenticatedException();
};

} // namespace orvanta
