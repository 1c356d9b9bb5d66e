/*
 * Reads the log listing by handing the bytes to readJsonArrayListing, then builds one LogFileModel
 * per element in the listing's order.
 */
#include "src/features/gateway/data/datasources/log_file_listing.h"

#include "src/core/utils/require_json_map.h"
#include "src/features/gateway/data/datasources/json_array_listing.h"

namespace orvanta {

QList<LogFileModel> readLogFileListing(const QByteArray& raw)
{
    const QJsonArray array = readJsonArrayListing(
        raw, kMaxLogFiles,
        QStringLiteral("La passerelle annonce plus de %1 fichiers de log ; la liste n'a pas été "
                       "lue")
            .arg(kMaxLogFiles));
    QList<LogFileModel> files;
    files.reserve(array.size());
    // An entry that does not read throws out of the loop, so the caller gets no partial list.
    for (const QJsonValue& element : array) {
        files.append(LogFileModel::fromJson(requireJsonMap(element.toVariant())));
    }
    return files;
}

} // namespace orvanta
