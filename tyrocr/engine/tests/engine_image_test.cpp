#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/tests/engine_fixture.h"
#include "jchar/table/TYRTableRecords.h"
#include "velko/cand/ICandFactory.h"
#include "velko/image/TYRBinary.h"
#include "velko/text/ITYRUnicode.h"

using namespace enginetest;

namespace {
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A 24-bit page of w x h whose pixel (x, y) has the colour x + 16 y, 3 x, 5 y.
BITMAPINFOHEADER* PatternPage(IMem* mem, int w, int h) {
  BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, w, h, 24);
  Fill24(d, [](int x, int y) { return static_cast<unsigned>((x + 16 * y) & 0xFF) | (3u * x & 0xFF) << 8 | (5u * y & 0xFF) << 16; });
  return d;
}

uint32_t Pixel24(const BITMAPINFOHEADER* d, int x, int y) {
  const unsigned char* p = RowAt(d, y) + 3 * x;
  return p[0] | p[1] << 8 | p[2] << 16;
}

// Whether (x, y) lies inside the convex quadrilateral q (corners in order).
bool Inside(const double (&q)[4][2], double x, double y) {
  bool neg = false, pos = false;
  for (int i = 0; i < 4; ++i) {
    const double* a = q[i];
    const double* b = q[(i + 1) % 4];
    const double c = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    (c < 0 ? neg : pos) |= c != 0;
  }
  return !(neg && pos);
}

// The point at (u, v) in 0..1 of the quadrilateral seen in perspective
// (the projective map of the unit square onto the corners top-left,
// top-right, bottom-right, bottom-left).
void At(const double (&q)[4][2], double u, double v, double* x, double* y) {
  const double dx1 = q[1][0] - q[2][0], dx2 = q[3][0] - q[2][0], dx3 = q[0][0] - q[1][0] + q[2][0] - q[3][0];
  const double dy1 = q[1][1] - q[2][1], dy2 = q[3][1] - q[2][1], dy3 = q[0][1] - q[1][1] + q[2][1] - q[3][1];
  const double den = dx1 * dy2 - dx2 * dy1;
  const double g = (dx3 * dy2 - dx2 * dy3) / den, h = (dx1 * dy3 - dx3 * dy1) / den;
  const double a = q[1][0] - q[0][0] + g * q[1][0], b = q[3][0] - q[0][0] + h * q[3][0];
  const double d = q[1][1] - q[0][1] + g * q[1][1], e = q[3][1] - q[0][1] + h * q[3][1];
  const double w = g * u + h * v + 1;
  *x = (a * u + b * v + q[0][0]) / w;
  *y = (d * u + e * v + q[0][1]) / w;
}
}  // namespace

TEST_F(EngineTest, SetBmpRefusesAnEmptySizeFieldAndChecksTheImage) {
  Dib page(PatternPage(mem, 6, 4));
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { engine->GetSkewedCopy(0.1); }, &text), 18);
  EXPECT_EQ(text, u"image is not Seted(TYREngine::GetSkewedCopy)");
  page->biSizeImage = 0;
  EXPECT_EQ(CodeOf([&] { engine->SetBmp(page.p, nullptr); }, &text), 2);
  EXPECT_EQ(text, u"IEngineImp::SetBmp");
  EXPECT_EQ(engine->GetImage()->GetDIB(), nullptr);
  page->biSizeImage = TYRDibLineBytes(page.p) * 4;
  engine->SetBmp(page.p, nullptr);
  EXPECT_EQ(engine->GetImage()->GetDIB(), page.p);  // borrowed, not copied
  engine->Reset();
  EXPECT_EQ(engine->GetImage()->GetDIB(), nullptr);
}

