#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// An operation met a state it cannot work in (an answer that should not be empty, a back end
// used on the wrong platform). Its text form is "Bad state: " followed by the message.
class StateError : public std::runtime_error {
public:
    explicit StateError(const QString& message);

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace orvanta
