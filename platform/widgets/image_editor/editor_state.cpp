/*
 * Does the arithmetic of turning, mirroring and tilting the picture. An orientation is a mirror
 * followed by quarter turns, and each change is folded back into that form. The tilt is applied
 * before the orientation, so it has to know whether a mirror follows.
 */
#include "platform/widgets/image_editor/editor_state.h"

#include <numbers>

namespace orvanta {

EditorOrientation EditorOrientation::turnedCounterClockwise() const
{
    return {(quarterTurns + 1) % 4, flipped};
}

EditorOrientation EditorOrientation::turnedClockwise() const
{
    // Three turns one way equal one the other way. Adding 3 instead of subtracting 1 keeps the
    // remainder from going negative: 0 becomes 3.
    return {(quarterTurns + 3) % 4, flipped};
}

EditorOrientation EditorOrientation::mirroredHorizontally() const
{
    // A mirror after q counter-clockwise turns equals a mirror first and q clockwise turns.
    return {(4 - quarterTurns) % 4, !flipped};
}

QTransform EditorOrientation::transform(QSizeF size) const
{
    QTransform linear;
    if (flipped) {
        linear.scale(-1, 1);
    }
    QTransform turn;
    // With y pointing down, Qt's positive angles turn clockwise, hence the minus sign.
    turn.rotate(-90.0 * quarterTurns);
    linear = linear * turn;
    // Move the turned rectangle back to the origin.
    const QRectF turned = linear.mapRect(QRectF(QPointF(0, 0), size));
    return linear * QTransform::fromTranslate(-turned.left(), -turned.top());
}

QSizeF EditorOrientation::orientedSize(QSizeF size) const
{
    return quarterTurns % 2 == 0 ? size : size.transposed();
}

EditorState initialEditorState(QSize pictureSize)
{
    EditorState state;
    state.geometry.crop = QRectF(QPointF(0, 0), QSizeF(pictureSize));
    return state;
}

QTransform tiltTransform(const EditorGeometry& geometry, QSizeF pictureSize)
{
    const QPointF centre(pictureSize.width() / 2.0, pictureSize.height() / 2.0);
    const double degrees =
        geometry.tiltRad * 180.0 / std::numbers::pi * geometry.orientation.handedness();
    QTransform rotation;
    rotation.rotate(degrees);
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * rotation *
           QTransform::fromTranslate(centre.x(), centre.y());
}

QSizeF editedSize(const EditorGeometry& geometry)
{
    return geometry.orientation.orientedSize(geometry.crop.size());
}

} // namespace orvanta
