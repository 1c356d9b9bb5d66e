#pragma once

#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QString>

#include <optional>

namespace orvanta {

// The largest camera file downloaded: the gateway client's answer limit.
inline constexpr qint64 kMaxCameraFileBytes = qint64(256) * 1024 * 1024;

// Why the gateway's listing alone shows that a camera file can never be filed: a picture or
// video type it gives other than JPEG, or, listed without a type or with a generic binary one
// ("application/octet-stream"), a name whose extension is a RAW picture's or a video's, or a
// size above kMaxCameraFileBytes. None when the listing leaves it possible; the downloaded bytes
// decide then.
std::optional<QString> reasonNeverFiled(const CameraFileEntity& file);

} // namespace orvanta
