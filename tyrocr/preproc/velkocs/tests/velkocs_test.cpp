// Colour converters: creators, working areas, block thresholds, the
// reversed-text judgement, the majority filter and a scanned-looking page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/layout/TYRRegn.h"
#include "preproc/velkocs/VelkoBack.h"
#include "preproc/velkocs/VelkoCsKinds.h"
#include "preproc/velkocs/VelkoHSVCR.h"
#include "preproc/velkocs/VelkoReverse.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRImageFile.h"
#include "velko/testing/EngineTest.h"

namespace {
class Converters : public EngineThreadTest {};

struct CsDeleter {
  void operator()(IVelkoCs* cs) const { IVelkoCs::Delete(cs); }
};
template <class T>
std::unique_ptr<T, CsDeleter> Make() {
  return std::unique_ptr<T, CsDeleter>(new T());
}
struct DibGuard {
  BITMAPINFOHEADER* p;
  explicit DibGuard(BITMAPINFOHEADER* d) : p(d) {}
  ~DibGuard() { TYR2MemFree(p); }
};
// An 8-bit grey page (identity ramp), top-down, filled by f(x, y).
template <class F>
BITMAPINFOHEADER* GrayPage(IMem* mem, int w, int h, F f) {
  BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, w, -h, 8);
  unsigned char* b = GetDIBBitsPtr(d);
  const size_t s = TYRDibLineBytes(d);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b[y * s + x] = static_cast<unsigned char>(f(x, y));
  return d;
}
// A white 1-bit image of w x h pixels, 8 bytes a row, that black pixels are
// set on.
struct BitPage {
  std::vector<unsigned char> bits;
  tagTYR_IMAGE im;
  BitPage(int w, int h) : bits(static_cast<size_t>(std::max(8, (w + 7) / 8)) * h, 0) {
    im.bits = bits.data();
    im.width = w;
    im.height = h;
    im.bytesPerRow = std::max(8, (w + 7) / 8);
  }
  void Set(int x, int y) { bits[y * im.bytesPerRow + x / 8] |= 0x80 >> (x % 8); }
};
bool Black(const tagTYR_IMAGE& im, int x, int y) { return (im.bits[y * im.bytesPerRow + x / 8] >> (7 - x % 8)) & 1; }
int CountBlack(const tagTYR_IMAGE& im) {
  int n = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) n += Black(im, x, y);
  return n;
}
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
}  // namespace

TEST_F(Converters, CreatorsFollowTheBinarisationType) {
  IVelkoCreator base;
  std::unique_ptr<IVelkoCs, CsDeleter> cs0(base.Create());
  EXPECT_NE(dynamic_cast<VelkoCs0*>(cs0.get()), nullptr);
  EXPECT_EQ(TYRCreatorForBinarizeType(1), nullptr);
  EXPECT_EQ(TYRCreatorForBinarizeType(2), nullptr);
  struct Case {
    int type;
    bool hsv;
  } cases[] = {{3, true}, {4, false}};
  for (const auto& c : cases) {
    std::unique_ptr<IVelkoCreator> creator(TYRCreatorForBinarizeType(c.type));
    std::unique_ptr<IVelkoCs, CsDeleter> cs(creator->Create());
    EXPECT_EQ(dynamic_cast<VelkoHSV*>(cs.get()) != nullptr, c.hsv);
    EXPECT_EQ(dynamic_cast<VelkoCs2*>(cs.get()) != nullptr, !c.hsv);
  }
  std::unique_ptr<IVelkoCreator> back(TYRCreatorForBinarizeType(5));
  std::unique_ptr<IVelkoCs, CsDeleter> b(back->Create());
  EXPECT_NE(dynamic_cast<VelkoBack*>(b.get()), nullptr);
  EXPECT_EQ(dynamic_cast<VelkoBkHb*>(b.get()), nullptr);
  std::unique_ptr<IVelkoCreator> bkhb(TYRCreatorForBinarizeType(6));
  std::unique_ptr<IVelkoCs, CsDeleter> h(bkhb->Create());
  EXPECT_NE(dynamic_cast<VelkoBkHb*>(h.get()), nullptr);
  b->SetBlockSize(100);
  EXPECT_EQ(b->GetBlockSize(), 128u);
  b->SetBlockSize(96);
  EXPECT_EQ(b->GetBlockSize(), 96u);
  for (int bad : {0, 7}) {
    try {
      TYRCreatorForBinarizeType(bad);
      ADD_FAILURE() << bad;
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 2);
      EXPECT_EQ(std::u16string(e.ToString()), u"Bad type of binarization");
    }
  }
  IVelkoCs::Delete(nullptr);
}

