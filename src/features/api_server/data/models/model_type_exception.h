#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// A server record could not be read: a required key is missing, null or of another JSON type,
// or an optional key holds another type. The whole answer (or frame) is rejected with it.
class ModelTypeException : public std::runtime_error {
public:
    explicit ModelTypeException(const QString& message);

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace orvanta
