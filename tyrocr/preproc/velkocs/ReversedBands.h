// Light type on dark bands of a 1-bit page: a title on a black bar, a
// table's header row printed white on black. The converter's light-on-dark
// judgement only sees the boxes it is given, and a bi-level page gives none
// but the whole page; these bands are found on the page itself.
#pragma once
#include <vector>

#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

// The dark bands of the image: solid black rectangles at least 2.5 mm high
// (wide, for a band down the page) and three times as long, black along
// their whole outline, with white inside them (the type) and paper around
// them (a strip 1 mm wide along each side mostly white, or off the page),
// black at least 1.25 times white as the light-on-dark judgement asks. A
// heavy glyph is no band (not three times as long as it is high), nor is a
// dark part of a photograph (no straight black outline with paper around
// it). Each is the part of a band to invert: the whole band, or where ink
// touches it from outside (the rules of a table whose header row it is)
// the band within its outline, 0.3 mm in, so that the rules stay whole.
// dpi: the image's resolution.
DLL_EXPORT std::vector<TYR::ITYRRect> FindReversedBands(const tagTYR_IMAGE& image, int dpi);
