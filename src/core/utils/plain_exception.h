#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// A failure that carries only a message. Its text form is "Exception: " followed by the
// message; message() answers the bare message.
class PlainException : public std::runtime_error {
public:
    explicit PlainException(const QString& message);

    const QString& message() const { return m_message; }
    QString toString() const;

private:
    QString m_message;
};

} // namespace orvanta
