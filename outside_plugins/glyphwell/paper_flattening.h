#pragma once

#include <QImage>

namespace orvanta {

// A photographed page as the engine reads it best: each pixel over the brightness of the paper
// around it, so that paper is white however the light falls on it (vignetting, a shadow, a
// lamp), print keeps its contrast to the paper it lies on, and what lies around the sheet (a
// desk, a sleeve) is white too instead of one dark blot that takes the print on the sheet in.
// 8-bit grey in, 8-bit grey out, the same size.
QImage flattenedPaper(const QImage& grey);

} // namespace orvanta

namespace orvanta {

// A part of a photographed page made ready for the engine: its paper flattened, its rules and
// the marks before its lines (a letterhead's logo) whitened out.
QImage readyToRead(const QImage& grey);

// A whole photographed page made ready for a look at it: as readyToRead, and on a page that holds
// little print, what is lighter than its print whitened too (the paper's grain, the grey a pale
// desk leaves around the sheet), or the engine takes it for print: rows of grain all over the
// page, or no row at all; print that a lamp's glare greyed is brought back to ink first, or it
// is whitened with them. The parts read closer keep their tones: they hold print enough for the
// engine, and the lightest tones of small accents.
QImage readyToLookAt(const QImage& grey);

} // namespace orvanta
