// Halftone tints: a shaded box, table cell or map area printed as a screen
// of small dots (10-30 % of it black) is ground, not ink of characters.
// Left in, its dots are read as flecks of characters or make the layout
// take the box, and the labels printed on it, for a picture. A dot is
// ground only where it belongs to a field of like dots, packed densely (at
// least eight in every 2 mm square of it, covering at most 40 % of it) and
// evenly (most squares' ink within a quarter of their middle one) over 6 mm
// or more each way, well beyond one glyph, and is no larger than the
// field's own dots: the dots of type (。、・ i j : ;) are larger than a
// screen's or stand alone, and stay, as do dots joined to a stroke, a
// screen's dark parts where its dots run together and the pale parts of a
// dithered photograph, whose tone varies. A fine screen's dots that touch
// at their corners count as dots; a stroke of type never does.
#pragma once
#include <cstdint>
#include <vector>

#include "velko/core/TYRObject.h"
#include "velko/image/TYRImageDesc.h"

// The pixels (y * width + x) of the image's screen dots, for ClearPixels
// (Scratches.h). dpi: the image's resolution.
DLL_EXPORT std::vector<uint32_t> FindScreenDots(const tagTYR_IMAGE& image, int dpi);
