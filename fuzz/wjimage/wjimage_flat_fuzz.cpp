// The numeric entry points of the flat interface: the first bytes make a
// small image of some depth (selected through SetDIBObject), the rest is a
// list of calls, each an operation byte and its arguments as raw ints and
// floats (so every value, NaN and infinities included, can come). No call
// may overflow, read or write outside an image, or run long; an argument
// that cannot be computed with must be refused. Requests for large images
// whose sides the 16-bit fields hold are skipped (their memory is real), and
// so are medians whose windows make the work large.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../common/time_bound.h"
#include "dib_internal.h"
#include "wjimage/flat.h"
#include "wjimage/histogram.h"

namespace {
class Args {
 public:
  Args(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(Byte()) << (8 * k);
    return static_cast<int32_t>(v);
  }
  float Float() {
    uint32_t v = static_cast<uint32_t>(Int());
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0;
};

// Pixels of an image the library may make for the request: skipped above
// this unless a side is beyond 16 bits or negative (which must be refused).
constexpr int64_t kPixelBudget = int64_t{1} << 15;
bool Affordable(int64_t w, int64_t h) {
  bool sixteenBit = w >= 0 && w <= 0xFFFF && h >= 0 && h <= 0xFFFF;
  return !sixteenBit || w * h <= kPixelBudget;
}

// Width and height of the selected image (0 without one).
void SelectedSize(int* w, int* h) {
  BITMAPINFOHEADER* img = GetSrcDIBPointer();
  *w = img ? img->biWidth : 0;
  *h = img ? std::abs(img->biHeight) : 0;
}

// A fit to a window takes one of its sides and the image's shape: a side
// the 16-bit fields hold and larger than a small window's can mean a large
// image whatever the other side.
bool FitAffordable(int64_t w, int64_t h) {
  auto small = [](int64_t v) { return v <= 181 || v > 0xFFFF; };
  return small(w) && small(h);
}

void Free(BITMAPINFOHEADER* img) { FreeDIB(img); }
void Free(char* img) { FreeDIB(reinterpret_cast<BITMAPINFOHEADER*>(img)); }

// The image of the input: depth, size and a pattern from three bytes.
bool SelectImage(Args& in) {
  static const int kBits[] = {1, 4, 8, 16, 24, 32};
  int bits = kBits[in.Byte() % 6], w = 1 + in.Byte() % 48, h = 1 + in.Byte() % 48;
  uint8_t seed = in.Byte();
  BITMAPINFOHEADER* img = AllocDIB(bits, w, h);
  if (!img) return false;
  uint32_t row = wjimage::RowBytes(static_cast<unsigned>(bits), w);
  BYTE* p = wjimage::DibBits(img);
  for (uint32_t k = 0; k < row * static_cast<uint32_t>(h); ++k) p[k] = static_cast<BYTE>(k * seed + (k >> 5));
  if (bits <= 8) {
    RGBQUAD* c = wjimage::DibColors(img);
    for (int i = 0; i < (1 << bits); ++i) c[i] = RGBQUAD{BYTE(i * 37 + seed), BYTE(i * 11), BYTE(255 - i), 0};
  }
  _RESOLUTION res{200, 200, 2};
  int ok = SetDIBObject(img, &res);
  FreeDIB(img);
  SetSrcDIB(0);
  // Margins and region of an earlier input are not this one's.
  _RESOLUTION none{0, 0, 2};
  SetMarginDIB(&none, 1, 1, 1, 1);
  SetRgnRect(w, h, 0);
  return ok == 1;
}

void Call(uint8_t op, Args& in) {
  switch (op % 34) {
    case 0: {
      int w = in.Int(), h = in.Int(), bits = in.Int();
      if (Affordable(w, h)) Free(CreateDIB(w, h, bits, GetSrcDIBPointer()));
      break;
    }
    case 1: {
      // Enlarged, a turn grows the image by up to its width plus height.
      float a = in.Float();
      int enlarge = in.Byte() & 1, w, h;
      SelectedSize(&w, &h);
      RotationLDIB(a, enlarge && Affordable(w + h, w + h));
      break;
    }
    case 2: {
      float x = in.Float(), y = in.Float();
      ShiftLDIB(x, y);
      break;
    }
    case 3: {
      float x = in.Float(), y = in.Float();
      ScaleLDIB(x, y);
      break;
    }
    case 4: {
      int vertical = in.Byte() & 1;
      SkewDIB(vertical, in.Float());
      break;
    }
    case 5:
    case 6: {
      float f[10];
      for (float& v : f) v = in.Float();
      BITMAPINFOHEADER* source = GetSrcDIBPointer();
      char* target = GetCopyOrgDIB();
      if (source && target) {
        auto* t = reinterpret_cast<BITMAPINFOHEADER*>(target);
        if (op % 34 == 5)
          AffineLDIB(source, t, f[0], f[1], f[2], f[3], f[4]);
        else
          PerspectLDIB(source, t, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
      }
      if (target) Free(target);
      break;
    }
    case 7: SharpnessDIB(in.Int()); break;
    case 8: AddGaussNoiseDIB(in.Int()); break;
    case 9: ContrastLinearDIB(in.Int()); break;
    case 10: BrightnessLinearDIB(in.Int()); break;
    case 11: HistoContrastDIB(in.Int()); break;
    case 12: PosterizeDIB(in.Int()); break;
    case 13: {
      // A median costs a window's pixels for every pixel: large windows
      // over large images are real work.
      int n = in.Int(), w, h;
      SelectedSize(&w, &h);
      if (n < 64 || static_cast<double>(n) * n * w * h <= static_cast<double>(kPixelBudget) * 256) MedianDIB(n);
      break;
    }
    case 14: DespeckleDIB(in.Int()); break;
    case 15: DelNoiseDIB(in.Int()); break;
    case 16: {
      int a = in.Int();
      ContractionDIB(a, in.Int());
      break;
    }
    case 17: {
      int a = in.Int();
      ExpansionDIB(a, in.Int());
      break;
    }
    case 18: GradientDIB(in.Int()); break;
    case 19: TemplateEdgeDIB(in.Int()); break;
    case 20: DecreaseColorDIB(in.Int()); break;
    case 21: {
      int a = in.Int(), b = in.Int();
      BinaryDIB(a, b, in.Int());
      break;
    }
    case 22: Rotate(in.Int()); break;
    case 23: {
      int l = in.Int(), t = in.Int(), r = in.Int(), b = in.Int();
      Free(GetRectDIB(l, t, r, b));
      break;
    }
    case 24: {
      _RESOLUTION res{in.Int(), in.Int(), 1 + in.Byte() % 3};
      int m[4] = {in.Int(), in.Int(), in.Int(), in.Int()};
      if (SetMarginDIB(&res, m[0], m[1], m[2], m[3]) != 1) break;
      // Margins of some hundred pixels are enough to widen a page; wider
      // ones are real memory.
      double perMm = (std::fabs(static_cast<double>(res.x)) + std::fabs(static_cast<double>(res.y))) / 9;
      for (int v : m)
        if (std::fabs(static_cast<double>(v)) * perMm > 512) {
          _RESOLUTION none{0, 0, 2};
          SetMarginDIB(&none, 1, 1, 1, 1);
        }
      break;
    }
    case 25: ReduceMarginDIB(in.Int()); break;
    case 26: MagnifyMarginDIB(in.Int()); break;
    case 27: {
      _RESOLUTION now{0, 0, 0};
      GetDIBResolution(&now);
      _RESOLUTION res{in.Int(), in.Int(), 1 + in.Byte() % 3};
      int fax = in.Byte() & 1;
      int w, h;
      SelectedSize(&w, &h);
      double scale = res.unit == 3 ? 2.54 : 1;
      double fw = now.x ? res.x * scale / now.x * w : 0, fh = now.y ? res.y * scale / now.y * h : 0;
      if (fw > 0 && fw <= 0xFFFF && fh > 0 && fh <= 0xFFFF && fw * fh > static_cast<double>(kPixelBudget)) break;
      // Held to a fax page, any large size becomes one (4 million pixels).
      if (fax && fw > 1728 && fh > 2338) break;
      ChangeResolutionDIB(&res, fax);
      break;
    }
    case 28: {
      int w = in.Int(), h = in.Int();
      if (Affordable(w, h)) Free(GetReduceDIB(GetSrcDIBPointer(), w, h));
      break;
    }
    case 29: {
      int kind = in.Byte() % 4, w = in.Int(), h = in.Int();
      if (kind == 0 ? !Affordable(w, h) : !FitAffordable(w, h)) break;
      if (kind == 0) SetZoom(w, h);
      else if (kind == 1) FitWindow(w, h);
      else if (kind == 2) FitWidth(w, h);
      else FitHeight(w, h);
      break;
    }
    case 30: {
      int r = in.Int(), b = in.Int(), cx = in.Int(), cy = in.Int();
      if (Affordable(cx, cy)) MagnifyRectDIB(r, b, cx, cy);
      break;
    }
    case 31: {
      int r = in.Int(), b = in.Int();
      SetRgnRect(r, b, in.Int());
      int selector = in.Byte() % 3;
      if (in.Byte() & 1) ClearDIB(selector);
      else NegaPosiDIB(selector);
      break;
    }
    case 32: {
      int x = in.Int(), y = in.Int(), w = in.Int(), h = in.Int(), mode = in.Int();
      char* source = GetCopyOrgDIB();
      if (source) {
        CombineDIB(GetSrcDIBPointer(), x, y, w, h, reinterpret_cast<BITMAPINFOHEADER*>(source), mode);
        Free(source);
      }
      break;
    }
    default: {
      int r = in.Int(), b = in.Int(), iw = in.Int(), ih = in.Int(), w = 0, h = 0;
      _RESOLUTION res{in.Int(), in.Int(), 1 + in.Byte() % 3};
      GetFitSize(r, b, iw, ih, &res, &w, &h);
      wjimage::FreeHistogram(HistogramDIB(in.Byte() % 5));
      SetSrcDIB(in.Byte() % 3);
      break;
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A call takes a few hundred milliseconds at most on the largest image
  // made here.
  AddTimeBound(argc, argv, 10);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Args in(data, size);
  if (!SelectImage(in)) return 0;
  for (int calls = 0; calls < 12 && !in.Empty(); ++calls) {
    Call(in.Byte(), in);
    // Whatever the call did, the selected image stays whole.
    BITMAPINFOHEADER* img = GetSrcDIBPointer();
    if (img && std::llabs(static_cast<long long>(img->biWidth) * img->biHeight) <= kPixelBudget)
      wjimage::FreeHistogram(HistogramDIB(0));
  }
  GetErrorInformation();
  return 0;
}
