// 3 x 3 operations that write into a copy of the image: sharpening,
// gradient, compass-template and Laplacian edges.
#include <algorithm>
#include <cmath>
#include "wjimage/cdib.h"
#include "argument_checks.h"
#include "last_error.h"
#include "pixel_ops.h"

using namespace wjimage;

namespace {
// Neighbourhood of one channel: v[j][i], row j 0 the stored row before the
// pixel's, column i 0 its left neighbour.
using Window = int[3][3];

// Plain weighted sum without a divisor, so the result can be negative or far above 255: a template
// with three weights of 5 reaches 15 * 255 = 3825. Convolve brings it back into the range of a
// byte.
int Sum(const int k[3][3], const Window& v) {
  int s = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) s += k[j][i] * v[j][i];
  return s;
}

// A 4-, 8-, 24- or 32-bit image an edge operation may read; 2001 otherwise.
bool EdgeSource(const BITMAPINFOHEADER* img) {
  // 16-bit images are refused because Convolve works on channels of one whole byte each.
  if (IsPlainImage(img) &&
      (img->biBitCount == 4 || img->biBitCount == 8 || img->biBitCount == 24 || img->biBitCount == 32))
    return true;
  SetLastError(kErrFormat);
  return false;
}

// Runs op over every inner pixel of img, writing into out (a copy of img).
// Palette images read their neighbours' colours from img's table and write
// the result into out's entry of the pixel.
template <typename Op>
BITMAPINFOHEADER* Convolve(BITMAPINFOHEADER* img, char* copy, Op op) {
  auto* out = reinterpret_cast<BITMAPINFOHEADER*>(copy);
  // A failed copy arrives here as null and is passed on. Otherwise the copy becomes the result,
  // which the caller must free.
  if (!out) return nullptr;
  ColourAccess src(img), dst(out);
  long w = src.Width(), h = src.Height();
  // The outermost rows and columns lack a full neighbourhood and keep their copied values. An
  // image less than 3 pixels wide or high comes back as an unchanged copy.
  for (long y = 1; y + 1 < h; ++y)
    for (long x = 1; x + 1 < w; ++x) {
      // Neighbours come from img and never from out, so pixels already written do not influence
      // later ones. In a palette image several pixels can share an entry; the one visited last
      // decides its colour.
      const BYTE* n[3][3];
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) n[j][i] = src.At(x + i - 1, y + j - 1);
      BYTE* o = dst.At(x, y);
      // Only the three colour bytes are computed; the fourth byte of a 32-bit pixel stays as
      // copied.
      for (int c = 0; c < 3; ++c) {
        Window v;
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) v[j][i] = n[j][i][c];
        o[c] = static_cast<BYTE>(std::clamp(op(v), 0, 255));
      }
    }
  return out;
}
}  // namespace

BITMAPINFOHEADER* CDIB::Sharpness(BITMAPINFOHEADER* image, int strength) {
  if (!AmountInRange(strength)) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  // The kernel is the identity minus s times the Laplacian. Strength 100 gives a centre of 5 and
  // sides of -1, strength 50 gives 3 and -0.5; the weights add up to 1 either way.
  float s = static_cast<float>(strength) / 100.0f;
  const float lap[3][3] = {{0, 1, 0}, {1, -4, 1}, {0, 1, 0}};
  float k[3][3];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) k[j][i] = (j == 1 && i == 1 ? 1.0f : 0.0f) - s * lap[j][i];
  if (!EdgeSource(image)) return nullptr;
  return Convolve(image, CopyDIB(image), [&k](const Window& v) {
    // Truncation per product shows with fractional weights: at strength 50 a flat area of 101
    // gives 303 - 4 * 50 = 103. Rounding the total instead would change the output.
    int sum = 0;
    // Every product is truncated by itself.
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) sum += static_cast<int>(k[j][i] * static_cast<float>(v[j][i]));
    return sum;
  });
}