TEST_F(EngineTest, RotatedCopiesReduceTheirDirection) {
  const int w = 5, h = 3;
  Dib page(PatternPage(mem, w, h));
  engine->SetBmp(page.p, nullptr);
  Dib minusOne(engine->GetRotatedCopy(static_cast<tagTYRRotateDirection>(-1)));
  Dib three(engine->GetRotatedCopy(TYR_ROTATE_270));
  Dib seven(engine->GetRotatedCopy(static_cast<tagTYRRotateDirection>(7)));
  ASSERT_EQ(minusOne->biWidth, h);
  ASSERT_EQ(std::abs(minusOne->biHeight), w);
  for (const Dib* d : {&three, &seven}) {
    ASSERT_EQ((*d)->biWidth, h);
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < h; ++x) EXPECT_EQ(Pixel24(minusOne.p, x, y), Pixel24(d->p, x, y));
  }
  // Three quarter turns clockwise: the source's top-right corner comes to
  // the top-left.
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < h; ++x) EXPECT_EQ(Pixel24(minusOne.p, x, y), Pixel24(page.p, w - 1 - y, x)) << x << "," << y;

  engine->RotateManual(static_cast<tagTYRRotateDirection>(4));  // a whole turn: nothing
  EXPECT_EQ(engine->GetImage()->GetDIB(), page.p);
  engine->RotateManual(static_cast<tagTYRRotateDirection>(-3));  // one quarter turn clockwise
  const BITMAPINFOHEADER* turned = engine->GetImage()->GetDIB();
  ASSERT_EQ(turned->biWidth, h);
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < h; ++x) EXPECT_EQ(Pixel24(turned, x, y), Pixel24(page.p, y, h - 1 - x)) << x << "," << y;
  engine->SkewManual(0);  // exactly 0 does nothing
  EXPECT_EQ(engine->GetImage()->GetDIB(), turned);
}

TEST_F(EngineTest, SkewLimitsLayoutModeWeightsAndFlags) {
  struct Case {
    double in, min, max;
  };
  for (const Case& k : {Case{-1, 0, IEngineImp::kSkewMaxDefault}, Case{0, 0, IEngineImp::kSkewMaxDefault},
                        Case{0.5, 0.5, 0.5}, Case{0.78, 0.78, 0.78}, Case{0.786, IEngineImp::kQuarterPi, 0.786},
                        Case{1.0, IEngineImp::kQuarterPi, IEngineImp::kSkewMaxDefault}}) {
    engine->SetSkewMinLimit(k.in);
    engine->SetSkewLimit(k.in);
    EXPECT_DOUBLE_EQ(engine->GetSkewMinLimit(), k.min) << k.in;
    EXPECT_DOUBLE_EQ(engine->GetSkewMaxLimit(), k.max) << k.in;
  }

  EXPECT_EQ(engine->SetLayoutMode(TYR_LAYOUT_VERT), TYR_LAYOUT_AUTO);
  EXPECT_EQ(CodeOf([&] { engine->SetLayoutMode(static_cast<tagTYRLayoutMode>(3)); }), 2);
  EXPECT_EQ(CodeOf([&] { engine->SetLayoutMode(static_cast<tagTYRLayoutMode>(-1)); }), 2);
  EXPECT_EQ(engine->GetLayoutMode(), TYR_LAYOUT_VERT);

  auto* binary = dynamic_cast<TYRBinary*>(engine->GetImage());
  ASSERT_NE(binary, nullptr);
  int r, g, b;
  engine->SetRGBWeight(100, 200, 300);
  binary->GetRGBWeight(&r, &g, &b);
  EXPECT_EQ(r + g + b, 600);
  engine->SetRGBWeight(0, 0, 0);
  binary->GetRGBWeight(&r, &g, &b);
  EXPECT_EQ(r, 306);
  EXPECT_EQ(g, 601);
  EXPECT_EQ(b, 117);

  engine->EngineModeOn(3);
  EXPECT_TRUE(engine->IsEngineMode1() && engine->IsEngineMode2());
  engine->EngineModeOff(2);
  EXPECT_TRUE(engine->IsEngineMode1());
  EXPECT_FALSE(engine->IsEngineMode2());
  engine->EngineModeOn(4);
  EXPECT_FALSE(engine->IsEngineMode2());
  const unsigned all = engine->SetClass(0xFF);
  EXPECT_EQ(engine->SetClass(all), 0xFFu & all);  // the classes the dictionary has

  // The cell's direction field is set before the cell is read (here: no
  // page yet).
  TYR_Cell cell{};
  cell.direction = 2;
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { engine->RecogCell(&cell, false); }, &text), 18);
  EXPECT_EQ(text, u"image is not Seted(IEngineORG::RecogCell)");
  EXPECT_EQ(cell.direction, 1);
  EXPECT_EQ(CodeOf([&] { engine->RecogCell(&cell, true); }), 18);
  EXPECT_EQ(cell.direction, 0);

  EXPECT_EQ(CodeOf([&] { engine->SetCandFactory(nullptr); }, &text), 2);
  EXPECT_EQ(text, u"p must not be NULL");
  TYR::tagITYRCandInf* made = engine->GetCandFactory()->Create(u'A');
  EXPECT_EQ(made->GetCode(0), u'A');
  engine->FreeCandInf(made);

  const _TYR_RECT flat{10, 20, 30, 40};
  TYR::ITYRRect* rect = engine->CreateRect(&flat);
  EXPECT_TRUE(*rect == TYR::ITYRRect(10, 20, 40, 60));
  delete rect;
}

