#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// A file could not be written, flushed or removed: the path and the system's reason.
class FileSystemException : public std::runtime_error {
public:
    FileSystemException(const QString& message, const QString& path, const QString& reason);

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace orvanta