BITMAPINFOHEADER* CDIB::Gradient(BITMAPINFOHEADER* image, int kind) {
  // kX and kY are used in pairs by index: forward differences, Sobel, Prewitt and the Roberts
  // cross.
  static const int kX[4][3][3] = {{{0, 0, 0}, {0, -1, 1}, {0, 0, 0}},
                                  {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}},
                                  {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}},
                                  {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  static const int kY[4][3][3] = {{{0, 0, 0}, {0, -1, 0}, {0, 1, 0}},
                                  {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}},
                                  {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}},
                                  {{0, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
  // Any kind outside 0 to 2 selects the Roberts pair, so no value is rejected and the index stays
  // inside the tables.
  int t = kind >= 0 && kind <= 2 ? kind : 3;
  if (!EdgeSource(image)) return nullptr;
  return Convolve(image, CopyDIB(image), [t](const Window& v) {
    double gx = Sum(kX[t], v), gy = Sum(kY[t], v);
    // Gradient magnitude, truncated: gx = 30 and gy = 40 give 50.
    return std::min(255, static_cast<int>(std::sqrt(gx * gx + gy * gy)));
  });
}

BITMAPINFOHEADER* CDIB::TemplateEdge(BITMAPINFOHEADER* image, int set) {
  // Each set holds one template turned in steps of 45 degrees. The weights of every template add
  // up to 0, so flat areas become black.
  static const int kSets[3][8][3][3] = {
      {{{1, 1, 1}, {1, -2, 1}, {-1, -1, -1}},
       {{1, 1, 1}, {1, -2, -1}, {1, -1, -1}},
       {{1, 1, -1}, {1, -2, -1}, {1, 1, -1}},
       {{1, -1, -1}, {1, -2, -1}, {1, 1, 1}},
       {{-1, -1, -1}, {1, -2, 1}, {1, 1, 1}},
       {{-1, -1, 1}, {-1, -2, 1}, {1, 1, 1}},
       {{-1, 1, 1}, {-1, -2, 1}, {-1, 1, 1}},
       {{1, 1, 1}, {-1, -2, 1}, {-1, -1, 1}}},
      {{{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}},
       {{2, 1, 0}, {1, 0, -1}, {0, -1, -2}},
       {{1, 0, -1}, {2, 0, -2}, {1, 0, -1}},
       {{0, -1, -2}, {1, 0, -1}, {2, 1, 0}},
       {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}},
       {{-2, -1, 0}, {-1, 0, 1}, {0, 1, 2}},
       {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}},
       {{0, 1, 2}, {-1, 0, 1}, {-2, -1, 0}}},
      {{{5, 5, 5}, {-3, 0, -3}, {-3, -3, -3}},
       {{5, 5, -3}, {5, 0, -3}, {-3, -3, -3}},
       {{5, -3, -3}, {5, 0, -3}, {5, -3, -3}},
       {{-3, -3, -3}, {5, 0, -3}, {5, 5, -3}},
       {{-3, -3, -3}, {-3, 0, -3}, {5, 5, 5}},
       {{-3, -3, -3}, {-3, 0, 5}, {-3, 5, 5}},
       {{-3, -3, 5}, {-3, 0, 5}, {-3, -3, 5}},
       {{-3, 5, 5}, {-3, 0, 5}, {-3, -3, -3}}}};
  int t = set == 0 || set == 1 ? set : 2;
  if (!EdgeSource(image)) return nullptr;
  return Convolve(image, CopyDIB(image), [t](const Window& v) {
    // The strongest of the eight directions wins. With the third set, an upper row of 110 over
    // pixels of 100 gives 5 * 330 - 3 * 500 = 150.
    int best = 0;
    for (const auto& k : kSets[t]) best = std::max(best, Sum(k, v));
    return best;
  });
}

BITMAPINFOHEADER* CDIB::LaplacianEdge(BITMAPINFOHEADER* image) {
  static const int kLap[3][3] = {{0, -1, 0}, {-1, 4, -1}, {0, -1, 0}};
  if (!EdgeSource(image)) return nullptr;
  // The factor 4 brightens weak edges: a pixel 10 above its four side neighbours gives 40 * 4 =
  // 160, and from 16 above the result is cut to 255. Pixels darker than their surroundings go
  // negative and end as 0.
  return Convolve(image, CopyDIB(image), [](const Window& v) { return Sum(kLap, v) * 4; });
}

namespace {
// Puts a new image made from the selected one in its slot.
int ReplaceWith(BITMAPINFOHEADER*& slot, BITMAPINFOHEADER* made) {
  // On failure the slot keeps its old image.
  if (!made) return 0;
  FreeDIB(slot);
  slot = made;
  return 1;
}
}  // namespace

// The filter has finished reading the selected image before ReplaceWith frees it, and the slot is
// passed by reference so that the new pointer lands in the selection itself.
int CDIB::SharpnessDIB(int strength) { return ReplaceWith(SelectedSlot(), Sharpness(SelectedSlot(), strength)); }
int CDIB::GradientDIB(int kind) { return ReplaceWith(SelectedSlot(), Gradient(SelectedSlot(), kind)); }
int CDIB::TemplateEdgeDIB(int set) { return ReplaceWith(SelectedSlot(), TemplateEdge(SelectedSlot(), set)); }
int CDIB::LaplacianEdgeDIB() { return ReplaceWith(SelectedSlot(), LaplacianEdge(SelectedSlot())); }
