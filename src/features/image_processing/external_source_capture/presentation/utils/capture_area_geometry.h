#pragma once

#include "src/features/image_processing/external_source_capture/domain/entities/capture_area_entity.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace orvanta {

// Where a picture of imageWidth × imageHeight pixels lands when fitted into box (aspect ratio
// kept, centred).
QRectF fittedPictureRect(QSizeF box, double imageWidth, double imageHeight);

// The area a rectangle drawn in box (logical pixels, corners in order) marks on a picture of
// imageWidth × imageHeight pixels fitted into box; a size of 0 stands for the box's. Each edge is
// clamped to the picture.
CaptureAreaEntity captureAreaFromDrawnRect(QSizeF box, int imageWidth, int imageHeight,
                                           QRectF drawn);

// Where an area is drawn over a picture of imageWidth × imageHeight pixels fitted into box; over
// the whole box when the picture's size is unknown.
QRectF overlayRectForArea(QSizeF box, int imageWidth, int imageHeight, CaptureAreaEntity area);

// "Zone : X%, Y%\n Taille : W% × H%" with one decimal each; empty without an area.
QString captureAreaTooltip(const std::optional<CaptureAreaEntity>& area);

// The area cut out of a PNG window picture, as PNG; none when it cannot be cut.
std::optional<QByteArray> cropPreviewPng(const QByteArray& png, const CaptureAreaEntity& area);

// The pixel size of PNG bytes; 0 × 0 when they do not decode as PNG.
QSize pngPixelSize(const QByteArray& png);

} // namespace orvanta
