/*
 * Maps between rectangles on screen and capture areas held as fractions of a picture. Drawing and
 * overlay share fittedPictureRect, so an area saved from a drawn rectangle appears again in the
 * same place. The remaining helpers supply the tooltip text, a cropped preview and the pixel size
 * the mapping needs.
 */
#include "src/features/image_processing/external_source_capture/presentation/utils/capture_area_geometry.h"

#include "src/features/image_processing/external_source_capture/data/services/source_capture_service_impl.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace orvanta {

QRectF fittedPictureRect(QSizeF box, double imageWidth, double imageHeight)
{
    // The tighter side decides: a 1600 × 900 picture in an 800 × 600 box gets min(0.5, 0.667) =
    // 0.5, so it is drawn 800 × 450 with 75 left above and below. Both picture sides must be
    // non-zero.
    const double scale = std::min(box.width() / imageWidth, box.height() / imageHeight);
    const double drawnWidth = imageWidth * scale;
    const double drawnHeight = imageHeight * scale;
    return QRectF((box.width() - drawnWidth) / 2.0, (box.height() - drawnHeight) / 2.0, drawnWidth,
                  drawnHeight);
}

CaptureAreaEntity captureAreaFromDrawnRect(QSizeF box, int imageWidth, int imageHeight,
                                           QRectF drawn)
{
    const double iw = imageWidth == 0 ? box.width() : imageWidth;
    const double ih = imageHeight == 0 ? box.height() : imageHeight;
    const QRectF picture = fittedPictureRect(box, iw, ih);
    // With that picture, a y of 300 gives (300 - 75) / 450 = 0.5, and a y of 40, in the margin,
    // clamps to 0.
    const auto fraction = [](double value, double origin, double extent) {
        return std::clamp((value - origin) / extent, 0.0, 1.0);
    };
    const double x0 = fraction(drawn.left(), picture.left(), picture.width());
    const double y0 = fraction(drawn.top(), picture.top(), picture.height());
    const double x1 = fraction(drawn.right(), picture.left(), picture.width());
    const double y1 = fraction(drawn.bottom(), picture.top(), picture.height());
    // Width and height come from the clamped edges, so the part drawn outside the picture is not
    // counted.
    return CaptureAreaEntity{x0, y0, x1 - x0, y1 - y0};
}

QRectF overlayRectForArea(QSizeF box, int imageWidth, int imageHeight, CaptureAreaEntity area)
{
    // Also keeps a zero size away from the divisions in fittedPictureRect.
    if (imageWidth < 1 || imageHeight < 1) {
        return QRectF(area.x * box.width(), area.y * box.height(), area.w * box.width(),
                      area.h * box.height());
    }
    const QRectF picture = fittedPictureRect(box, imageWidth, imageHeight);
    // Reverses captureAreaFromDrawnRect: a y of 0.5 lands at 75 + 0.5 × 450 = 300 in the same
    // example.
    return QRectF(picture.left() + area.x * picture.width(),
                  picture.top() + area.y * picture.height(), area.w * picture.width(),
                  area.h * picture.height());
}

QString captureAreaTooltip(const std::optional<CaptureAreaEntity>& area)
{
    if (!area) {
        return {};
    }
    const auto percent = [](double fraction) {
        return QString::number(fraction * 100.0, 'f', 1);
    };
    // The percent sign after each marker has no digit behind it, so arg leaves it as text.
    return QStringLiteral("Zone : %1%, %2%\n Taille : %3% × %4%")
        .arg(percent(area->x), percent(area->y), percent(area->w), percent(area->h));
}

std::optional<QByteArray> cropPreviewPng(const QByteArray& png, const CaptureAreaEntity& area)
{
    // Any exception from the crop becomes an empty result, so a failed preview does not reach the
    // caller as an error.
    try {
        return SourceCaptureServiceImpl().cropToSpecificArea(png, area);
    } catch (...) {
        return std::nullopt;
    }
}

QSize pngPixelSize(const QByteArray& png)
{
    if (png.isEmpty()) {
        return QSize(0, 0);
    }
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    // The 0 × 0 answer is what the two mapping functions take as an unknown size, so it can be
    // passed straight to them.
    if (!size.isValid() || !reader.canRead()) {
        return QSize(0, 0);
    }
    return size;
}

} // namespace orvanta