TEST_F(Converters, WorkAreaRoundsToBlocksAndRepeatsEdges) {
  DibGuard page(GrayPage(mem, 120, 60, [](int x, int y) { return (x + 2 * y) & 0xFF; }));
  auto cs = Make<VelkoCs2>();
  cs->SetImage(page.p, nullptr);
  TYR::ITYRRect area(0, 0, 100, 50);
  cs->SetRect(&area);
  EXPECT_EQ(cs->WorkArea().Width(), 112);
  EXPECT_EQ(cs->WorkArea().Height(), 64);
  std::vector<unsigned char> buf(112 * 64, 0xEE);
  tagTYR_IMAGE out;
  out.bits = buf.data();
  out.width = 112;
  out.height = 64;
  out.bytesPerRow = 112;
  cs->Conv2SingleCh(&out, 0);
  EXPECT_EQ(buf[10 * 112 + 7], (7 + 20) & 0xFF);
  EXPECT_EQ(buf[63 * 112 + 5], buf[49 * 112 + 5]);    // rows below repeat row 49
  EXPECT_EQ(buf[3 * 112 + 111], buf[3 * 112 + 99]);  // columns repeat the last value
  TYR::ITYRRect left(-5, 0, 20, 10);
  cs->SetRect(&left);
  EXPECT_EQ(cs->ClippedArea().Left(), 0);
  EXPECT_EQ(cs->ClippedArea().Width(), 20);
  TYR::ITYRRect none(-20, 0, 0, 10);
  EXPECT_THROW(cs->SetRect(&none), TYRException);
  auto fresh = Make<VelkoCs0>();
  EXPECT_THROW(fresh->SetRect(nullptr), TYRException);
  EXPECT_THROW(fresh->SetPlaneWidth(-1), TYRException);
}

TEST_F(Converters, WeightsAndHsvPixels) {
  auto cs2 = Make<VelkoCs2>();
  cs2->SetRGBWeight(0, 1024, 0);
  EXPECT_EQ(cs2->Convert1Pix(10, 77, 200), 77);
  auto hsv = Make<VelkoHSV>();
  _TYR_DROPCOLOR center{200, 200, 200, 0};  // hue 0, saturation 0, value 200
  hsv->SetCenterRGB(center);
  EXPECT_EQ(hsv->Convert1Pix(255, 255, 255), 255);
  EXPECT_EQ(hsv->Convert1Pix(100, 100, 100), 50);
  EXPECT_EQ(hsv->GetBlockVarThresh(), 0u);
  EXPECT_EQ(hsv->GetVarThresh(), 100u);
}

TEST_F(Converters, WideBitFieldMasksGiveEightBitChannels) {
  // 16-bit bit fields with a 10-bit red mask (masks come from files).
  DibGuard page(TYRCreateDIBArea(mem, 4, -1, 16));
  const uint32_t masks[3] = {0xFFC0, 0x0038, 0x0007};
  std::memcpy(reinterpret_cast<unsigned char*>(page.p) + 40, masks, 12);
  const uint16_t pixels[4] = {0xFFC0, 0x0000, 0x003F, 0x7FC0};
  std::memcpy(GetDIBBitsPtr(page.p), pixels, 8);
  auto cs2 = Make<VelkoCs2>();
  cs2->SetRGBWeight(1024, 0, 0);  // the red channel alone
  cs2->SetBlockSize(1);
  cs2->SetImage(page.p, nullptr);
  DibGuard gray(TYRCreateDIBArea(mem, 4, -1, 8));
  cs2->GetGray(gray.p, nullptr);
  const unsigned char* g = GetDIBBitsPtr(gray.p);
  EXPECT_EQ(g[0], 255);
  EXPECT_EQ(g[1], 0);
  EXPECT_EQ(g[2], 0);
  EXPECT_EQ(g[3], 127);  // 0x1FF of 10 bits
}

