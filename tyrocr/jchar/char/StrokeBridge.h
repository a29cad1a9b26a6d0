// StrokeBridge: mends one character rectangle of a 1-bit image whose thin
// strokes wear has broken into pieces. Every free end of a stroke (a black
// pixel with one black neighbour, or two that touch each other) is joined
// by a straight line to the nearest black pixel of another 8-connected
// piece that lies ahead of it, within 60 degrees of the direction the
// stroke runs into the end, at most `gap` white pixels away; a lone pixel
// joins the nearest piece any way. Pieces side by side (two parallel bars)
// are not joined: only ends reach out, and only forward. It also thins the
// strokes of a heavy face, whose counters close up. The copy is written to
// a caller's buffer; the source stays as it was.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class DLL_EXPORT StrokeBridge {
 public:
  // Rectangles up to maxSide x maxSide pixels; the work areas grow with the
  // largest rectangle mended.
  explicit StrokeBridge(int maxSide);
  StrokeBridge(const StrokeBridge&) = delete;
  StrokeBridge& operator=(const StrokeBridge&) = delete;

  // Writes the rectangle of `image` with its gaps of at most `gap` pixels
  // bridged into out (bits at (0, 0), the rectangle's size, out->bits a
  // buffer of at least OutBytes()). Returns the number of pixels added; out's
  // bits are written only when that is above 0. A rectangle larger than the
  // limit is left alone.
  int Mend(const tagTYR_IMAGE& image, const TYR::ITYRRect& rect, int gap, tagTYR_IMAGE* out);
  // Writes the rectangle of `image` with its strokes thinned into out (as
  // Mend does): a pixel stays black where the square of 2 * `by` + 1 pixels
  // around it lies wholly in black inside the rectangle, so every stroke
  // loses `by` pixels on each side. Returns the black pixels kept; out's
  // bits are written only when that is above 0.
  int Thin(const tagTYR_IMAGE& image, const TYR::ITYRRect& rect, int by, tagTYR_IMAGE* out);
  // The rectangle's mean stroke width in sixteenths of a pixel: over its
  // black pixels, the shorter of the horizontal and the vertical black run
  // through each; 0 for a rectangle without black or over the limit.
  int StrokeWidth16(const tagTYR_IMAGE& image, const TYR::ITYRRect& rect);
  int OutBytes() const { return m_nMaxSide * ((m_nMaxSide + 7) / 8); }

 private:
  // Writes the mended grid into out's bits.
  void Pack(int w, int h, tagTYR_IMAGE* out) const;

  int m_nMaxSide;
  // One entry a pixel with a white margin of one pixel: the piece number of
  // every black pixel (0 white), the mended copy, the labelling's work list.
  std::vector<int32_t> m_label;
  std::vector<uint8_t> m_mended;
  std::vector<int32_t> m_stack;
};
