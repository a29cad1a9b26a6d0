// The straightened working copy of a skewed page. The native engine
// measures a page's skew once; when the page is turned by more than a small
// angle, its layout is found and its lines are cut on a copy turned
// straight, so that the far end of a long line stays on its line and the
// top of a column stays on its column. Rectangles cross between page and
// copy here. Everything handed back to callers stays in page coordinates:
// a straight rectangle becomes the upright bounding box of its turned
// corners on the page, and a page rectangle that is such a box becomes the
// straight rectangle it came from.
#pragma once
#include <cstdint>
#include <vector>

#include "velko/geometry/ITYRRect.h"
#include "velko/image/ITYRImage.h"

class IMem;
namespace TYR {
struct tagTYRRegn;
}  // namespace TYR

namespace engine {

class StraightFrame {
 public:
  // Smallest angle (radians, 0.7 degrees) worth straightening. Turned by
  // less, a page reads as well as it lies or better (the layout and the
  // segmenter follow lines and columns that drift by less than about a
  // character over a sheet), and turning it would only round its strokes
  // anew; turned by a degree, a sheet's columns run into their neighbours.
  static constexpr double kMinAngle = 0.0122;

  StraightFrame() = default;
  // A copy starts empty: the copies belong to their frame.
  StraightFrame(const StraightFrame&) {}
  StraightFrame& operator=(const StraightFrame& other) {
    if (this != &other) Reset();
    return *this;
  }
  ~StraightFrame();

  // True when the angle of the image's present page has been measured.
  bool Measured(const ITYRImage* image) const;
  // Records the page's measured angle; one below kMinAngle is stored as 0.
  void SetAngle(const ITYRImage* image, double radians);
  // The angle in force for the image's present page (0: straight enough).
  double Angle(const ITYRImage* image) const { return Measured(image) ? m_dAngle : 0; }
  // Forgets the page and frees the copies.
  void Reset();

  // The straight copy of `im` (a page image of `owner`), owned here and
  // kept while the page and the image's bits stay the same. An image of
  // the page made anew with the same bits (the engine makes its working
  // image again when it marks areas of the page) gets the kept copy.
  const tagTYR_IMAGE* Copy(IMem* mem, const ITYRImage* owner, const tagTYR_IMAGE* im);

  // The page turned straight by `radians` into `out` (new bits on `mem`,
  // freed with TYR2MemFree; same size and row bytes).
  static void Straighten(IMem* mem, const tagTYR_IMAGE& page, double radians, tagTYR_IMAGE* out);
  // Rectangle mappings for an image of width x height turned by `radians`
  // about its centre, as Straighten turns it.
  static TYR::ITYRRect ToStraight(const TYR::ITYRRect& page, double radians, int width, int height);
  static TYR::ITYRRect ToPage(const TYR::ITYRRect& straight, double radians, int width, int height);
  // Every record of a candidate chain (its rectangle and its line's) and
  // every region of a list (children and body rectangles too) to the page.
  static void ToPage(TYR::tagITYRCandInf* chain, double radians, int width, int height);
  static void ToPage(TYR::tagTYRRegn* regions, double radians, int width, int height);

 private:
  struct Source {
    const void* image = nullptr;
    const void* bits = nullptr;
    int32_t width = 0, height = 0, imgRev = 0, currentRev = 0;
    bool operator==(const Source& o) const {
      return image == o.image && bits == o.bits && width == o.width && height == o.height && imgRev == o.imgRev &&
             currentRev == o.currentRev;
    }
  };
  struct Slot {
    Source source;
    std::vector<unsigned char> sourceBits;  // the bits the copy was turned from
    tagTYR_IMAGE copy{};
  };
  static void Free(Slot* slot);

  // The page the angle belongs to.
  const void* m_pImage = nullptr;
  const void* m_pBits = nullptr;
  int32_t m_nImgRev = 0, m_nWidth = 0, m_nHeight = 0;
  double m_dAngle = 0;
  Slot m_slots[2];  // the layout's page and the recognition's (resized) page
  int m_nNext = 0;
};

}  // namespace engine
