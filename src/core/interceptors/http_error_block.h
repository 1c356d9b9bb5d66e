#pragma once

#include "platform/http/http_exception.h"

#include <QString>

namespace orvanta {

// The text block that the HTTP error logging interceptors write for a failed request: between
// "--- HTTP ERROR ---" and "--- END ERROR ---", the request line, its headers and data, and the
// answer's status, headers and data when there is an answer. Every line ends with a line break.
// An "Authorization" value shows only its scheme ("Bearer ***"); a body that is not text shows
// as its type and size.
QString buildHttpErrorBlock(const HttpException& error);

// The text form of a request or answer body for the block, or empty when there is no body.
QString httpDataText(const QVariant& data, const QString& contentType);

// "Bearer ***" for "Bearer abc", "***" for a value without a scheme.
QString maskedAuthorization(const QString& value);

} // namespace orvanta
