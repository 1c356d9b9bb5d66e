/*
 * Joins message, path and reason into the what() text and keeps the path separately, so a handler
 * can use it without parsing that text.
 */
#include "src/features/image_processing/external_source_capture/domain/exceptions/file_system_exception.h"

namespace orvanta {

FileSystemException::FileSystemException(const QString& message, const QString& path,
                                         const QString& reason)
    : std::runtime_error(QStringLiteral("FileSystemException: %1, path = '%2' (%3)")
                             .arg(message, path, reason)
                             .toStdString())
    , m_path(path)
{}

} // namespace orvanta
