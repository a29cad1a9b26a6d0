// Test helpers: a thread set up for the engine, a concrete CDib (the
// binary-image operations stubbed), DIB builders and pixel readers.
#pragma once
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/CDib.h"
#include "velko/image/TYRDib.h"
#include "velko/testing/EngineTest.h"

// Supplies what the image tests share: an engine-thread fixture, a concrete DIB holder, scope
// guards, pixel access and file helpers. Tests build a picture with MakePatternDib or HandBmp, run
// engine code on it, and compare results through PixelAt, which hides row order and bit depth.
// Engine blocks are handed to DibGuard so that they are freed even when an assertion leaves the
// test early. File tests derive from ImageFileTest, whose SetUp must have run before Path gives a
// usable name.
class ImageTest : public EngineThreadTest {};

// A DIB holder with the binary-image operations left empty.
class TestDib : public CDib {
 public:
  using CDib::CDib;
  using CDib::SetDIB;
  void ClearNoise(int, const TYR::ITYRRect*) override {}
  void DoFilter(int, const TYR::ITYRRect*) override {}
  // The image getters in this class answer null, so a test cannot get a gray, binary or current
  // image through a TestDib; it suits code that needs no more than the DIB holder itself.
  const BITMAPINFOHEADER* GetGrayImage(const unsigned char**) override { return nullptr; }
  void ReleaseGrayImage(const BITMAPINFOHEADER*) override {}
  BITMAPINFOHEADER* GetGrayCopy() override { return nullptr; }
  void InvalidateCurrent() override {}
  IVelkoCreator* SetVelkoCreator(IVelkoCreator*) override { return nullptr; }
  void SetCenterRGBs(const _TYR_DROPCOLOR*, int) override {}
  void SetRGBWeight(int, int, int) override {}
  void SetBinaryImage(const tagTYR_IMAGE*) override {}
  const tagTYR_IMAGE* GetBinaryImage() override { return nullptr; }
  const tagTYR_IMAGE* GetCurrentImage() override { return nullptr; }
  int32_t GetCurrentRev() const override { return 0; }
  const TYRRectList* GetReversedRects() const override { return nullptr; }
  bool IsReverseRect(const TYR::ITYRRect&) const override { return false; }
  tagTYR_IMAGE* GetBinaryCopy() override { return nullptr; }
  tagTYR_IMAGE* GetCurrentCopy() override { return nullptr; }
  tagTYR_IMAGE* GetPartCurrent(const TYR::ITYRRect*) override { return nullptr; }
  void SaveBinary(const char*) override {}
  void SaveCurrent(const char*) override {}
  // The coordinate mappings hand back the very pointer they are given, so a candidate or rectangle
  // keeps its coordinates and no new object arises that a test would have to free.
  ITYRCandInfBase* FromOrg(ITYRCandInfBase* c) override { return c; }
  TYR::ITYRRect* FromOrg(TYR::ITYRRect* r) override { return r; }
  ITYRCandInfBase* ToOrg(ITYRCandInfBase* c) override { return c; }
  TYR::ITYRRect* ToOrg(TYR::ITYRRect* r) override { return r; }
  ITYRCandInfBase* FromOrg0(ITYRCandInfBase* c) override { return c; }
  ITYRCandInfBase* ToOrg0(ITYRCandInfBase* c) override { return c; }
  const tagTYR_IMAGE* GetResizedImage() override { return nullptr; }
  IVelkoCs* GetVelko() override { return nullptr; }
  BITMAPINFOHEADER* GetBkGroundImage(const TYR::ITYRRect*) override { return nullptr; }
  const tagTYR_IMAGE* PartBinarize(IVelkoCreator*, int, _TYR_DROPCOLOR*, const TYR::ITYRRect*) override {
    return nullptr;
  }
};

// Frees a DIB at the end of a scope.
struct DibGuard {
  // Owned from construction on: the block must come from the engine's allocator, and the test must
  // not free it itself.
  BITMAPINFOHEADER* p;
  explicit DibGuard(BITMAPINFOHEADER* d) : p(d) {}
  ~DibGuard() { TYR2MemFree(p); }
  // Copying is ruled out because two guards holding one block would free it twice.
  DibGuard(const DibGuard&) = delete;
  DibGuard& operator=(const DibGuard&) = delete;
};

// A negative biHeight marks a top-down DIB, so the sign is dropped to get the row count.
inline int Rows(const BITMAPINFOHEADER* d) { return std::abs(d->biHeight); }

// The pixel value (index or packed bytes) at picture position x, y (y from
// the top), whatever the DIB's orientation.
inline uint32_t PixelAt(const BITMAPINFOHEADER* d, int x, int y, const unsigned char* bits = nullptr) {
  if (bits == nullptr) bits = GetDIBBitsPtr(d);
  // Bottom-up DIBs store the last picture row first: with 9 rows, y = 0 is stored row 8 and y = 8
  // is stored row 0. There is no range check, so x and y must lie inside the picture.
  const int row = d->biHeight < 0 ? y : Rows(d) - 1 - y;
  const unsigned char* r = bits + static_cast<size_t>(row) * TYRDibLineBytes(d);
  switch (d->biBitCount) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
    case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
    // Two pixels share a byte, the even x in the high half: x = 3 is the low half of byte 1.
    case 4: return (x % 2) ? (r[x / 2] & 15) : (r[x / 2] >> 4);
    case 8: return r[x];
    case 16: return r[2 * x] | (r[2 * x + 1] << 8);
    case 24: return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
    // The top byte is widened to unsigned before the shift, since a value of 128 or more shifted
    // by 24 would not fit a signed int.
    default: return r[4 * x] | (r[4 * x + 1] << 8) | (r[4 * x + 2] << 16) | (uint32_t(r[4 * x + 3]) << 24);
  }
}

