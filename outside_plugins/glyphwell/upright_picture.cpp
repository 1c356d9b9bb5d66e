/*
 * Turns a decoded picture upright, and separately builds the matrix that takes stored points to
 * the same places. Both apply the steps in one order, so they must change together.
 */
#include "outside_plugins/glyphwell/upright_picture.h"

namespace orvanta {

QImage upright(QImage picture, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationRotate270) {
        return picture.transformed(QTransform().rotate(270));
    }
    picture = picture.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                               transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90)) {
        picture = picture.transformed(QTransform().rotate(90));
    }
    return picture;
}

QTransform uprightTransform(QSize stored, QImageIOHandler::Transformations transformation)
{
    const qreal width = stored.width();
    const qreal height = stored.height();
    // This flag value is mirror, flip and quarter turn combined; the one matrix equals their
    // product, taking (x, y) to (y, width - x).
    if (transformation == QImageIOHandler::TransformationRotate270) {
        return QTransform(0, -1, 1, 0, 0, width);
    }
    QTransform turn;
    if (transformation.testFlag(QImageIOHandler::TransformationMirror)) {
        turn *= QTransform(-1, 0, 0, 1, width, 0);
    }
    if (transformation.testFlag(QImageIOHandler::TransformationFlip)) {
        turn *= QTransform(1, 0, 0, -1, 0, height);
    }
    // Comes last because the offsets above use the stored sides, which this turn swaps.
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90)) {
        turn *= QTransform(0, 1, -1, 0, height, 0);
    }
    return turn;
}

} // namespace orvanta
