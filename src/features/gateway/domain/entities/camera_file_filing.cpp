#include "src/features/gateway/domain/entities/camera_file_filing.h"

namespace orvanta {

namespace {

// "image/jpeg", also as older software names it; parameters and case do not count.
bool isJpegType(const QString& mimeType)
{
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg") ||
           type == QLatin1String("image/pjpeg");
}

} // namespace

std::optional<QString> reasonNeverFiled(const CameraFileEntity& file)
{
    if (file.mimeType && !file.mimeType->trimmed().isEmpty() && !isJpegType(*file.mimeType)) {
        return QStringLiteral("The camera file is not a JPEG picture but ") + *file.mimeType;
    }
    if (file.size > kMaxCameraFileBytes) {
        return QStringLiteral("The camera file's ") + QString::number(file.size) +
               QStringLiteral(" bytes are more than the ") + QString::number(kMaxCameraFileBytes) +
               QStringLiteral(" a download may carry");
    }
    return std::nullopt;
}

} // namespace orvanta
