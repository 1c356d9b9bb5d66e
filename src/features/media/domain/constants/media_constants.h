#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

// The picture types the application lists and imports.
class MediaConstants {
public:
    static QStringList validMimeTypes();
    // Whether the lower-cased type is a valid one.
    static bool isValidMimeType(const QString& mimeType);
    // The file name extension of a type (lower-cased first); "jpg" for any type not known.
    static QString getExtensionFromMimeType(const QString& mimeType);
    // The extensions of every valid type: "jpg", "jpeg".
    static QStringList getAllowedExtensionsForFilePicker();
};

} // namespace orvanta
