/*
 * Quotes the id in the what() text, so an empty one shows as "", and keeps it for id().
 */
#include "src/features/api_server/domain/exceptions/invalid_path_segment_exception.h"

namespace orvanta {

InvalidPathSegmentException::InvalidPathSegmentException(const QString& id)
    : std::invalid_argument(
          (QStringLiteral("The id \"") + id + QStringLiteral("\" cannot be sent as a path segment"))
              .toStdString())
    , m_id(id)
{}

} // namespace orvanta
