#pragma once

#include "src/features/gateway/data/models/gateway_models.h"

#include <QByteArray>
#include <QList>

namespace orvanta {

// The most camera files one listing may hold; a camera never keeps that many pictures, so a
// longer listing is refused before it is parsed.
inline constexpr qsizetype kMaxCameraFiles = 100'000;
// The largest listing read: room for kMaxCameraFiles entries with long paths. A longer answer
// is refused as soon as it is announced or read that far.
inline constexpr qint64 kMaxCameraFileListingBytes = qint64(64) * 1024 * 1024;

// The gateway's camera file listing (a JSON array of objects) read from its bytes. A listing of
// more than kMaxCameraFiles entries is refused from a count of its elements, without building
// it. Throws FormatException. Safe on any thread.
QList<CameraFileModel> readCameraFileListing(const QByteArray& raw);

} // namespace orvanta
