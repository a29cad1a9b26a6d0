// DetTrapezium: finds the four corners of a document photographed or
// scanned at an angle in an 8-bit gray page (median, Canny edges, Hough
// segments grouped into lines, then a search for the outermost lines whose
// crossings form a plausible outline), and maps such a quadrilateral onto
// an upright rectangle. The detector holds only its settings (the parameter
// array is not owned); every image and work array lives for one call.
#pragma once
#include <cstdint>
#include "platform/bitmap.h"
#include "platform/export.h"
#include "preproc/trapezium/LineSegment.h"
#include "velko/core/TYRObject.h"

// Canny thresholds (2), Hough step, angle count, votes, minimum length and
// gap, grouping distance (tenths) and angle (milliradians), search
// attempts, tolerance growth numerator and denominator, and one unused.
extern "C" DLL_EXPORT const int g_nDefaultParams[13];

class DLL_EXPORT DetTrapezium : public TYRObject {
 public:
  explicit DetTrapezium(const int* params = nullptr);
  DetTrapezium(const DetTrapezium&) = default;
  DetTrapezium& operator=(const DetTrapezium&) = default;
  ~DetTrapezium() override = default;

  // The edge check: distance of the two sides at 300 dpi and the brightness
  // difference below which both sides count as alike.
  void SetDLineSideBrightness(int sideDistance, int threshold);

  // The corners of the document in the image: 4, 3 when the lines ran out
  // before the fourth corner, else 0 (corners written only for 3 or 4).
  int Do(TyrVector& corners, const BITMAPINFOHEADER* image, const unsigned char* bits = nullptr);
  // The corner search over sorted horizontal and vertical lines (both
  // arrays are shortened from either end as lines are dropped).
  int Do(TyrVector& corners, int tolerance, LineSegment* horizontal, int horizontalCount, LineSegment* vertical,
         int verticalCount, const BITMAPINFOHEADER* image, const unsigned char* bits = nullptr);

  // Maps the quadrilateral onto `dst` (or a new DIB of the source's size,
  // depth and palette from the object's memory manager when null): its
  // fourth corner to the top-left stored pixel, the third to the top-right,
  // the second to the bottom-left and the first to the bottom-right.
  // 8, 24 or 32 bits (else code 0x10000).
  BITMAPINFOHEADER* TransToRect(BITMAPINFOHEADER* dst, const TyrVector& corners, const BITMAPINFOHEADER* src,
                                unsigned char* dstBits = nullptr, const unsigned char* srcBits = nullptr);

 private:
  // Whether the gray values s pixels to either side of the edge from a to
  // b are alike at more than half of its places.
  bool SidesAlike(const BITMAPINFOHEADER* image, const unsigned char* bits, int ax, int ay, int bx, int by,
                  bool horizontal) const;

  int64_t m_clocks[5] = {};
  const int* m_params;
  int m_sideDistance = 11;
  int m_brightness = 10;
};
