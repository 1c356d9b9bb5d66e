/*
 * Decides from a camera file's metadata alone, before any download, whether it can never be filed,
 * and words the reason. The stated MIME type is judged first, the file name stands in only when
 * that type tells nothing, and the size limit comes last. The helpers normalise the type and the
 * extension to lower case so that the comparisons can be exact.
 */
#include "src/features/gateway/domain/entities/camera_file_filing.h"

#include <QSet>

namespace orvanta {

namespace {

// The type without its parameters, in lower case; empty for a generic binary type, which
// tells no more than no type at all.
QString bareType(const QString& mimeType)
{
    // "Image/JPEG; q=1" becomes "image/jpeg".
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("application/octet-stream") ||
        type == QLatin1String("binary/octet-stream")) {
        return QString();
    }
    return type;
}

// "image/jpeg", also as older software names it.
bool isJpegType(const QString& type)
{
    return type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg") ||
           type == QLatin1String("image/pjpeg");
}

// The extensions cameras give their RAW pictures and their videos, in lower case.
const QSet<QString>& rawAndVideoExtensions()
{
    // Built once, on the first call, then shared. Entries must be lower case and without the dot,
    // because the lookup uses the name's ending in that form.
    static const QSet<QString> extensions = {
        // RAW pictures.
        QStringLiteral("cr2"), QStringLiteral("cr3"), QStringLiteral("crw"), QStringLiteral("nef"),
        QStringLiteral("nrw"), QStringLiteral("arw"), QStringLiteral("srf"), QStringLiteral("sr2"),
        QStringLiteral("orf"), QStringLiteral("rw2"), QStringLiteral("raf"), QStringLiteral("dng"),
        QStringLiteral("pef"), QStringLiteral("srw"), QStringLiteral("x3f"), QStringLiteral("3fr"),
        QStringLiteral("iiq"), QStringLiteral("rwl"), QStringLiteral("erf"), QStringLiteral("kdc"),
        QStringLiteral("dcr"), QStringLiteral("mrw"), QStringLiteral("mos"),
        // Videos.
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("avi"),
        QStringLiteral("mkv"), QStringLiteral("mts"), QStringLiteral("m2ts"), QStringLiteral("3gp"),
        QStringLiteral("wmv"), QStringLiteral("mpg"), QStringLiteral("mpeg"),
        QStringLiteral("webm")};
    return extensions;
}

// A picture or video type other than JPEG.
bool isOtherPictureOrVideoType(const QString& type)
{
    return (type.startsWith(QLatin1String("image/")) || type.startsWith(QLatin1String("video/"))) &&
           !isJpegType(type);
}

bool hasRawOrVideoExtension(const QString& fullPath)
{
    // Only the last path segment counts, so a dot in a folder name is not taken for an extension:
    // "a.cr2/photo" gives "photo" and no match, while "a/IMG_1.CR2" gives "cr2" and matches.
    const QString name = fullPath.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && rawAndVideoExtensions().contains(name.mid(dot + 1).toLower());
}

} // namespace

// Returns the first reason found, or nullopt when nothing rules the file out. That is no proof of
// a JPEG: a type such as "text/plain", or an unknown extension with no type, passes these checks.
std::optional<QString> reasonNeverFiled(const CameraFileEntity& file)
{
    const QString type = file.mimeType ? bareType(*file.mimeType) : QString();
    if (!type.isEmpty() && isOtherPictureOrVideoType(type)) {
        // A non-empty type can only come from a mimeType that is set, so the dereference holds;
        // the message quotes it as the gateway sent it.
        return QStringLiteral("The camera file is not a JPEG picture but ") + *file.mimeType;
    }
    // The name is consulted only without a usable type, so a ".cr2" file announced as "image/jpeg"
    // is not refused here.
    if (type.isEmpty() && hasRawOrVideoExtension(file.fullPath)) {
        return QStringLiteral("The camera file is not a JPEG picture but, by its name, a RAW "
                              "picture or a video");
    }
    // A file of exactly kMaxCameraFileBytes still passes; one byte more is refused.
    if (file.size > kMaxCameraFileBytes) {
        return QStringLiteral("The camera file's ") + QString::number(file.size) +
               QStringLiteral(" bytes are more than the ") + QString::number(kMaxCameraFileBytes) +
               QStringLiteral(" a download may carry");
    }
    return std::nullopt;
}

} // namespace orvanta