// Inverse of PixelAt, with the same row flip and bit order, so a value written here reads back
// unchanged if it fits the depth.
inline void SetPixelAt(BITMAPINFOHEADER* d, int x, int y, uint32_t v) {
  const int row = d->biHeight < 0 ? y : Rows(d) - 1 - y;
  unsigned char* r = GetDIBBitsPtr(d) + static_cast<size_t>(row) * TYRDibLineBytes(d);
  switch (d->biBitCount) {
    case 1:
      if (v) r[x / 8] |= 0x80 >> (x % 8); else r[x / 8] &= ~(0x80 >> (x % 8));
      break;
    // The neighbouring pixel's half is kept. v must be at most 15, because at an odd x higher bits
    // would spill into that neighbour.
    case 4: r[x / 2] = (x % 2) ? ((r[x / 2] & 0xF0) | v) : ((r[x / 2] & 0x0F) | (v << 4)); break;
    case 8: r[x] = static_cast<unsigned char>(v); break;
    case 16: r[2 * x] = v & 0xFF; r[2 * x + 1] = (v >> 8) & 0xFF; break;
    case 24: for (int i = 0; i < 3; ++i) r[3 * x + i] = (v >> (8 * i)) & 0xFF; break;
    default: for (int i = 0; i < 4; ++i) r[4 * x + i] = (v >> (8 * i)) & 0xFF; break;
  }
}

// A DIB (engine-made) with a pseudo-random picture; 8-bit DIBs get a gray
// ramp palette so that ImageMagick keeps the indices.
inline BITMAPINFOHEADER* MakePatternDib(IMem* mem, int w, int h, int bpp, bool topDown, unsigned seed = 1) {
  BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, w, topDown ? -h : h, bpp);
  // Shifting a 32-bit one by 32 is undefined, so that depth gets its full mask directly; for 4
  // bits the mask is 15.
  const uint32_t mask = bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A linear congruential step in wrapping unsigned arithmetic, so the same seed and size give
      // the same picture in every run.
      seed = seed * 1103515245u + 12345u;
      // The lowest bits of such a generator repeat after short periods, so the value is taken from
      // bit 8 upwards.
      SetPixelAt(d, x, y, (seed >> 8) & mask);
    }
  return d;
}

inline std::string TempDir() {
  const char* t = std::getenv("TMPDIR");
  std::string base = (t != nullptr && *t) ? t : "/tmp";
  std::string dir = base + "/tyrocr_image_test_XXXXXX";
  // mkdtemp replaces the X characters in place and creates the folder, which is why it is given
  // the string's own writable buffer.
  return mkdtemp(dir.data()) != nullptr ? dir : base;
}

// Returns what the command writes to standard output; the exit status is dropped, and a pipe that
// cannot be opened gives an empty string.
inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// A file that cannot be opened yields an empty vector, the same as an empty file.
inline std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
inline void WriteAll(const std::string& path, const std::vector<unsigned char>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

// The code of the TYRException a call raises (0 when none).
template <typename F>
int RaisedCode(F f, std::u16string* text = nullptr) {
  // Other exception types pass through to the test framework, and text is left untouched when
  // nothing is raised.
  try {
    f();
  } catch (const TYRException& e) {
    if (text != nullptr) *text = e.ToString();
    return e.No();
  }
  return 0;
}

// A BMP file built by hand: file header, 40-byte info header, `extra`
// (masks or table), then `pixels`.
inline std::vector<unsigned char> HandBmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, uint32_t clrUsed,
                                          const std::vector<unsigned char>& extra,
                                          const std::vector<unsigned char>& pixels) {
  std::vector<unsigned char> f(14 + 40);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  // The pixel offset counts the extra bytes: with two 4-byte palette entries it is 14 + 40 + 8 =
  // 62.
  put32(10, static_cast<uint32_t>(14 + 40 + extra.size()));
  // Width and height are stored as raw 32-bit patterns, so a negative height for a top-down file
  // survives the cast.
  put32(14, 40), put32(18, static_cast<uint32_t>(w)), put32(22, static_cast<uint32_t>(h));
  f[26] = 1, f[28] = static_cast<unsigned char>(bpp);
  put32(30, compression), put32(46, clrUsed);
  f.insert(f.end(), extra.begin(), extra.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  // The file size goes in last, once masks or table and pixels have been appended.
  put32(2, static_cast<uint32_t>(f.size()));
  return f;
}

// A test with a temporary folder for its files, removed afterwards.
class ImageFileTest : public ImageTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the engine thread is ready for the
    // whole life of the folder.
    ImageTest::SetUp();
    dir = TempDir();
  }
  void TearDown() override {
    Shell("rm -rf '" + dir + "'");
    ImageTest::TearDown();
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};