TEST_F(EngineTest, FileNameKeepsThePathUpToTheLastDotWithinItsBuffer) {
  EXPECT_EQ(engine->GetFileName(), nullptr);
  struct Case {
    const char16_t* in;
    std::u16string stored;
  };
  const Case cases[] = {{u"/scans/2024.05/page01.tif", u"/scans/2024.05/page01"},
                        {u"/scans/page", u"/scans/page"},
                        {u"a.b.c", u"a.b"},
                        {u"", u""},
                        {nullptr, u""}};
  for (const Case& k : cases) {
    engine->SetFileName(k.in);
    EXPECT_EQ(std::u16string(engine->GetFileName()), k.stored);
  }
  // Longer names are cut to 255 code units, never inside a surrogate pair.
  std::u16string longName(300, u'x');
  engine->SetFileName(longName.c_str());
  EXPECT_EQ(std::u16string(engine->GetFileName()), std::u16string(255, u'x'));
  std::u16string pair(254, u'y');
  pair += u"\U0001F600.tif";  // the pair would take units 255 and 256
  engine->SetFileName(pair.c_str());
  EXPECT_EQ(std::u16string(engine->GetFileName()), std::u16string(254, u'y'));
}

TEST_F(EngineTest, SavedPageImagesAreReadByTheStandardTools) {
  // A 24-bit page with a black frame and bars on white, 300 dpi.
  const int w = 240, h = 160;
  Dib page(TYRCreateDIBArea(mem, w, h, 24));
  page->biXPelsPerMeter = page->biYPelsPerMeter = 11811;
  Fill24(page.p, [](int x, int y) {
    const bool ink = x < 4 || y < 4 || x >= w - 4 || y >= h - 4 || (y % 20 < 6 && x > 30 && x < 200);
    return ink ? 0u : 0xFFFFFFu;
  });
  engine->SetBmp(page.p, nullptr);

  struct Case {
    const char* name;
    tagTYRImageFileType type;
    bool binary;  // SaveBinary instead of SaveImage
    const char* expect;  // in the tool's report
  };
  const Case cases[] = {{"g4.tif", TYR_IMAGE_TIFF, false, "CCITT Group 4"},
                        {"raw.tif", TYR_IMAGE_TIFF_RAW, false, "Bits/Sample: 1"},
                        {"colour.tif", TYR_IMAGE_TIFF_RAW2, false, "Bits/Sample: 8"},
                        {"page.bmp", TYR_IMAGE_BMP, false, "BMP3 240x160"},
                        {"page.jpg", TYR_IMAGE_JPEG, false, "JPEG 240x160"},
                        {"bin.tif", TYR_IMAGE_TIFF, true, "CCITT Group 4"},
                        {"bin.bmp", TYR_IMAGE_BMP, true, "BMP3 240x160"},
                        {"頁.tif", TYR_IMAGE_TIFF_RAW2, false, "Image Width: 240"}};
  for (const Case& k : cases) {
    const std::string path = Folder() + "/" + k.name;
    char16_t buffer[512];  // the UTF-8 path as UTF-16
    ITYRUnicode::utf16(buffer, path.c_str(), 512);
    if (k.binary)
      engine->SaveBinary(buffer, k.type);
    else
      engine->SaveImage(buffer, k.type);
    ASSERT_TRUE(Exists(path)) << k.name;
    const bool tiff = std::string(k.name).find(".tif") != std::string::npos;
    const std::string report = tiff ? RunTool("tiffinfo '" + path + "'") : RunTool("identify '" + path + "'");
    EXPECT_NE(report.find(k.expect), std::string::npos) << k.name << ": " << report;
    EXPECT_EQ(report.find("rror"), std::string::npos) << k.name << ": " << report;
    if (tiff) {
      EXPECT_NE(RunTool("identify '" + path + "'").find("240x160"), std::string::npos) << k.name;
    }
  }
  // The resolution goes with the binarised page.
  EXPECT_NE(RunTool("tiffinfo '" + Folder() + "/g4.tif'").find("Resolution: 300, 300 pixels/inch"), std::string::npos)
      << RunTool("tiffinfo '" + Folder() + "/g4.tif'");

  char16_t bad[512];
  ITYRUnicode::utf16(bad, (Folder() + "/x.gif").c_str(), 512);
  EXPECT_EQ(CodeOf([&] { engine->SaveImage(bad, static_cast<tagTYRImageFileType>(3)); }), 2);
  EXPECT_EQ(CodeOf([&] { engine->SaveBinary(bad, TYR_IMAGE_JPEG); }), 2);
  EXPECT_EQ(CodeOf([&] { engine->SaveImage(nullptr, TYR_IMAGE_BMP); }), 2);
  char16_t missing[512];
  ITYRUnicode::utf16(missing, (Folder() + "/no/such/folder/a.bmp").c_str(), 512);
  EXPECT_EQ(CodeOf([&] { engine->SaveImage(missing, TYR_IMAGE_BMP); }), 1537);
  EXPECT_EQ(CodeOf([&] { engine->SaveImage(missing, TYR_IMAGE_JPEG); }), 1537);
  // A path longer than the system takes is refused, not cut.
  std::u16string endless(5000, u'a');
  EXPECT_EQ(CodeOf([&] { engine->SaveImage(endless.c_str(), TYR_IMAGE_BMP); }), 2);

  // A given DIB needs no engine image.
  engine->Reset();
  char16_t given[512];
  ITYRUnicode::utf16(given, (Folder() + "/given.bmp").c_str(), 512);
  engine->SaveImage(given, TYR_IMAGE_BMP, page.p, nullptr);
  EXPECT_NE(RunTool("identify '" + Folder() + "/given.bmp'").find("240x160"), std::string::npos);
  EXPECT_EQ(CodeOf([&] { engine->SaveImage(given, TYR_IMAGE_BMP, nullptr, nullptr); }), 2);
}

