// Thin scratches across a page: a line of a pixel or two (a scratch on the
// glass, a hair on the sheet) running across the page at an angle to its
// rows and columns, through the characters it meets; from 2 cm on its
// length tells it, a shorter one (from 5 mm along) is told by its course:
// straight and unbroken, at a slant of 3 degrees or more, over paper for
// most of its length and through a stroke (at 200 dpi the thin strokes of
// Mincho, a pixel across, count) or from one character to another, or
// where it runs on through the character it comes out of; from 2 mm along,
// one that joins two lines of characters across the paper between them
// (paper far along the band either side of it) goes too. Left
// in, it joins the characters of the lines it crosses into one component,
// which the layout takes for a rule or a figure and the line cut-out for
// one character, so whole lines are lost or split. Rules, frames and
// underlines run along the rows or columns and stay; so does a thin line
// that joins no ink away from lines of characters (a line of a drawing)
// or that never runs clean for 1 cm (the thin strokes of a line of
// characters), and so do the strokes a scratch crosses where they run on
// either side of it.
#pragma once
#include <cstdint>
#include <vector>

#include "velko/core/TYRObject.h"
#include "velko/image/TYRImageDesc.h"

// The pixels (y * width + x) of the image's thin scratches where they are
// thin: on the paper and in the white of the characters, not where they
// run through a stroke. dpi: the image's resolution.
DLL_EXPORT std::vector<uint32_t> FindScratches(const tagTYR_IMAGE& image, int dpi);

// Clears the pixels (as FindScratches gives them) in the image.
DLL_EXPORT void ClearPixels(tagTYR_IMAGE& image, const std::vector<uint32_t>& pixels);