TEST_F(Converters, BlockThresholdsAtTheirEdges) {
  // A left half of 40 and a right half of 200, one block of one level.
  DibGuard page(GrayPage(mem, 64, 32, [](int x, int) { return x < 32 ? 40 : 200; }));
  auto cs = Make<VelkoCs0>();
  cs->SetImage(page.p, nullptr);
  cs->SetRect(nullptr);
  EXPECT_FALSE(cs->OwnsBuffer());  // an 8-bit grey page of whole blocks is used in place
  tagTYR_IMAGE channel;
  channel.bits = GetDIBBitsPtr(page.p);
  channel.width = 64;
  channel.height = 32;
  channel.bytesPerRow = 64;
  unsigned char t = 9;
  double var = 9;
  cs->HanbetsuBlockThreshold(0, 0, 16, 16, &t, &var, &channel, 0);
  EXPECT_EQ(t, 40);
  EXPECT_EQ(var, 0.0);
  cs->IgnoreGround(true);
  DibGuard white(GrayPage(mem, 16, 16, [](int, int) { return 255; }));
  channel.bits = GetDIBBitsPtr(white.p);
  channel.bytesPerRow = 16;
  cs->HanbetsuBlockThreshold(0, 0, 16, 16, &t, &var, &channel, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(var, 0.0);
  cs->IgnoreGround(false);
  // Two equal classes: every split between them has the same variance; the
  // later one wins.
  DibGuard two(GrayPage(mem, 16, 16, [](int x, int) { return x < 8 ? 10 : 20; }));
  channel.bits = GetDIBBitsPtr(two.p);
  cs->HanbetsuBlockThreshold(0, 0, 16, 16, &t, &var, &channel, 0);
  EXPECT_EQ(t, 19);
  EXPECT_NEAR(var, 25.0, 1e-9);

  struct Case {
    unsigned varThresh, whole;
    int inUse;
  } cases[] = {{0, 120, 120}, {100, 255, 255}, {0, 0, 0}};
  for (const auto& c : cases) {
    cs->SetVarThresh(c.varThresh);
    cs->SetWholeThreshold(c.whole);
    tagTYR_IMAGE out;
    cs->TextSegmentation(&out, nullptr);
    EXPECT_EQ(cs->WholeThresholdInUse(), c.inUse);
    // No block is accepted (each is one level), so every block takes the
    // threshold in use: a pixel turns black when it lies below it.
    EXPECT_EQ(Black(out, 3, 3), c.inUse > 40) << c.whole;
    EXPECT_EQ(Black(out, 40, 3), c.inUse > 200) << c.whole;
    TYR2MemFree(out.bits);
  }
  // A flat bright area: T = 200 moves a third down to 133.
  DibGuard flat(GrayPage(mem, 32, 32, [](int, int) { return 200; }));
  auto f = Make<VelkoCs0>();
  f->SetImage(flat.p, nullptr);
  tagTYR_IMAGE out;
  f->TextSegmentation(&out, nullptr);
  EXPECT_EQ(f->WholeThresholdInUse(), 133);
  EXPECT_EQ(CountBlack(out), 0);
  TYR2MemFree(out.bits);
  // Block variance threshold 0: every block gets the whole threshold plus the inflate.
  f->SetBlockVarThresh(0);
  f->SetThresholdInflate(500);
  out = tagTYR_IMAGE();
  f->TextSegmentation(&out, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f->FinalThresholds()[i], 255);
  TYR2MemFree(out.bits);
}

TEST_F(Converters, ReverseJudgementBoundaryAndNoiseFilter) {
  // 15 x 15 = 225 pixels; 125 black and 100 white answers true, 124 false.
  std::vector<unsigned char> bits(4 * 15, 0);
  tagTYR_IMAGE im;
  im.bits = bits.data();
  im.width = 30;
  im.height = 15;
  im.bytesPerRow = 4;
  auto set = [&](int n) {
    std::fill(bits.begin(), bits.end(), 0);
    for (int i = 0; i < n; ++i) {
      const int x = 5 + i % 15, y = i / 15;
      bits[y * 4 + x / 8] |= 0x80 >> (x % 8);
    }
  };
  const TYR::ITYRRect r(5, 0, 20, 15);
  OCRBOX box(&r);
  box.kind = 1;
  box.check = true;
  set(125);
  EXPECT_TRUE(JudgeReverse0(&im, &box));
  const _TYR_RECT plain{5, 0, 15, 15};
  EXPECT_TRUE(JudgeReverseRect(&im, &plain));
  set(124);
  EXPECT_FALSE(JudgeReverse0(&im, &box));
  set(225);
  box.check = false;
  EXPECT_FALSE(JudgeReverse0(&im, &box));
  box.check = true;
  box.kind = 2;
  EXPECT_FALSE(JudgeReverse0(&im, &box));
  box.kind = 1;
  ReverseBoxImage(&im, &box);
  EXPECT_EQ(CountBlack(im), 0);

  // Majority filter: a lone dot goes, a hole in a 3 x 3 block fills, a
  // corner pixel always ends white.
  std::fill(bits.begin(), bits.end(), 0);
  auto dot = [&](int x, int y) { bits[y * 4 + x / 8] |= 0x80 >> (x % 8); };
  dot(20, 10);
  for (int y = 2; y <= 4; ++y)
    for (int x = 2; x <= 4; ++x)
      if (x != 3 || y != 3) dot(x, y);
  dot(0, 0), dot(1, 0), dot(0, 1), dot(1, 1);
  VLKTyrNoiseFilter(mem, &im);
  EXPECT_FALSE(Black(im, 20, 10));
  EXPECT_TRUE(Black(im, 3, 3));
  EXPECT_FALSE(Black(im, 0, 0));
}

// Dark boxes of 60 x 40 pixels, two thirds black or more: white letters
// in a black band are light on dark; the glyphs of a heavy face are not,
// though as dark, where a white column or row runs between them across the
// box (a heading read inverted gave the letters' counters for text). White
// margins at the box's edges are no such gap.
TEST_F(Converters, HeavyGlyphsSideBySideAreNotLightOnDark) {
  struct Case {
    const char* what;
    bool glyphs;     // two heavy glyphs side by side, else a band with letters
    bool down;       // the glyphs one over the other
    int margin;      // white rows at the box's bottom edge
    bool reversed;
  } cases[] = {
      {"white letters in a black band", false, false, 0, true},
      {"white letters in a black band, a white margin under it", false, false, 6, true},
      {"two heavy glyphs side by side", true, false, 0, false},
      {"two heavy glyphs one over the other", true, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr int kW = 60, kH = 40;
    BitPage page(kW, kH);
    for (int y = 0; y < kH - c.margin; ++y)
      for (int x = 0; x < kW; ++x) {
        const int along = c.down ? y * kW / kH : x, across = c.down ? x * kH / kW : y;
        bool black;
        if (c.glyphs)  // 日-like: solid blocks with two small counters, a gap of 4 between
          black = (along < 28 || along >= 32) && !((along % 32 >= 10 && along % 32 < 18) &&
                                                     ((across >= 8 && across < 16) || (across >= 24 && across < 32)));
        else  // letters: strokes of 3 pixels, white, in the black
          black = !((across >= 8 && across < 32) && (x % 12 == 4 || x % 12 == 5 || x % 12 == 6)) &&
                  !(across >= 18 && across < 21 && x % 12 >= 4 && x % 12 < 11);
        if (black) page.Set(x, y);
      }
    const TYR::ITYRRect r(0, 0, kW, kH);
    OCRBOX box(&r);
    box.kind = 1;
    box.check = true;
    EXPECT_EQ(JudgeReverse0(&page.im, &box), c.reversed);
  }
}

// A glyph's box among the boxes of a grey page: beside a box of its line
// (level with it, as tall, close) it is a glyph of a heavy heading; a box
// alone, one far from the others, a long band or one beside a box of
// another size is judged by its ink alone.
TEST(GlyphOfALine, NeighboursOnItsLineShowAGlyph) {
  using R = TYR::ITYRRect;
  const R glyph(170, 180, 330, 375);  // 160 x 195
  struct Case {
    const char* what;
    R box;
    std::vector<R> others;
    bool glyph;
  } cases[] = {
      {"beside the next glyph", glyph, {glyph, R(355, 180, 555, 380)}, true},
      {"beside a run of glyphs", glyph, {R(350, 185, 740, 370)}, true},
      {"over the next glyph in a column", glyph, {R(175, 400, 335, 590)}, true},
      {"alone", glyph, {glyph}, false},
      {"the next box far off", glyph, {R(500, 180, 700, 380)}, false},
      {"the next box half as tall", glyph, {R(355, 280, 455, 375)}, false},
      {"the next box a line lower", glyph, {R(355, 300, 555, 500)}, false},
      {"a band, not a glyph", R(100, 180, 700, 375), {R(720, 180, 900, 375)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GlyphOfALine(c.box, c.others), c.glyph);
  }
}

// A heavy glyph's box, 40 pixels square, on a page whose colour segmentation
// made no box of the glyphs beside it: the ink beside it shows its line (a
// glyph as tall, close by, on its line or under it in a column); its own
// ink past the box's edge, ink far off, a mark half as tall or a picture
// running on past the line do not.
TEST(GlyphOfALine, InkBesideTheBoxShowsItsLine) {
  using R = TYR::ITYRRect;
  const R glyph(20, 40, 60, 80);
  struct Case {
    const char* what;
    std::vector<R> ink;  // besides the glyph's own
    bool glyph;
  } cases[] = {
      {"the next glyph on its line", {R(70, 42, 106, 80)}, true},
      {"the glyph before it on its line", {R(0, 40, 12, 78)}, true},
      {"the next glyph under it", {R(22, 90, 58, 126)}, true},
      {"its own ink past the box's edge, the next glyph after it", {R(60, 44, 63, 76), R(72, 40, 110, 80)}, true},
      {"alone", {}, false},
      {"its own ink past the box's edge only", {R(60, 44, 63, 76)}, false},
      {"the next glyph far off", {R(82, 40, 120, 80)}, false},
      {"a mark half as tall", {R(70, 60, 90, 80)}, false},
      {"a picture running past the line", {R(70, 10, 150, 110)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitPage page(160, 140);
    std::vector<R> all = c.ink;
    all.push_back(glyph);
    for (const R& r : all)
      for (int y = r.Top(); y < r.Bottom(); ++y)
        for (int x = r.Left(); x < r.Right(); ++x) page.Set(x, y);
    EXPECT_EQ(GlyphOfALine(glyph, InkBesideBox(&page.im, glyph)), c.glyph);
  }
}

// A black square of 40 pixels, in a box a pixel wider: with a white 口 of
// 3-pixel strokes in it, a label with light type; with two solid white
// counters, a glyph of a heavy face (日), not a dark ground; with white type
// out to its sides (a cross), enclosing no white, it may still be a label.
TEST(DarkGroundBox, LightStrokesInTheInkNotBlockCounters) {
  struct Case {
    const char* what;
    int shape;  // 0: a white 口, 1: two counters, 2: a white cross to the sides
    bool ground;
  } cases[] = {
      {"a label with a white letter", 0, true},
      {"a heavy glyph's counters", 1, false},
      {"white type out to the sides", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitPage page(60, 60);
    for (int y = 10; y < 50; ++y)
      for (int x = 10; x < 50; ++x) {
        const bool inOuter = x >= 18 && x < 42 && y >= 18 && y < 42, inInner = x >= 21 && x < 39 && y >= 21 && y < 39;
        const bool white = c.shape == 0   ? inOuter && !inInner
                           : c.shape == 1 ? x >= 18 && x < 42 && ((y >= 16 && y < 27) || (y >= 33 && y < 44))
                                          : x == 29 || x == 30 || y == 29 || y == 30;
        if (!white) page.Set(x, y);
      }
    EXPECT_EQ(DarkGroundBox(&page.im, TYR::ITYRRect(9, 9, 51, 51)), c.ground);
  }
}

// A solid sign on paper at 300 dpi (a bullet, a black square, a lozenge,
// worn or not) holds no light type and is kept as it is; a black label with
// a white letter in it, one whose white type runs out to its sides, a
// fleck with a photograph's grain 1 mm from it, a bar and a square larger
// than type are no such sign.
TEST(SolidMarkBox, ASolidSignOnPaperNotALabelOrAFleck) {
  struct Case {
    const char* what;
    int shape;  // 0 disc, 1 square, 2 lozenge, 3 worn square, 4 label, 5 cross, 6 fleck, 7 bar, 8 large square
    bool solid;
  } cases[] = {
      {"a bullet", 0, true},           {"a black square", 1, true},
      {"a lozenge", 2, true},          {"a square with a speck of wear", 3, true},
      {"a label with a white 口", 4, false}, {"white type out to the sides", 5, false},
      {"a fleck with grain 1 mm off", 6, false}, {"a bar five times as long", 7, false},
      {"a square of 15 mm", 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitPage page(300, 300);
    const int half = c.shape == 8 ? 89 : 18, across = c.shape == 7 ? 5 * half : half;
    for (int y = 150 - half; y < 150 + half; ++y)
      for (int x = 150 - across; x < 150 + across; ++x) {
        const int dx = x - 150, dy = y - 150;
        bool ink = true;
        if (c.shape == 0) ink = dx * dx + dy * dy <= half * half;
        if (c.shape == 2) ink = std::abs(dx) + std::abs(dy) <= half;
        if (c.shape == 3) ink = !(dx >= 0 && dx < 2 && dy >= 0 && dy < 2);
        if (c.shape == 4) ink = !(std::max(std::abs(dx), std::abs(dy)) <= 10 && std::max(std::abs(dx), std::abs(dy)) > 7);
        if (c.shape == 5) ink = (dx < -2 || dx > 1) && (dy < -2 || dy > 1);  // strokes 4 pixels wide
        if (ink) page.Set(x, y);
      }
    if (c.shape == 6)
      for (int y = 140; y < 160; ++y)
        for (int x = 180; x < 200; ++x) page.Set(x, y);
    EXPECT_EQ(SolidMarkBox(&page.im, TYR::ITYRRect(150 - across - 1, 150 - half - 1, 150 + across + 1, 150 + half + 1), 300),
              c.solid);
  }
}

TEST_F(Converters, ScannedColourPageKeepsItsText) {
  char dirTemplate[] = "/tmp/velkocs_test_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string text = "-font " + font + " -pointsize 36 -annotate +16+60 'Invoice 2024 total'";
  // A tinted page, shaded from left to right, with noise; the ink is dark blue.
  Shell("convert -size 420x100 gradient:'#f0e6c8'-'#c8bea0' -rotate 90 -resize 420x100! -attenuate 0.5 +noise Gaussian "
        "-fill '#283050' " + text + " 'BMP3:" + dir + "/page.bmp'");
  Shell("convert -size 420x100 xc:white -fill black " + text + " 'BMP3:" + dir + "/mask.bmp'");
  DibGuard page(TYRLoadImage(mem, (dir + "/page.bmp").c_str(), 0, nullptr));
  DibGuard mask(TYRLoadImage(mem, (dir + "/mask.bmp").c_str(), 0, nullptr));
  Shell("rm -rf '" + dir + "'");
  ASSERT_EQ(page.p->biBitCount, 24);
  auto cs = Make<VelkoCs0>();
  cs->SetImage(page.p, nullptr);
  tagTYR_IMAGE out;
  cs->TextSegmentation(&out, nullptr);
  ASSERT_EQ(out.width, 420);
  // Storage rows of both DIBs line up with the result's rows.
  const unsigned char* m = GetDIBBitsPtr(mask.p);
  const size_t ms = TYRDibLineBytes(mask.p);
  auto ink = [&](int x, int y) { return m[y * ms + 3 * x] < 100; };
  auto nearInk = [&](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx >= 0 && xx < 420 && yy >= 0 && yy < 100 && m[yy * ms + 3 * xx] < 250) return true;
      }
    return false;
  };
  int inkPixels = 0, inkBlack = 0, paper = 0, paperBlack = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 420; ++x) {
      if (ink(x, y)) {
        ++inkPixels;
        inkBlack += Black(out, x, y);
      } else if (!nearInk(x, y)) {
        ++paper;
        paperBlack += Black(out, x, y);
      }
    }
  ASSERT_GT(inkPixels, 1000);
  EXPECT_GT(inkBlack, inkPixels * 95 / 100) << inkBlack << " of " << inkPixels;
  EXPECT_LT(paperBlack, paper / 200) << paperBlack << " of " << paper;
  TYR2MemFree(out.bits);
}

TEST_F(Converters, BackgroundRemovalKeepsDarkGlyphsAndTurnsReversedText) {
  // A 64 x 64 page of grey 200 with a dark glyph (40) and a soft shadow ramp.
  DibGuard page(GrayPage(mem, 64, 64, [](int x, int y) {
    if (x >= 10 && x < 14 && y >= 10 && y < 30) return 40;
    if (x >= 40) return 200 - (x - 40) * 3;  // neighbours differ by 3
    return 200;
  }));
  auto cs = Make<VelkoBack>();
  cs->SetBlockSize(32);
  cs->SetImage(page.p, nullptr);
  cs->SetRect(nullptr);
  EXPECT_EQ(cs->BlockBackgroundLevel(0, 0), 195);
  tagTYR_IMAGE out;
  cs->TextSegmentation(&out, nullptr);
  EXPECT_TRUE(Black(out, 11, 15));   // the glyph is text
  EXPECT_FALSE(Black(out, 62, 40));  // the shadow ramp became background
  EXPECT_EQ(CountBlack(out), 4 * 20);
  TYR2MemFree(out.bits);

  // Type 6: light text on a dark band comes out black, like dark text on light.
  DibGuard mixed(GrayPage(mem, 64, 64, [](int x, int y) {
    const bool band = y >= 32 && y < 56;
    const bool stroke = (x >= 20 && x < 24) && ((y >= 8 && y < 24) || (y >= 36 && y < 52));
    if (band) return stroke ? 230 : 30;
    return stroke ? 30 : 230;
  }));
  auto hb = Make<VelkoBkHb>();
  hb->SetBlockSize(32);
  hb->SetImage(mixed.p, nullptr);
  tagTYR_IMAGE res;
  hb->TextSegmentation(&res, nullptr);
  EXPECT_TRUE(Black(res, 21, 12));   // dark stroke on light
  EXPECT_TRUE(Black(res, 21, 40));   // light stroke on the dark band
  EXPECT_FALSE(Black(res, 5, 12));   // light ground
  EXPECT_FALSE(Black(res, 5, 40));   // dark ground
  TYR2MemFree(res.bits);
}

TEST_F(Converters, RegionListBecomesBoxes) {
  TYR::tagTYRRegn text, picture, skipped;
  text.Set2(0, 0, 10, 10);
  text.kind = 0;
  picture.Set2(20, 0, 30, 10);
  picture.kind = 2;
  skipped.Set2(40, 0, 50, 10);
  skipped.kind = -1;
  text.next = &picture;
  picture.next = &skipped;
  auto cs = Make<VelkoCs0>();
  cs->SetRegion(&text);
  int count = 0, texts = 0;
  for (const OCRBOX* b = cs->GetBlockPtr(); b != nullptr; b = b->next) {
    ++count;
    texts += b->kind == 1 && b->check;
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(texts, 1);
}

TEST_F(Converters, ColourClusteringLearnsTheBackground) {
  auto cs = Make<VelkoHSVCR>();
  EXPECT_EQ(cs->Convert1Pix(200, 30, 30), 255);  // nothing learnt yet
  EXPECT_EQ(cs->CalcHSVDist(10, 200, 10, 10, 200, 10), 0);
  int h, s, v;
  VelkoHSVCR::RGBtoHSV(0, 0, 255, &h, &s, &v);
  EXPECT_EQ(h, 240);
  // A narrow page (64 wide): the top-right quarter is sampled. It is red;
  // the rest is green, and a blue mark sits in the green part.
  BITMAPINFOHEADER* page = TYRCreateDIBArea(mem, 64, -64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      unsigned char* p = GetDIBBitsPtr(page) + static_cast<size_t>(y) * TYRDibLineBytes(page) + 3 * x;
      const bool red = x >= 32 && y < 32;
      p[0] = red ? 30 : 30, p[1] = red ? 30 : 200, p[2] = red ? 220 : 30;
    }
  cs->SetImage(page, nullptr);
  tagTYR_IMAGE out;
  cs->TextSegmentation(&out, nullptr);
  EXPECT_EQ(cs->LearntCount(), 1);
  EXPECT_EQ(cs->Convert1Pix(220, 30, 30), 255);  // like the learnt red: white
  EXPECT_LT(cs->Convert1Pix(30, 200, 30), 200);  // unlike it: darker
  TYR2MemFree(out.bits);
  TYR2MemFree(page);
}

TEST_F(Converters, BandedInputMatchesTheBars) {
  // A top-down 24-bit page of 64 x 96, fed in bands of 32 rows (block size
  // 16); dark bars cross the seams between bands.
  BITMAPINFOHEADER* page = TYRCreateDIBArea(mem, 64, -96, 24);
  const size_t ps = TYRDibLineBytes(page);
  auto dark = [](int x, int y) { return x >= 8 && x < 56 && ((y >= 28 && y < 37) || (y >= 60 && y < 70) || y >= 90); };
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 64; ++x) {
      unsigned char* p = GetDIBBitsPtr(page) + y * ps + 3 * x;
      p[0] = p[1] = p[2] = dark(x, y) ? 40 : 220;
    }
  auto cs = Make<VelkoCs0>();
  cs->SetPartial(true);
  cs->SetImage(page, nullptr);
  const TYR::ITYRRect band(0, 0, 64, 32);
  cs->SetRect(&band);
  std::vector<unsigned char> out(8 * 96, 0);
  for (int b = 0; b < 3; ++b) {
    cs->SetImage(GetDIBBitsPtr(page) + static_cast<size_t>(b) * 32 * ps, 32);
    tagTYR_IMAGE view;
    view.bits = out.data() + b * 32 * 8;
    view.width = 64;
    view.height = 32;
    view.bytesPerRow = 8;
    cs->TextSegmentation(&view, nullptr);
  }
  cs->SetImage(nullptr, 0);
  cs->ProcessText(out.data() + 96 * 8, 8);  // flush the rows held back
  int wrong = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 64; ++x) wrong += ((out[y * 8 + x / 8] >> (7 - x % 8)) & 1) != (dark(x, y) ? 1 : 0);
  EXPECT_EQ(wrong, 0);
  TYR2MemFree(page);
}

TEST_F(Converters, AreaOffTheBlockGridIsNotReadInPlace) {
  // A 32 x 32 grey page (whole blocks of 16 and of 32) with a dark square;
  // the area (8,8)-(32,32) rounds up to (8,8)-(40,40), past the page.
  DibGuard page(GrayPage(mem, 32, 32, [](int x, int y) { return x >= 16 && x < 24 && y >= 16 && y < 24 ? 30 : 220; }));
  const TYR::ITYRRect area(8, 8, 32, 32);
  struct Case {
    const char* name;
    IVelkoCs* cs;
    unsigned block;
  } cases[] = {{"VelkoCs0", new VelkoCs0(), 16}, {"VelkoBack", new VelkoBack(), 32}, {"VelkoBkHb", new VelkoBkHb(), 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<IVelkoCs, CsDeleter> cs(c.cs);
    cs->SetBlockSize(c.block);
    cs->SetImage(page.p, nullptr);
    tagTYR_IMAGE out;
    cs->TextSegmentation(&out, &area);
    ASSERT_EQ(out.width, 24);
    ASSERT_EQ(out.height, 24);
    EXPECT_TRUE(Black(out, 12, 12));  // the square, at (16,16) on the page
    EXPECT_FALSE(Black(out, 2, 2));
    EXPECT_FALSE(Black(out, 20, 20));
    TYR2MemFree(out.bits);
    if (auto* v = dynamic_cast<VelkoCs*>(cs.get())) {
      EXPECT_TRUE(v->OwnsBuffer());
      v->SetRect(nullptr);  // the whole page is still used in place
      EXPECT_FALSE(v->OwnsBuffer());
    }
  }
}

TEST_F(Converters, ColourLearningStaysInsideTheAreaOfABottomUpPage) {
  // A bottom-up 24-bit page of 240 x 200: stored rows 0..99 (the area) are
  // blue, rows 100..199 red. The area's sampling window must see blue only.
  BITMAPINFOHEADER* page = TYRCreateDIBArea(mem, 240, 200, 24);
  DibGuard guard(page);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x) {
      unsigned char* p = GetDIBBitsPtr(page) + static_cast<size_t>(y) * TYRDibLineBytes(page) + 3 * x;
      const bool area = y < 100;
      p[0] = area ? 200 : 30, p[1] = 30, p[2] = area ? 30 : 220;
    }
  auto cs = Make<VelkoHSVCR>();
  cs->SetImage(page, nullptr);
  const TYR::ITYRRect area(0, 0, 240, 100);
  tagTYR_IMAGE out;
  cs->TextSegmentation(&out, &area);
  EXPECT_EQ(cs->LearntCount(), 1);
  EXPECT_EQ(cs->Convert1Pix(30, 30, 200), 255);  // the area's blue is background
  EXPECT_LT(cs->Convert1Pix(220, 30, 30), 200);  // the red outside is not
  TYR2MemFree(out.bits);
}
