/*
 * Turns the raw listing into models, in the order of its array: the bytes first become a JSON
 * array of limited length, then each element becomes a model.
 */
#include "src/features/gateway/data/datasources/camera_file_listing.h"

#include "src/core/utils/require_json_map.h"
#include "src/features/gateway/data/datasources/json_array_listing.h"

namespace orvanta {

QList<CameraFileModel> readCameraFileListing(const QByteArray& raw)
{
    const QJsonArray array =
        readJsonArrayListing(raw, kMaxCameraFiles,
                             QStringLiteral("The camera file listing holds more than ") +
                                 QString::number(kMaxCameraFiles) + QStringLiteral(" files"));
    QList<CameraFileModel> files;
    files.reserve(array.size());
    for (const QJsonValue& element : array) {
        // An element that throws here ends the whole read; no partial list is returned.
        files.append(CameraFileModel::fromJson(requireJsonMap(element.toVariant())));
    }
    return files;
}

} // namespace orvanta