TEST_F(EngineTest, PhotographedPageIsFoundAndRectifiedUpright) {
  // A light page photographed from the side on a dark table: its top edge
  // shorter than its bottom edge and turned a little. On the page: a dark
  // bar along the top and a block near the top-left corner.
  const int w = 1200, h = 900;
  const double quad[4][2] = {{330, 130}, {860, 160}, {1080, 800}, {120, 760}};
  Dib photo(TYRCreateDIBArea(mem, w, h, 24));
  // The inverse mapping of the page square onto the quadrilateral, by
  // search on a grid of page points.
  std::vector<unsigned char> ink(static_cast<size_t>(w) * h, 0);
  for (int j = 0; j <= 600; ++j)
    for (int i = 0; i <= 400; ++i) {
      const double u = i / 400.0, v = j / 600.0;
      const bool bar = v > 0.08 && v < 0.13 && u > 0.1 && u < 0.9;
      const bool block = v > 0.2 && v < 0.35 && u > 0.1 && u < 0.3;
      if (!bar && !block) continue;
      double x, y;
      At(quad, u, v, &x, &y);
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
          if (px >= 0 && py >= 0 && px < w && py < h) ink[static_cast<size_t>(py) * w + px] = 1;
        }
    }
  Fill24(photo.p, [&](int x, int y) -> unsigned {
    if (!Inside(quad, x + 0.5, y + 0.5)) return 0x282828;
    return ink[static_cast<size_t>(y) * w + x] ? 0x202020 : 0xD8D8D8;
  });
  engine->SetBmp(photo.p, nullptr);

  tagTYR_TrapeCoord* corners = engine->DetectTrapezoid();
  ASSERT_NE(corners, nullptr);
  const int32_t* c = &corners->x0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[2 * i], quad[i][0], 6) << "corner " << i;
    EXPECT_NEAR(c[2 * i + 1], quad[i][1], 6) << "corner " << i;
  }
  engine->MemFree(corners);

  const int pw = 400, ph = 600;
  engine->DeTrapezoid(nullptr, pw, ph);
  const BITMAPINFOHEADER* upright = engine->GetImage()->GetDIB();
  ASSERT_NE(upright, nullptr);
  ASSERT_EQ(upright->biWidth, pw);
  ASSERT_EQ(std::abs(upright->biHeight), ph);
  auto dark = [&](int x, int y) { return (Pixel24(upright, x, y) & 0xFF) < 128; };
  // The bar lies level across the top, where the page says.
  for (int x : {60, 200, 340}) {
    int first = 0;
    while (first < ph && !dark(x, first)) ++first;
    int last = first;
    while (last + 1 < ph && dark(x, last + 1)) ++last;
    EXPECT_NEAR(first, 0.08 * ph, 8) << x;
    EXPECT_NEAR(last, 0.13 * ph, 8) << x;
  }
  // The block sits at the top left, and nothing dark on the right of it.
  EXPECT_TRUE(dark(80, static_cast<int>(0.27 * ph)));
  EXPECT_FALSE(dark(300, static_cast<int>(0.27 * ph)));
  EXPECT_FALSE(dark(200, static_cast<int>(0.7 * ph)));
}

