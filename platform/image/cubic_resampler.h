#pragma once

#include <QImage>
#include <QSize>

namespace orvanta {

// Resizes a picture with a separable cubic filter (the Keys kernel with a = -0.5, as in
// Catmull-Rom interpolation), one pass across the rows and one down the columns. When the
// picture is reduced the kernel widens with the reduction, so every source pixel contributes
// and fine detail does not alias. Works on premultiplied colours, so transparent edges do not
// darken. Answers a premultiplied ARGB32 picture of the given size (a null picture for an
// empty size or a null source).
QImage resizeCubic(const QImage& source, QSize size);

} // namespace orvanta
