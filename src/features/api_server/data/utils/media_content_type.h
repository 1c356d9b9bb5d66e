#pragma once

#include <QString>

namespace orvanta {

// The content type registered for a file name's extension (compared without case), or
// "application/octet-stream" when there is none.
QString contentTypeForFileName(const QString& fileName);

} // namespace orvanta