TEST_F(EngineTest, LargePagesAreSearchedReducedAndAnswerAtFullSize) {
  // An 8-bit page 3200 wide is searched at half size.
  const int w = 3200, h = 2400;
  Dib photo(TYRCreateDIBArea(mem, w, h, 8));
  const double quad[4][2] = {{600, 400}, {2600, 320}, {2800, 2080}, {480, 2000}};
  for (int y = 0; y < h; ++y) {
    unsigned char* row = RowAt(photo.p, y);
    for (int x = 0; x < w; ++x) row[x] = Inside(quad, x + 0.5, y + 0.5) ? 215 : 40;
  }
  engine->SetBmp(photo.p, nullptr);
  tagTYR_TrapeCoord* corners = engine->DetectTrapezoid();
  ASSERT_NE(corners, nullptr);
  const int32_t* c = &corners->x0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[2 * i], quad[i][0], 10) << "corner " << i;
    EXPECT_NEAR(c[2 * i + 1], quad[i][1], 10) << "corner " << i;
  }
  engine->MemFree(corners);

  // Corners sharing an x where the test applies, or a negative width.
  tagTYR_TrapeCoord flat{100, 100, 100, 120, 900, 900, 100, 900};
  EXPECT_EQ(CodeOf([&] { Dib d(engine->DeTrapezoid(nullptr, &flat, 100, 100, nullptr)); }), 2);
  tagTYR_TrapeCoord fine{100, 100, 900, 120, 900, 900, 100, 880};
  EXPECT_EQ(CodeOf([&] { Dib d(engine->DeTrapezoid(nullptr, &fine, -1, 100, nullptr)); }), 2);
  Dib copy(engine->DeTrapezoid(nullptr, &fine, 0, 0, nullptr));
  EXPECT_EQ(copy->biWidth, w);
  EXPECT_EQ(copy->biHeight, h);
  EXPECT_EQ(CodeOf([&] { engine->DeTrapezoid(nullptr, 0, 0); }), -1);
  // The gray page rectified into the given size replaces the page.
  Dib colour(PatternPage(mem, 300, 200));
  engine->SetBmp(colour.p, nullptr);
  engine->GrayDeTrapezoid(&fine, 120, 80);
  const BITMAPINFOHEADER* gray = engine->GetImage()->GetDIB();
  EXPECT_EQ(gray->biBitCount, 8);
  EXPECT_EQ(gray->biWidth, 120);
  EXPECT_EQ(std::abs(gray->biHeight), 80);

  // A page without a document edge: a warning, no corners.
  Dib blank(TYRCreateDIBArea(mem, 400, 300, 8));
  engine->SetBmp(blank.p, nullptr);
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { engine->DetectTrapezoid(); }, &text), 1550);
  EXPECT_EQ(text, u"4 point is not Detected(TYREngine::GetTrapezoidCoodinate)");
}

