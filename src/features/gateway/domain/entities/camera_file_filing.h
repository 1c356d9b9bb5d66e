#pragma once

#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QString>

#include <optional>

namespace orvanta {

// The largest camera file downloaded: the gateway client's answer limit.
inline constexpr qint64 kMaxCameraFileBytes = qint64(256) * 1024 * 1024;

// Why the gateway's listing alone shows that a camera file can never be filed: a type it gives
// that is not JPEG (a RAW or a video), or a size above kMaxCameraFileBytes. None when the
// listing leaves it possible; the downloaded bytes decide then.
std::optional<QString> reasonNeverFiled(const CameraFileEntity& file);

} // namespace orvanta
