#pragma once

#include <QString>

namespace orvanta {

// When a local picture of the previous version and a picture on the practice server are the
// same picture. The server stores an upload under its base name followed by "_" and a suffix, so
// the two base names must differ by such a suffix (in either direction); the extensions, taken
// without case, must be equal, and so must the sizes. No date is compared.
class CounterpartRule {
public:
    struct NameParts {
        // The file name without its extension.
        QString baseName;
        // From the last dot, the dot included, lower-cased; empty without a dot. A dot at the
        // start of the name does not start an extension.
        QString extension;

        bool operator==(const NameParts&) const = default;
    };

    static NameParts split(const QString& fileName);
    // The last path segment of a server picture's id: its file name.
    static QString remoteFileName(const QString& mediaId);

    // The name tests alone (suffix and extension), so that a size is read only when needed.
    static bool namesMatch(const QString& localFileName, const QString& remoteFileName);
    static bool areCounterparts(const QString& localFileName, qint64 localSizeBytes,
                                const QString& remoteFileName, qint64 remoteSizeBytes);
};

} // namespace orvanta