namespace {
// Reaches the protected test hooks of a native engine.
class HookEngine : public IEngineORG {
 public:
  explicit HookEngine(const tagTYRProcMode* mode) : IEngineORG(TYR_LANG_JAPANESE, mode, nullptr, nullptr) {}
  using IEngineORG::DoHDException;
  using IEngineORG::DoMemAlloc;
};
}  // namespace

TEST_F(EngineTest, TestHooksAndMemoryFigures) {
  const tagTYRProcMode mode = TYR::TYREngineCreator::c_DefaultMode;
  const int before = IEngineImp::m_nReferenceCounter;
  auto* hooks = new (mem) HookEngine(&mode);
  EXPECT_EQ(IEngineImp::m_nReferenceCounter, before + 2);  // the engine and its Latin engine

  unsigned a = 5;
  unsigned char b[8] = {};
  EXPECT_EQ(hooks->DoHDException(&a, reinterpret_cast<unsigned*>(b)), 1u);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[3] | b[4] | b[5] | b[0] | b[1], 0);
  EXPECT_EQ(CodeOf([&] { hooks->DoHDException(nullptr, reinterpret_cast<unsigned*>(b)); }), 0x8559);
  EXPECT_EQ(CodeOf([&] { hooks->DoHDException(&a, nullptr); }), 0x8559);

  char* blocks[2] = {};
  hooks->DoMemAlloc(blocks, 24);
  ASSERT_NE(blocks[0], nullptr);
  ASSERT_NE(blocks[1], nullptr);
  EXPECT_NE(blocks[0], blocks[1]);
  hooks->MemFree(blocks[0]);
  hooks->MemFree(blocks[1]);
  hooks->MemFree(nullptr);

  unsigned area = 99;
  hooks->SetMemSizeArea(&area);
  hooks->MemSize();
  EXPECT_EQ(area, 0u);
  EXPECT_GE(hooks->MemSizeMax(), hooks->MemSize());
  EXPECT_NE(std::string(hooks->GetAllocFileName()).find("alloc2"), std::string::npos);
  delete hooks;
  EXPECT_EQ(IEngineImp::m_nReferenceCounter, before);
}
