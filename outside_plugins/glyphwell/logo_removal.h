#pragma once

#include "outside_plugins/glyphwell/glyphwell_export.h"

#include <QImage>

namespace orvanta {

// Whites out the marks that stand before a line of print (a letterhead's logo: a ring, a filled
// square) on a flattened page (8-bit grey, white paper). The engine takes such a mark for a
// letter of the line, joins it to the word beside it ("OLEFÈVRE") and reads the line's letters
// worse for it (the accents first); with it gone, the word's first capital is read with the
// word again.
GLYPHWELL_EXPORT void whitenMarksBeforeLines(QImage& flat);

} // namespace orvanta
