// Functions on 1-bit images that work with the converters' boxes: the
// light-on-dark judgement, the inversion of a box and the 3x3 majority
// filter.
#pragma once
#include <vector>

#include "platform/export.h"
#include "velko/geometry/CBox.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class IMem;

// Whether the text of a checked box of kind 1 is light on dark (black
// pixels at least 1.25 times the white ones, and no white column or row
// across the box between its ink, as between the glyphs of a heavy face);
// any other box is not judged.
DLL_EXPORT bool JudgeReverse0(const tagTYR_IMAGE* image, const OCRBOX* box);
// Whether a box stands as one glyph of a line of type among the boxes: about
// as wide as tall, with another box beside it on the same line (across the
// line as long, within 4:5, and most of it level with it) and less than
// half the line's breadth from it; in a column likewise. The glyphs of a
// heavy face, each a box of its own on a grey page, are as dark as light
// type on a dark ground; it is their neighbours that show them as type.
DLL_EXPORT bool GlyphOfALine(const TYR::ITYRRect& box, const std::vector<TYR::ITYRRect>& boxes);
// The ink beside the box on either side of its line and above and under it
// as in a column, each as one rectangle: past the box's own ink that runs
// over its edge, the ink that starts less than half the box's breadth from
// it, up to three breadths along, while no white gap of half its breadth
// parts it, within a band a quarter of the breadth wider than the line on
// either side (a side whose ink reaches the band's edge gives none: it runs
// on across the line). The glyphs of a heavy heading that the colour
// segmentation took for no text show there.
DLL_EXPORT std::vector<TYR::ITYRRect> InkBesideBox(const tagTYR_IMAGE* image, const TYR::ITYRRect& box);
// Whether the ink of the box (clipped to the image) may be a dark ground, as
// a black label's, with light type in it: the largest white area the ink
// encloses is strokes (filling less than 3/4 of its bounds), or the ink
// encloses none; a heavy glyph's counters are white blocks.
DLL_EXPORT bool DarkGroundBox(const tagTYR_IMAGE* image, const TYR::ITYRRect& box);
// Whether the ink of the box (clipped to the image, dpi its resolution) is a
// solid mark of a sign's size: a bullet, a black square or lozenge, a
// star, at most 1 cm across and within 2:1, every row and column of it one
// run of ink (a speck of wear aside), with paper 2 mm around it (a fleck of
// a photograph has its grain close by). Such ink holds no light type: judged
// dark by its share of black, inverting it would only turn the sign into
// nothing.
DLL_EXPORT bool SolidMarkBox(const tagTYR_IMAGE* image, const TYR::ITYRRect& box, int dpi);
// Inverts the box's pixels (clipped to the image).
DLL_EXPORT void ReverseBoxImage(tagTYR_IMAGE* image, const OCRBOX* box);
DLL_EXPORT bool JudgeReverseRect(const tagTYR_IMAGE* image, const _TYR_RECT* rect);
// Keeps the pixels whose 3x3 neighbourhood (clipped to the image) holds
// more than 4 black pixels.
extern "C" DLL_EXPORT void VLKTyrNoiseFilter(IMem* mem, tagTYR_IMAGE* image);
