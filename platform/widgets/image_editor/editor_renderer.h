#pragma once

#include "platform/widgets/image_editor/editor_state.h"

#include <QImage>
#include <QPainterPath>

namespace orvanta {

// The outline of a drawn object in its own coordinates, as stroked by a pen of its width.
QPainterPath paintLayerShape(const PaintLayer& layer);

// A text layer laid out in its own coordinates: the glyph outlines and the box behind them,
// both relative to the text's centre before it is turned, and the placement that turns it and
// puts it on its anchor.
struct TextLayerLayout {
    QPainterPath glyphs;
    QRectF box;
    QTransform placement;
};
TextLayerLayout layoutTextLayer(const TextLayer& layer);

// Draws the edited picture: the picture (which may be a reduced copy of a picture of
// pictureSize) tilted in its frame, cropped to geometry.crop as given and turned, the layers on
// top, at targetSize. Transparent areas of the picture are drawn on white; what the tilted
// picture leaves uncovered of the crop takes the colour uncovered (the handed-back picture is
// drawn on its covered crop, where nothing is uncovered; the crop tool shows the whole frame).
QImage renderEditedPicture(const QImage& picture, QSizeF pictureSize, const EditorState& state,
                           QSize targetSize, QColor uncovered = Qt::white);

// The handed-back picture: drawn on the covered crop, fitted inside maxSize.
QImage renderOutputPicture(const QImage& picture, const EditorState& state, QSize maxSize);

// The transforms renderEditedPicture uses onto a target of the given size: from the tilted
// frame (crop, orientation, scale) and from the picture's own pixels (the tilt first).
QTransform frameToTargetTransform(const EditorGeometry& geometry, QSize targetSize);
QTransform pictureToTargetTransform(const EditorGeometry& geometry, QSizeF pictureSize,
                                    QSize targetSize);

// Draws one layer with painter, whose transform maps the picture's pixels onto target (which
// it paints on). Blur and pixelation read what target holds below them.
void drawEditorLayer(QImage& target, QPainter& painter, const EditorLayer& layer,
                     const QTransform& pictureToTarget);

} // namespace orvanta
