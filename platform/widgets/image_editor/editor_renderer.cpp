/*
 * Paints an editor state onto an image of a requested size, with one transform that carries
 * picture pixels to target pixels. renderEditedPicture fills the target, draws the picture clipped
 * to its frame and then draws the layers in list order, each putting its own toPicture in front of
 * that transform. Blur and pixelate layers read back what is already painted, so the order of the
 * layers changes the result. renderOutputPicture takes the same path after replacing the crop by
 * the covered one.
 */
#include "platform/widgets/image_editor/editor_renderer.h"

#include "platform/widgets/image_editor/covered_crop.h"
#include "platform/widgets/image_editor/editor_output.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvanta {

namespace {
constexpr double kTextReferencePx = 100.0;
// About 26 degrees between the shaft and each side of the head.
constexpr double kArrowHeadAngleRad = 0.45;

QColor withOpacity(QColor color, double opacity)
{
    // The opacity multiplies the colour's own alpha: alpha 0.5 at opacity 0.5 gives 0.25.
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

QColor contrastingText(const QColor& background)
{
    // The weights follow the eye's sensitivity to each channel. Pure yellow gives 0.886 and gets
    // black text, pure red gives 0.299 and gets white. Alpha plays no part.
    const double luminance =
        0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
    return luminance > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

void addArrowHead(QPainterPath& path, QPointF from, QPointF to, double widthPx)
{
    // Both sides run back from the tip. For a shaft pointing right with width 4, the length is
    // max(12, 14) = 14, so each side ends about 12.6 behind the tip and 6.1 off the shaft.
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double length = std::max(12.0, widthPx * 3.5);
    for (const double side : {kArrowHeadAngleRad, -kArrowHeadAngleRad}) {
        path.moveTo(to);
        path.lineTo(to.x() - length * std::cos(angle + side),
                    to.y() - length * std::sin(angle + side));
    }
}

// Blurs or pixelates the part of target under the object's stroke.
void obscureUnder(QImage& target, QPainter& painter, const PaintLayer& layer,
                  const QTransform& toTarget)
{
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1.0, layer.widthPx));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The stroke is widened in the layer's own coordinates and mapped afterwards, so its width
    // scales and turns with the layer.
    const QPainterPath area = toTarget.map(stroker.createStroke(paintLayerShape(layer)));
    // The margin of 2 pixels leaves room for the smoothed edge. The intersection keeps the copy
    // inside the target, and a stroke wholly outside it becomes empty.
    const QRect bounds = area.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2) &
                         QRect(QPoint(0, 0), target.size());
    if (bounds.isEmpty()) {
        return;
    }
    // The block size follows the object's width on screen, so that the saved picture looks
    // like what was shown.
    const double widthOnTarget =
        std::max(1.0, layer.widthPx * std::sqrt(std::abs(toTarget.determinant())));
    // A width of 30 at scale 0.5 is 15 target pixels, which gives blocks of 5. The square root of
    // the determinant is the linear scale, and its absolute value is needed because a mirror makes
    // it negative.
    const int block = std::max(2, static_cast<int>(std::lround(widthOnTarget / 3.0)));
    const QImage below = target.copy(bounds);
    // Integer division: bounds of 100 x 40 with blocks of 8 shrink to 12 x 5. The floor of 1 keeps
    // a thin stroke from scaling to an empty image.
    const QSize reduced(std::max(1, bounds.width() / block), std::max(1, bounds.height() / block));
    QImage patch;
    // Both modes average the area down to one pixel per block. Enlarging without smoothing leaves
    // hard squares, enlarging with it gives the blur.
    if (layer.mode == PaintMode::Pixelate) {
        patch = below.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(bounds.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        patch = below.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(bounds.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.save();
    // The area and the patch are already in target pixels, so the transform has to be cleared
    // before the clip is set, as Qt reads a clip path in the current coordinates.
    painter.resetTransform();
    painter.setClipPath(area);
    painter.setOpacity(std::clamp(layer.opacity, 0.0, 1.0));
    painter.drawImage(bounds.topLeft(), patch);
    painter.restore();
}

void drawPaintLayer(QImage& target, QPainter& painter, const PaintLayer& layer,
                    const QTransform& pictureToTarget)
{
    // Qt applies the left factor first: own coordinates to picture, then picture to target.
    const QTransform toTarget = layer.toPicture * pictureToTarget;
    if (layer.mode == PaintMode::Eraser || layer.points.isEmpty()) {
        return;
    }
    if (layer.mode == PaintMode::Blur || layer.mode == PaintMode::Pixelate) {
        obscureUnder(target, painter, layer, toTarget);
        return;
    }
    painter.save();
    painter.setTransform(toTarget);
    // The lower limit keeps the pen from reaching zero width, which Qt draws one device pixel wide
    // whatever the transform.
    QPen pen(withOpacity(layer.color, layer.opacity), std::max(0.5, layer.widthPx));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (layer.mode == PaintMode::DashedLine) {
        // Dash lengths are multiples of the pen width: at width 4, 12 drawn and 8 left out. Round
        // caps would add half a width to each end and halve the gap.
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({3.0, 2.0});
    }
    painter.setPen(pen);
    const bool fillable = layer.mode == PaintMode::Rectangle || layer.mode == PaintMode::Circle;
    // Only the closed shapes may take a brush; with one, an open free-style path would be filled
    // as if its ends were joined.
    painter.setBrush(fillable && layer.filled ? QBrush(withOpacity(layer.color, layer.opacity))
                                              : QBrush(Qt::NoBrush));
    painter.drawPath(paintLayerShape(layer));
    painter.restore();
}

void drawTextLayer(QPainter& painter, const TextLayer& layer, const QTransform& pictureToTarget)
{
    if (layer.text.isEmpty()) {
        return;
    }
    const TextLayerLayout layout = layoutTextLayer(layer);
    painter.save();
    // The text is turned and put on its anchor first, then carried into the picture, then onto the
    // target.
    painter.setTransform(layout.placement * layer.toPicture * pictureToTarget);
    // Glyphs and box are filled outlines, so the brush carries the colour and a pen would only
    // thicken them.
    painter.setPen(Qt::NoPen);
    QColor textColor = layer.color;
    if (layer.background != TextBackgroundMode::None) {
        // In the filled mode the layer's colour goes to the box and the text turns black or white
        // against it. The translucent box is half-transparent black and leaves the text colour
        // alone.
        const QColor boxColor =
            layer.background == TextBackgroundMode::Filled ? layer.color : QColor(0, 0, 0, 128);
        if (layer.background == TextBackgroundMode::Filled) {
            textColor = contrastingText(layer.color);
        }
        const double radius = layer.fontPx * 0.25;
        painter.setBrush(boxColor);
        painter.drawRoundedRect(layout.box, radius, radius);
    }
    painter.setBrush(textColor);
    painter.drawPath(layout.glyphs);
    painter.restore();
}
} // namespace

QPainterPath paintLayerShape(const PaintLayer& layer)
{
    QPainterPath path;
    if (layer.points.isEmpty()) {
        return path;
    }
    const QPointF first = layer.points.first();
    const QPointF last = layer.points.last();
    // The stroke modes use each point; the others use just the first and last, so points between
    // them have no effect.
    switch (layer.mode) {
    case PaintMode::FreeStyle:
    case PaintMode::Blur:
    case PaintMode::Pixelate:
    case PaintMode::Eraser:
    case PaintMode::Polygon:
        path.moveTo(first);
        // A single point would give no segment to stroke. The tiny line lets the round caps draw a
        // dot.
        if (layer.points.size() == 1) {
            path.lineTo(first + QPointF(0.01, 0));
        }
        for (qsizetype index = 1; index < layer.points.size(); ++index) {
            path.lineTo(layer.points.at(index));
        }
        break;
    case PaintMode::Line:
    case PaintMode::DashedLine:
        path.moveTo(first);
        path.lineTo(last);
        break;
    case PaintMode::Arrow:
        path.moveTo(first);
        path.lineTo(last);
        // With both ends equal there is no direction, and the head would point right by default.
        if (first != last) {
            addArrowHead(path, first, last, layer.widthPx);
        }
        break;
    case PaintMode::Rectangle:
        // A drag up or to the left gives negative sizes: (50, 40) to (10, 20) becomes a 40 x 20
        // rectangle at (10, 20).
        path.addRect(QRectF(first, last).normalized());
        break;
    case PaintMode::Circle:
        path.addEllipse(QRectF(first, last).normalized());
        break;
    }
    return path;
}

TextLayerLayout layoutTextLayer(const TextLayer& layer)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Text is measured at one reference size and scaled afterwards, so its proportions stay the
    // same for each fontPx.
    font.setPixelSize(static_cast<int>(kTextReferencePx));
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // Empty lines are kept, so a blank line still takes up its height.
    const QStringList lines = layer.text.split(QLatin1Char('\n'));
    double widest = 0.0;
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    QPainterPath glyphs;
    // addText places text by its baseline, which lies one ascent below the top of the line.
    double baseline = metrics.ascent();
    for (const QString& line : lines) {
        const double width = metrics.horizontalAdvance(line);
        double x = 0.0;
        if (layer.alignment == Qt::AlignHCenter) {
            x = (widest - width) / 2.0;
        } else if (layer.alignment == Qt::AlignRight) {
            x = widest - width;
        }
        glyphs.addText(x, baseline, font, line);
        baseline += metrics.lineSpacing();
    }
    const double height = metrics.lineSpacing() * lines.size();
    const double scale = layer.fontPx / kTextReferencePx;
    // The middle of the text moves to the origin before scaling, so glyphs and box grow around it.
    // A fontPx of 32 gives a scale of 0.32.
    const QTransform toCentre = QTransform::fromTranslate(-widest / 2.0, -height / 2.0) *
                                QTransform::fromScale(scale, scale);
    TextLayerLayout layout;
    layout.glyphs = toCentre.map(glyphs);
    // At fontPx 32 the box extends 9.6 to each side and 4.8 above and below.
    const double padding = layer.fontPx * 0.3;
    layout.box = toCentre.mapRect(QRectF(0, 0, widest, height))
                     .adjusted(-padding, -padding * 0.5, padding, padding * 0.5);
    QTransform turn;
    turn.rotateRadians(layer.angleRad);
    // Turning comes before moving; the other way round the text would swing about the coordinate
    // origin.
    layout.placement = turn * QTransform::fromTranslate(layer.center.x(), layer.center.y());
    return layout;
}

QTransform frameToTargetTransform(const EditorGeometry& geometry, QSize targetSize)
{
    const QSizeF edited = editedSize(geometry);
    // A crop of 400 x 300 turned once is 300 x 400, so a 150 x 200 target gives 0.5 on both axes.
    // The tiny lower limit avoids dividing by zero on an empty crop.
    const double scaleX = targetSize.width() / std::max(edited.width(), 1e-9);
    const double scaleY = targetSize.height() / std::max(edited.height(), 1e-9);
    // The crop's corner must reach the origin first, because the orientation transform expects a
    // rectangle that starts there.
    return QTransform::fromTranslate(-geometry.crop.left(), -geometry.crop.top()) *
           geometry.orientation.transform(geometry.crop.size()) *
           QTransform::fromScale(scaleX, scaleY);
}

QTransform pictureToTargetTransform(const EditorGeometry& geometry, QSizeF pictureSize,
                                    QSize targetSize)
{
    return tiltTransform(geometry, pictureSize) * frameToTargetTransform(geometry, targetSize);
}

void drawEditorLayer(QImage& target, QPainter& painter, const EditorLayer& layer,
                     const QTransform& pictureToTarget)
{
    if (const auto* paint = std::get_if<PaintLayer>(&layer)) {
        drawPaintLayer(target, painter, *paint, pictureToTarget);
    } else if (const auto* text = std::get_if<TextLayer>(&layer)) {
        drawTextLayer(painter, *text, pictureToTarget);
    }
}

QImage renderEditedPicture(const QImage& picture, QSizeF pictureSize, const EditorState& state,
                           QSize targetSize, QColor uncovered)
{
    QImage target(targetSize, QImage::Format_RGB32);
    // A new image holds undefined pixels, so it is filled even when there is no picture to draw.
    target.fill(uncovered);
    if (picture.isNull() || targetSize.isEmpty()) {
        return target;
    }
    const QTransform toTarget = pictureToTargetTransform(state.geometry, pictureSize, targetSize);

    // Reduce the picture first when it is drawn much smaller: smooth area scaling keeps fine
    // detail that sampling while turning would lose.
    const double pixelsPerSource =
        std::sqrt(std::abs(toTarget.determinant())) * pictureSize.width() / picture.width();
    QImage source = picture;
    if (pixelsPerSource < 0.7) {
        const QSize reduced(std::max(1, int(std::lround(picture.width() * pixelsPerSource))),
                            std::max(1, int(std::lround(picture.height() * pixelsPerSource))));
        source = picture.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The tilted picture stays inside its own frame, on white where it is transparent.
    const QTransform frameToTarget = frameToTargetTransform(state.geometry, targetSize);
    // Set while the painter has no transform, so the clip is in target pixels. The frame itself is
    // not tilted and turns only by quarters, so mapRect is exact.
    painter.setClipRect(frameToTarget.mapRect(QRectF(QPointF(0, 0), pictureSize)));
    painter.setTransform(toTarget);
    // Drawn with the tilt, so white lies only behind the picture and the bare corners keep the
    // uncovered colour.
    painter.fillRect(QRectF(QPointF(0, 0), pictureSize), Qt::white);
    // Stretches the source to pictureSize first, so a reduced copy lands exactly where the full
    // picture would.
    painter.setTransform(QTransform::fromScale(pictureSize.width() / source.width(),
                                               pictureSize.height() / source.height()) *
                         toTarget);
    painter.drawImage(QPointF(0, 0), source);
    // Layers are not bound to the picture's frame and may extend over uncovered parts.
    painter.setClipping(false);
    painter.resetTransform();
    for (const EditorLayerPtr& layer : state.layers) {
        if (layer) {
            drawEditorLayer(target, painter, *layer, toTarget);
        }
    }
    return target;
}

QImage renderOutputPicture(const QImage& picture, const EditorState& state, QSize maxSize)
{
    const QSizeF pictureSize(picture.size());
    // Works on a copy, so the caller's state keeps the crop the user chose.
    EditorState covered = state;
    covered.geometry = coveredGeometry(state.geometry, pictureSize);
    const QSize size = fittedOutputSize(editedSize(covered.geometry), maxSize);
    return renderEditedPicture(picture, pictureSize, covered, size);
}

} // namespace orvanta
