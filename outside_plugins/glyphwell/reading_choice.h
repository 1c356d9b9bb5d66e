#pragma once

#include "outside_plugins/glyphwell/glyphwell_export.h"
#include "outside_plugins/glyphwell/page_line.h"

#include <vector>

namespace orvanta {

// Whether `other`, the lines another reading found where `kept` lies, should take its place. A
// reading that finds nothing there, or no name line where `kept` is one, never does; one that
// finds a name line where `kept` is none does. Where both have the same letters, the one with
// more accents stays: the engine drops accents at sizes it reads less well far more often than
// it invents them. Otherwise the reading the engine is surer of stays.
GLYPHWELL_EXPORT bool replaces(const PageLine& kept, const std::vector<PageLine>& other);

// The first look at a page and a second, closer one of the same page together: each line of the
// first stays unless the lines the second found in its place replace it, and what the second
// found elsewhere is added. Lines from the top down.
GLYPHWELL_EXPORT std::vector<PageLine> merged(const std::vector<PageLine>& first,
                                              const std::vector<PageLine>& second);

} // namespace orvanta
