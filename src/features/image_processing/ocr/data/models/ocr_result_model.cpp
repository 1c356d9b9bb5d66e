/*
 * Writes a record into a map that holds both keys in either case.
 */
#include "src/features/image_processing/ocr/data/models/ocr_result_model.h"

namespace orvanta {

QVariantMap OcrResultModel::toJson() const
{
    return QVariantMap{
        {QStringLiteral("path"), path},
        {QStringLiteral("text"), text ? QVariant(*text) : QVariant()},
    };
}

} // namespace orvanta
