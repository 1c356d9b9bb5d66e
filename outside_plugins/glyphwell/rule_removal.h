#pragma once

#include <QImage>

namespace orvanta {

// Whites out the rules of a flattened page (8-bit grey, white paper): the blots of ink larger
// than any letter and mostly empty, as a form's boxes, a table's grid or the edge of a sheet
// draw them, whatever their slant. The print inside them, which the engine would take with them
// as one blot, stands apart again; a letter that touches a rule goes with it.
void whitenRules(QImage& flat);

} // namespace orvanta
