#include <set>
#include <string>
#include <vector>

#include "engine/TYRLoadImageFile.h"
#include "engine/tests/engine_fixture.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/imagelib/TYRTiff.h"
#include "velko/text/ITYRUnicode.h"
#include "velko/testing/MonoPage.h"

using namespace enginetest;

namespace {
std::u16string Wide(const std::string& utf8) {
  std::vector<char16_t> buffer(utf8.size() + 1);
  ITYRUnicode::utf16(buffer.data(), utf8.c_str(), static_cast<int>(buffer.size()));
  return buffer.data();
}

unsigned Rgb(int r, int g, int b) { return static_cast<unsigned>(r) | g << 8 | b << 16; }
int Red(unsigned c) { return c & 0xFF; }
int Green(unsigned c) { return (c >> 8) & 0xFF; }
int Blue(unsigned c) { return (c >> 16) & 0xFF; }

// A chain of engine candidate records; freed at the end of the scope.
struct Chain {
  std::vector<_TYRCandInf*> records;
  ~Chain() {
    if (!records.empty()) TYR2FreeCandInf(records.front());
  }
  void Add(char16_t code, const TYR::ITYRRect& r) {
    auto* c = new _TYRCandInf(r);
    c->cand[0].Set(code, 100);
    if (!records.empty()) records.back()->AddNext(c);
    records.push_back(c);
  }
  TYR::tagITYRCandInf* Head() { return records.front(); }
};
}  // namespace

TEST_F(EngineTest, LoaderReportsPagesAndResolutionOfATiff) {
  // Three 1-bit pages of different widths at 300 dpi.
  const std::string path = Folder() + "/three.tif";
  std::remove(path.c_str());
  for (int i = 0; i < 3; ++i) {
    MonoPage page(64 + 8 * i, 40);
    page.Fill(4, 4, 10 + i, 10);
    TYRTiff(mem).SaveFile(path.c_str(), TYR_IMAGE_TIFF, &page.im, 11811, 11811);
  }
  const std::u16string wide = Wide(path);

  BITMAPINFOHEADER* out = nullptr;
  int count = -1;
  ASSERT_EQ(TYRLoadImageFileEx(handle, wide.c_str(), 2, &out, &count), 0);
  EXPECT_EQ(count, 3);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->biWidth, 80);
  engine->MemFree(out);

  tagTYR_IMGEXTRA extra{};
  ASSERT_EQ(TYRLoadImageEx(handle, wide.c_str(), 2, &out, &extra), 0);
  EXPECT_EQ(extra.pageCount, 3);
  EXPECT_EQ(extra.page, 2);
  EXPECT_EQ(extra.resolutionUnit, 3);
  EXPECT_EQ(extra.xResolution, 118);  // dots per centimetre
  EXPECT_EQ(extra.yResolution, 118);
  engine->MemFree(out);
  ASSERT_EQ(TYRLoadImageFile(handle, wide.c_str(), 1, &out), 0);
  EXPECT_EQ(out->biWidth, 72);
  engine->MemFree(out);

  // A one-page file gives page number 1 whatever page was asked.
  const std::string single = Folder() + "/one.tif";
  std::remove(single.c_str());
  MonoPage page(32, 16);
  TYRTiff(mem).SaveFile(single.c_str(), TYR_IMAGE_TIFF, &page.im, 7874, 7874);
  extra = tagTYR_IMGEXTRA{};
  ASSERT_EQ(TYRLoadImageEx(handle, Wide(single).c_str(), 0, &out, &extra), 0);
  EXPECT_EQ(extra.pageCount, 1);
  EXPECT_EQ(extra.page, 1);
  EXPECT_EQ(extra.xResolution, 79);
  engine->MemFree(out);

  // Failures: the loader's code; the page count is 0 then.
  count = -1;
  EXPECT_EQ(TYRLoadImageFileEx(handle, Wide(Folder() + "/none.tif").c_str(), 0, &out, &count), 1537);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(TYRLoadImageFileEx(handle, nullptr, 0, &out, &count), 2);
  EXPECT_EQ(TYRLoadImageEx(nullptr, wide.c_str(), 0, &out, nullptr), 2);
  EXPECT_EQ(TYRLoadImageEx(handle, wide.c_str(), 0, nullptr, nullptr), 2);
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { engine->LoadImageA(nullptr, 0, nullptr); }, &text), 2);
  EXPECT_EQ(text, u"image file name must be specified.\n");

  // The engine's own page from a file, replaced by the next one.
  engine->SetBmp(wide.c_str(), 1);
  EXPECT_EQ(engine->GetImage()->Width(), 72);
  engine->SetBmp(wide.c_str(), 2);
  EXPECT_EQ(engine->GetImage()->Width(), 80);
  engine->SetBmp(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr);
  EXPECT_EQ(engine->GetImage()->GetDIB(), nullptr);
}

