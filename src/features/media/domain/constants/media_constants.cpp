/*
 * Keeps the accepted picture types in one list, from which both the validity check and the
 * chooser's extensions are derived.
 */
#include "src/features/media/domain/constants/media_constants.h"

namespace orvanta {

QStringList MediaConstants::validMimeTypes()
{
    return {QStringLiteral("image/jpeg")};
}

bool MediaConstants::isValidMimeType(const QString& mimeType)
{
    // Only the case is evened out: "IMAGE/JPEG" passes, but a type followed by parameters does
    // not.
    return validMimeTypes().contains(mimeType.toLower());
}

// Knows more types than the valid ones, so an extension returned here does not mean that the type
// is accepted.
QString MediaConstants::getExtensionFromMimeType(const QString& mimeType)
{
    const QString type = mimeType.toLower();
    if (type == QLatin1String("image/png")) {
        return QStringLiteral("png");
    }
    if (type == QLatin1String("image/gif")) {
        return QStringLiteral("gif");
    }
    if (type == QLatin1String("image/webp")) {
        return QStringLiteral("webp");
    }
    if (type == QLatin1String("video/mp4")) {
        return QStringLiteral("mp4");
    }
    if (type == QLatin1String("video/quicktime")) {
        return QStringLiteral("mov");
    }
    return QStringLiteral("jpg");
}

QStringList MediaConstants::getAllowedExtensionsForFilePicker()
{
    QStringList extensions;
    for (const QString& type : validMimeTypes()) {
        // JPEG is handled apart because its files carry two usual extensions, while the mapping
        // gives just "jpg".
        if (type == QLatin1String("image/jpeg")) {
            extensions << QStringLiteral("jpg") << QStringLiteral("jpeg");
        } else {
            extensions << getExtensionFromMimeType(type);
        }
    }
    return extensions;
}

} // namespace orvanta
