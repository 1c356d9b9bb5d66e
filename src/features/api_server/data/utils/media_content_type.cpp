/*
 * Looks up a MIME type by file extension in a fixed table. contentTypeForFileName takes what
 * follows the last dot, lowers its case and searches the table; a name with no dot, or with an
 * extension the table lacks, gets the generic binary type. The table is built on the first lookup
 * and only read after that.
 */
#include "src/features/api_server/data/utils/media_content_type.h"

#include <QHash>

namespace orvanta {

namespace {

const QHash<QString, QString>& contentTypes()
{
    // Keys must be lower case and have no dot, because the lookup lowers the extension before it
    // searches: a key "JPG" would never match. As a local static the table is initialised once,
    // even when threads race for the first call.
    static const QHash<QString, QString> table = {
        // Pictures.
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpe"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jfif"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("heif"), QStringLiteral("image/heif")},
        {QStringLiteral("avif"), QStringLiteral("image/avif")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("ico"), QStringLiteral("image/x-icon")},
        {QStringLiteral("dng"), QStringLiteral("image/x-adobe-dng")},
        {QStringLiteral("cr2"), QStringLiteral("image/x-canon-cr2")},
        {QStringLiteral("nef"), QStringLiteral("image/x-nikon-nef")},
        {QStringLiteral("arw"), QStringLiteral("image/x-sony-arw")},
        // Films.
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("m4v"), QStringLiteral("video/x-m4v")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("avi"), QStringLiteral("video/x-msvideo")},
        {QStringLiteral("webm"), QStringLiteral("video/webm")},
        // Documents.
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
    };
    return table;
}

} // namespace

QString contentTypeForFileName(const QString& fileName)
{
    // Only the last dot counts: "scan.old.PNG" gives "png" and so image/png. A trailing dot gives
    // an empty extension, which has no entry and falls through to the generic type.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString extension = fileName.mid(dot + 1).toLower();
        const auto it = contentTypes().constFind(extension);
        if (it != contentTypes().constEnd()) {
            return it.value();
        }
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace orvanta