TEST_F(EngineTest, CharactersInThreeColoursClusterIntoThreeColours) {
  // Nine block characters on white: three dark red, three dark blue, three
  // dark green, with a space after each group and a line end.
  const unsigned ink[3] = {Rgb(170, 25, 30), Rgb(25, 35, 160), Rgb(20, 120, 40)};
  const int w = 640, h = 120;
  Dib page(TYRCreateDIBArea(mem, w, h, 24));
  auto cellOf = [](int i) { return 20 + i * 64; };
  // The character each pixel belongs to, -1 for paper.
  auto inkOf = [&](int x, int y) {
    for (int i = 0; i < 9; ++i) {
      const int dx = x - cellOf(i), dy = y - 30;
      if (dx < 0 || dy < 0 || dx >= 48 || dy >= 48) continue;
      // An "H" of strokes 6 pixels wide.
      if (dx < 6 || dx >= 42 || (dy >= 21 && dy < 27)) return i;
    }
    return -1;
  };
  Fill24(page.p, [&](int x, int y) { return inkOf(x, y) < 0 ? 0xFFFFFFu : ink[inkOf(x, y) / 3]; });
  engine->SetBmp(page.p, nullptr);
  // The page's 1-bit image as a scanner's binariser delivers it: the ink.
  MonoPage printed(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (inkOf(x, y) >= 0) printed.Set(x, y);
  engine->GetImage()->SetBinaryImage(&printed.im);

  Chain chain;
  for (int i = 0; i < 9; ++i) {
    chain.Add(u'H', TYR::ITYRRect(cellOf(i), 30, cellOf(i) + 48, 78));
    if (i % 3 == 2) chain.Add(u' ', TYR::ITYRRect(cellOf(i) + 50, 30, cellOf(i) + 60, 78));
  }
  chain.Add(u'\n', TYR::ITYRRect(600, 30, 600, 78));
  ASSERT_EQ(engine->ClusterCharColors(chain.Head(), false), 0);

  std::set<unsigned> distinct;
  int character = 0;
  for (_TYRCandInf* r : chain.records) {
    const unsigned c = static_cast<unsigned>(r->clr);
    distinct.insert(c);
    if (r->GetCode(0) != u'H') continue;
    const unsigned want = ink[character++ / 3];
    EXPECT_NEAR(Red(c), Red(want), 4) << character;
    EXPECT_NEAR(Green(c), Green(want), 4) << character;
    EXPECT_NEAR(Blue(c), Blue(want), 4) << character;
  }
  EXPECT_EQ(distinct.size(), 3u);
  // Spaces and the line end take the colour before them.
  for (size_t i = 1; i < chain.records.size(); ++i)
    if (chain.records[i]->GetCode(0) != u'H') {
      EXPECT_EQ(chain.records[i]->clr, chain.records[i - 1]->clr);
    }

  EXPECT_EQ(engine->ClusterCharColors(nullptr, false), 2);
}

TEST_F(EngineTest, AllBlackCharactersKeepOneColour) {
  const int w = 200, h = 60;
  Dib page(TYRCreateDIBArea(mem, w, h, 24));
  Fill24(page.p, [](int x, int y) { return (x % 40 < 20 && y > 10 && y < 50) ? 0x101010u : 0xFFFFFFu; });
  engine->SetBmp(page.p, nullptr);
  Chain chain;
  chain.Add(u' ', TYR::ITYRRect(0, 0, 0, 0));  // a leading space takes the default
  for (int i = 0; i < 5; ++i) chain.Add(u'A', TYR::ITYRRect(40 * i, 10, 40 * i + 20, 50));
  ASSERT_EQ(engine->ClusterCharColors(chain.Head(), false), 0);
  for (_TYRCandInf* r : chain.records) EXPECT_EQ(r->clr, 0);  // near-grey and dark: black
}

TEST(EngineColours, SnapColorRule) {
  struct Case {
    unsigned in;
    bool reverse;
    unsigned out;
  };
  const Case cases[] = {
      {Rgb(90, 100, 110), false, 0},
      {Rgb(90, 100, 110), true, Rgb(90, 100, 110)},
      {Rgb(100, 110, 120), false, Rgb(100, 110, 120)},
      {Rgb(200, 190, 210), true, 0xFFFFFF},
      {Rgb(200, 50, 40), true, Rgb(255, 50, 40)},
      {Rgb(200, 50, 40), false, Rgb(200, 50, 40)},
      {Rgb(40, 50, 200), true, Rgb(40, 50, 255)},
      {Rgb(150, 150, 150), true, Rgb(150, 150, 150)},  // grey, not above 152
      {Rgb(153, 153, 153), true, 0xFFFFFF},
      {Rgb(103, 103, 103), false, 0},
      {Rgb(104, 104, 104), false, Rgb(104, 104, 104)},
      {Rgb(60, 60, 130), false, Rgb(60, 60, 130)},  // blue 70 apart: not grey
      {Rgb(200, 200, 40), true, Rgb(200, 200, 40)},  // two strong channels: neither dominates both
  };
  for (const Case& k : cases) EXPECT_EQ(SnapColor(k.in, k.reverse), k.out) << std::hex << k.in << " " << k.reverse;
}

TEST_F(EngineTest, SamplingUnderMasksAndRectangles) {
  unsigned colour = 1;
  TYR::ITYRRect all(0, 0, 4, 4);
  EXPECT_EQ(IEngineImp::GetColorFromRect(engine, &all, &colour, 1), -1);  // no page

  // 24-bit: eight pixels of one colour and a ninth of another under a
  // mask nine pixels wide.
  const int w = 20, h = 6;
  Dib page(TYRCreateDIBArea(mem, w, h, 24));
  Fill24(page.p, [](int x, int) { return x < 8 ? Rgb(90, 0, 9) : Rgb(0, 180, 0); });
  engine->SetBmp(page.p, nullptr);
  MonoPage mask(9, 1);
  mask.Fill(0, 0, 9, 1);
  ASSERT_EQ(IEngineImp::GetColorFromImage(engine, 0, 2, &mask.im, &colour), 0);
  EXPECT_EQ(colour, Rgb(80, 20, 8));
  // A mask running off the page is shortened.
  MonoPage wide(16, 3);
  wide.Fill(0, 0, 16, 3);
  ASSERT_EQ(IEngineImp::GetColorFromImage(engine, 10, 4, &wide.im, &colour), 0);
  EXPECT_EQ(wide.im.width, 10);
  EXPECT_EQ(wide.im.height, 2);
  EXPECT_EQ(colour, Rgb(0, 180, 0));
  MonoPage empty(4, 4);
  EXPECT_EQ(IEngineImp::GetColorFromImage(engine, 0, 0, &empty.im, &colour), -1);

  // Rectangles: all pixels, and white ones of a fully black area (none).
  TYR::ITYRRect left(0, 0, 8, 6);
  ASSERT_EQ(IEngineImp::GetColorFromRect(engine, &left, &colour, 1), 0);
  EXPECT_EQ(colour, Rgb(90, 0, 9));
  Dib black(TYRCreateDIBArea(mem, w, h, 24));  // zeroed: all black
  engine->SetBmp(black.p, nullptr);
  EXPECT_EQ(IEngineImp::GetColorFromRect(engine, &left, &colour, 2), -1);
  ASSERT_EQ(IEngineImp::GetColorFromRect(engine, &left, &colour, 0), 0);
  EXPECT_EQ(colour, 0u);

  // A 1-bit page without the palette switch answers from the point alone.
  Dib mono(TYRCreateDIBArea(mem, 16, 16, 1));
  engine->SetBmp(mono.p, nullptr);
  colour = 7;
  ASSERT_EQ(IEngineImp::GetColorFromImage(engine, 2, 2, &empty.im, &colour), 0);
  EXPECT_EQ(colour, 0u);
  // With the switch on, the palette entries are averaged.
  engine->GetMng().m_bBiLevelPalette = true;
  EXPECT_EQ(IEngineImp::GetColorFromImage(engine, 2, 2, &empty.im, &colour), -1);
  MonoPage one(1, 1);
  one.Set(0, 0);
  ASSERT_EQ(IEngineImp::GetColorFromImage(engine, 2, 2, &one.im, &colour), 0);
  EXPECT_EQ(colour, 0xFFFFFFu);  // pixel value 0 is white in a new 1-bit DIB
  engine->GetMng().m_bBiLevelPalette = false;
}
