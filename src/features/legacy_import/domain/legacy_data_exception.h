#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// The previous version's data could not be read: its text is the reason as the database driver
// or the file system gave it.
class LegacyDataException : public std::runtime_error {
public:
    explicit LegacyDataException(const QString& message)
        : std::runtime_error(message.toStdString())
    {}
};

} // namespace orvanta
