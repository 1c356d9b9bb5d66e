#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QTransform>

namespace orvanta {

// Turns a picture decoded in its stored orientation as Qt's reader does with its auto-transform:
// mirrored or flipped first, then turned a quarter clockwise.
QImage upright(QImage picture, QImageIOHandler::Transformations transformation);

// Where upright() takes each point of a stored picture of size `stored`.
QTransform uprightTransform(QSize stored, QImageIOHandler::Transformations transformation);

} // namespace orvanta
