#pragma once

#include "platform/widgets/image_editor/editor_state.h"

#include <QRectF>
#include <QSizeF>

namespace orvanta {

// A tilted picture no longer fills its frame: the corners it uncovers hold nothing. The crop
// that is drawn, handed back and dragged is therefore always one the tilted picture covers
// wholly; these compute it. All rectangles are in the frame's coordinates (see EditorGeometry).

// Whether the rectangle lies wholly inside the frame and inside the tilted picture.
bool isCoveredCrop(const QRectF& rect, const EditorGeometry& geometry, QSizeF pictureSize);

// The crop as it is used: geometry.crop itself when the tilted picture covers it; else a
// rectangle of its shape, as large as fits inside the tilted picture and the frame but never
// larger than the crop, moved from the crop's place as little as it must be. For the whole
// frame this is the largest rectangle of the frame's shape about the frame's centre.
QRectF coveredCrop(const EditorGeometry& geometry, QSizeF pictureSize);

// The geometry with its crop replaced by the covered crop.
EditorGeometry coveredGeometry(const EditorGeometry& geometry, QSizeF pictureSize);

// Of the rectangles between from (covered) and to, each edge moved in proportion, the one
// furthest towards to that is still covered.
QRectF furthestCoveredRect(const QRectF& from, const QRectF& to, const EditorGeometry& geometry,
                           QSizeF pictureSize);

} // namespace orvanta
