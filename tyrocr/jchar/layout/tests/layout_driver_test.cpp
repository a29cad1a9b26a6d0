// The layout driver: reduction factor, rectangles of the public list,
// warnings, the region cap, reverse mode and the region records.
#include <algorithm>

#include "layout_fixture.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/geometry/ITYRRect.h"

using namespace layout;

namespace {

std::vector<TYR::tagTYRRegn*> Regions(TYR::tagTYRRegn* r) {
  std::vector<TYR::tagTYRRegn*> v;
  for (; r; r = r->next) v.push_back(r);
  return v;
}

// Runs the analysis; returns the warning code (0 when none).
int Analyse(TYRLayout& lay, int dpi, const Page& p, TYR::tagTYRRegn** out) {
  TYR::ITYRRect area(0, 0, p.im.width, p.im.height);
  try {
    lay.RecogLayout(dpi, p.im, area, out, nullptr);
  } catch (const TYRWarning& w) {
    return w.No();
  }
  return 0;
}

}  // namespace

TEST_F(LayoutTest, FactorAndRectanglesOfThePublicList) {
  struct Case {
    int dpi;
    int factor;
    int x, y, w;        // black square
    int l, t, r, b;     // expected rectangle
  } cases[] = {
      {299, 2, 40, 40, 40, 40, 40, 84, 84},        // twice the reduced size plus 4
      {300, 4, 40, 40, 40, 40, 40, 80, 80},        // exactly four times
      {200, 2, 160, 160, 40, 160, 160, 200, 200},  // clipped at the border
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    Page p(200, 200);
    p.Fill(c.x, c.y, c.w, c.w);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    TYR::tagTYRRegn* out = nullptr;
    ASSERT_EQ(Analyse(lay, c.dpi, p, &out), 0);
    EXPECT_EQ(lay.Factor(), c.factor);
    auto v = Regions(out);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->kind, kKindHori);
    EXPECT_EQ(v[0]->Left(), c.l);
    EXPECT_EQ(v[0]->Top(), c.t);
    EXPECT_EQ(v[0]->Right(), c.r);
    EXPECT_EQ(v[0]->Bottom(), c.b);
    EXPECT_EQ(v[0]->Width(), c.r - c.l);
    // A lone one-line region's body spans the area across the lines.
    EXPECT_EQ(v[0]->body->Left(), 0);
    EXPECT_EQ(v[0]->body->Right(), 200);
    EXPECT_EQ(v[0]->body->Top(), c.t);
    EXPECT_EQ(v[0]->parent, nullptr);
    TYR2FreeRegionInf(out);
  }
}

TEST_F(LayoutTest, BlankAreaOrSpecksGiveNoRegionAndLeaveTheOutput) {
  for (bool specks : {false, true}) {
    SCOPED_TRACE(specks);
    Page p(300, 300);
    if (specks)
      for (int i = 10; i < 290; i += 40) p.Set(i, i);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    TYR::tagTYRRegn* sentinel = reinterpret_cast<TYR::tagTYRRegn*>(0x1234);
    TYR::tagTYRRegn* out = sentinel;
    EXPECT_EQ(Analyse(lay, 300, p, &out), 256);
    EXPECT_EQ(out, sentinel);
  }
}

TEST_F(LayoutTest, RegionCapDeliversTheCappedCount) {
  for (int n : {1499, 1500}) {
    SCOPED_TRACE(n);
    // n short rules (120 x 4 pixels, 30 x 1 reduced) too far apart to join:
    // one region each.
    Page p(10 * 240, (n / 10 + 1) * 16);
    for (int i = 0; i < n; ++i) p.Fill((i % 10) * 240, (i / 10) * 16, 120, 4);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    TYR::tagTYRRegn* out = nullptr;
    EXPECT_EQ(Analyse(lay, 300, p, &out), n == 1500 ? 257 : 0);
    auto v = Regions(out);
    EXPECT_EQ(v.size(), 1499u);
    TYR2FreeRegionInf(out);
  }
}

// An analyser whose regions are two figures covering each other and most of
// the area: nesting makes both undecided, so no region is left.
class CoveringFigures : public TYRLayout {
 public:
  CoveringFigures() : TYRLayout(TYR_LAYOUT_AUTO, false, 100) { SetReverseMode(false); }
  _REGN* DiscriminateRegion(_DOCINFO*, _REGN* parent) override {
    _REGN* list = nullptr;
    for (int i = 0; i < 2; ++i)
      if (_REGN* g = NewRegion(R(i, i, 70 + i, 70 + i), parent)) {
        g->kind = kKindDiagram;
        ListPushHead(list, g);
      }
    return list;
  }
};

TEST_F(LayoutTest, OnlyUndecidedRegionsLeftGiveNoRegion) {
  Page p(300, 300);
  p.Fill(40, 40, 40, 40);
  CoveringFigures lay;
  TYR::tagTYRRegn* sentinel = reinterpret_cast<TYR::tagTYRRegn*>(0x1234);
  TYR::tagTYRRegn* out = sentinel;
  EXPECT_EQ(Analyse(lay, 300, p, &out), 256);
  EXPECT_EQ(out, sentinel);
}

// A thread memory manager that fails its n-th allocation and counts the
// blocks still given out.
class FailingMem : public IMem {
 public:
  explicit FailingMem(int failAt) : m_failAt(failAt) {}
  void* MemAllocNoInit(unsigned size) override {
    if (++m_calls == m_failAt) throw TYRException(1);
    ++live;
    return IMem::MemAllocNoInit(size);
  }
  void MemFree(void* block) override {
    if (block) --live;
    IMem::MemFree(block);
  }
  int live = 0;

 private:
  int m_failAt;
  int m_calls = 0;
};

class ConvertProbe : public TYRLayout {
 public:
  ConvertProbe() : TYRLayout(TYR_LAYOUT_AUTO, false, 100) {}
  using TYRLayout::ConvertLayoutInfo;
};

TEST_F(LayoutTest, FailedConversionFreesTheRegionsMadeSoFar) {
  Page blank(512, 512);
  ConvertProbe lay;
  lay.PrepareWork(blank.im, R(0, 0, 128, 128), 300, 4);
  _REGN* list = nullptr;
  for (int i = 0; i < 3; ++i) {
    _REGN* g = lay.NewRegion(R(10, 10 + 30 * i, 100, 30 + 30 * i), nullptr);
    g->kind = kKindHori;
    ListAppend(list, g);
  }
  // The body rectangles come from the thread's manager: the second fails.
  FailingMem mem(2);
  IMem* old = TYRThreadBlock::m_pMem;
  TYRThreadBlock::m_pMem = &mem;
  TYR::tagTYRRegn* sentinel = reinterpret_cast<TYR::tagTYRRegn*>(0x1234);
  TYR::tagTYRRegn* out = sentinel;
  bool thrown = false;
  try {
    lay.ConvertLayoutInfo(list, nullptr, blank.im, &out);
  } catch (const TYRException& e) {
    thrown = e.No() == 1;
  }
  TYRThreadBlock::m_pMem = old;
  lay.EndWork();
  EXPECT_TRUE(thrown);
  EXPECT_EQ(mem.live, 0);
  EXPECT_EQ(out, sentinel);
}

TEST_F(LayoutTest, ChangedAttributesAndWhiteOnBlackText) {
  // A black label with a line of white characters, and black characters.
  Page p(800, 400);
  p.Fill(100, 100, 600, 100);
  for (int x = 140; x < 640; x += 48) {
    for (int y = 130; y < 170; ++y)
      for (int i = x; i < x + 36; ++i) p.bits[y * p.im.bytesPerRow + i / 8] &= ~(0x80 >> (i % 8));
  }
  for (int x = 140; x < 640; x += 48) p.Fill(x, 300, 36, 40);
  for (bool change : {false, true}) {
    SCOPED_TRACE(change);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    lay.SetLayoutMode2(change ? kMode2ChangeAttr : 0);
    TYR::tagTYRRegn* out = nullptr;
    ASSERT_EQ(Analyse(lay, 300, p, &out), 0);
    auto v = Regions(out);
    int reversed = 0, text = 0;
    for (auto* r : v) {
      if (r->kind == kKindReversed + kKindHori) {
        ++reversed;
        EXPECT_EQ(r->Top(), 128);
        EXPECT_EQ(r->Bottom(), 172);
      }
      if (r->kind == (change ? kKindText2 : kKindHori)) {
        ++text;
        EXPECT_EQ(r->Top(), 300);
      }
      EXPECT_NE(r->kind, change ? kKindHori : kKindText2);
    }
    EXPECT_EQ(reversed, 1);
    EXPECT_EQ(text, 1);
    TYR2FreeRegionInf(out);
  }
}

TEST_F(LayoutTest, FreeingAChildUnlinksItFromItsParent) {
  auto* parent = new TYRRegnImp(nullptr);
  auto* c1 = new TYRRegnImp(nullptr);
  auto* c2 = new TYRRegnImp(nullptr);
  parent->child = c1;
  c1->next = c2;
  c1->parent = c2->parent = parent;
  TYR2FreeRegionInf(c2);  // the last child alone
  EXPECT_EQ(parent->child, c1);
  EXPECT_EQ(c1->next, nullptr);
  TYR2FreeRegionInf(parent);  // frees c1 with it
  TYR2FreeRegionInf(nullptr);
}

#include <cstdio>
#include <fstream>
#include <iterator>

#include "jchar/layout/LayoutTemplateDump.h"
#include "velko/core/IMem.h"
#include "velko/tools/tools.h"

namespace {

struct Entry {
  int x, y, w, h, kind;
};

class VecIterator : public ILayoutRegnIterator {
 public:
  explicit VecIterator(std::vector<Entry>* v) : ILayoutRegnIterator(v), m_v(*v) {}
  int Value1() override { return m_v[m_nPos].x; }
  int Value2() override { return m_v[m_nPos].y; }
  int Value3() override { return m_v[m_nPos].w; }
  int Value4() override { return m_v[m_nPos].h; }
  int Kind() override { return m_v[m_nPos].kind; }
  bool Next() override { return ++m_nPos < static_cast<int>(m_v.size()); }

 private:
  std::vector<Entry>& m_v;
};

}  // namespace

TEST_F(LayoutTest, RegionTemplateDumpAndSuffixCheck) {
  std::vector<Entry> v{{1, 2, 300, 40, 0}, {5, 6, 7, 8, 1}, {9, 10, 11, 12, 3}, {0, 0, 1, 1, 2}};
  VecIterator it(&v);
  ASSERT_EQ(DebugTyrSaveTemplateM(&it, "-laytest", 42), 4);
  const std::string path = std::string(tools::GetHomePath()) + "0042-laytest.lay";
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_EQ(d.size(), 5u + 4 * 100);
  EXPECT_EQ(d[0], 4);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(std::string(d.begin() + 2, d.begin() + 5), "RZV");
  auto word = [&](int e, int off) { return d[5 + e * 100 + off] | d[5 + e * 100 + off + 1] << 8; };
  EXPECT_EQ(word(0, 4), 300);
  const int types[] = {1, 1, 2, 3}, dirs[] = {1, 2, 0, 0};
  for (int e = 0; e < 4; ++e)
    for (int block = 0; block < 2; ++block) {
      EXPECT_EQ(word(e, 20 + 40 * block), types[e]);
      EXPECT_EQ(word(e, 20 + 40 * block + 12), dirs[e]);
    }
  for (const char* bad : {"/x", "..", "a/../b", "sub\\x"}) {
    VecIterator again(&v);
    EXPECT_EQ(DebugTyrSaveTemplateM(&again, bad, 1), -1) << bad;
  }
  EXPECT_EQ(DebugTyrSaveTemplateM(nullptr, "x", 1), -1);
}

TEST_F(LayoutTest, CutOutRectImageAddsWhiteMargins) {
  Page p(40, 20);
  p.Fill(10, 5, 13, 6);
  p.Set(23, 5);  // just outside the rectangle
  tagTYR_IMAGE out;
  TyrCutOutRectImage(TYR::ITYRRect(10, 5, 23, 11), nullptr, &out, p.im);
  EXPECT_EQ(out.width, 13 + 16);
  EXPECT_EQ(out.height, 6 + 2);
  EXPECT_EQ(out.bytesPerRow, 4);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const bool black = (out.bits[y * 4 + x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(black, x >= 8 && x < 21 && y >= 1 && y < 7) << x << "," << y;
    }
  std::free(out.bits);
}

#include "velko/image/TYRBinary.h"

TEST_F(LayoutTest, PageImageObjectGivesTheSameRegions) {
  Page p(400, 300);
  p.Fill(40, 40, 40, 40);
  TYRBinary page;
  page.SetDIB(&p.im, 11811);  // 300 dpi
  ASSERT_EQ(page.DPI(), 300);
  TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
  TYR::ITYRRect area(0, 0, 400, 300);
  for (bool given : {false, true}) {
    SCOPED_TRACE(given);
    TYR::tagTYRRegn* out = nullptr;
    lay.RecogLayout(page, area, &out, given ? &p.im : nullptr, true, false);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->next, nullptr);
    EXPECT_EQ(out->Left(), 40);
    EXPECT_EQ(out->Right(), 80);
    EXPECT_EQ(lay.Factor(), 4);
    TYR2FreeRegionInf(out);
  }
  EXPECT_TRUE(p.Get(40, 40));  // the caller's bits are never inverted
  EXPECT_FALSE(p.Get(0, 0));
}

// Text of ring-shaped characters (28 pixels, 8 apart; two lines or columns
// 60 apart, the second one character longer) with a dot after the longer
// one. The dot is a speck, too small for a character box, yet a full stop
// near enough belongs to the text region; one further than half a
// character from it does not.
TEST_F(LayoutTest, AFullStopAfterTheLongestLineLiesInItsRegion) {
  struct Case {
    const char* name;
    bool vertical;
    int dot;  // side of the square dot
    int gap;  // from the last character to the dot
    bool inside;
    int offset = 0;  // of the whole text along its lines
    bool specked = false;  // a speck between the lines' first characters
  } cases[] = {
      {"horizontal, 4-pixel dot 6 after", false, 4, 6, true},
      {"horizontal, 5-pixel dot 10 after", false, 5, 10, true},
      {"horizontal, a speck 40 after stays out", false, 4, 40, false},
      {"vertical, 4-pixel dot 6 below", true, 4, 6, true},
      // After an r the dot's first reduced pixel is the r's last one.
      {"horizontal, a dot 2 after in the last character's reduced pixel", false, 4, 2, true, -3},
      {"vertical, a dot 2 below in the last character's reduced pixel", true, 4, 2, true, -3},
      // On a specked region such a speck is likelier dust.
      {"specked, a dot 2 after in the last character's reduced pixel", false, 4, 2, false, -3, true},
  };
  constexpr int kSize = 28, kStep = 36, kChars = 10, kMargin = 40, kPitch = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(600, 600);
    int end = 0;  // the far edge of the longer line's last character
    for (int line = 0; line < 2; ++line)
      for (int i = 0; i < kChars + line; ++i) {
        const int along = kMargin + c.offset + i * kStep, across = kMargin + line * kPitch;
        const int x = c.vertical ? 600 - across - kSize : along, y = c.vertical ? along : across;
        p.Fill(x, y, kSize, 3);
        p.Fill(x, y, 3, kSize);
        // (with an offset the last character is an r: its far end the top
        // arm alone, clear of the dot below it)
        if (c.offset == 0 || i + 1 < kChars + line) {
          p.Fill(x, y + kSize - 3, kSize, 3);
          p.Fill(x + kSize - 3, y, 3, kSize);
        }
        end = along + kSize;
      }
    if (c.specked) p.Fill(kMargin + 12, kMargin + kSize + 12, 2, 2);
    // On the baseline (the column's middle) of the longer line.
    const int across = kMargin + kPitch;
    if (c.vertical)
      p.Fill(600 - across - kSize / 2 - c.dot / 2, end + c.gap, c.dot, c.dot);
    else
      p.Fill(end + c.gap, across + kSize - c.dot, c.dot, c.dot);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    TYR::tagTYRRegn* out = nullptr;
    ASSERT_EQ(Analyse(lay, 300, p, &out), 0);
    auto v = Regions(out);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->kind, c.vertical ? kKindVert : kKindHori);
    const int reach = c.vertical ? v[0]->Bottom() : v[0]->Right();
    if (c.inside) {
      EXPECT_GE(reach, end + c.gap + c.dot);
    } else {
      EXPECT_LT(reach, end + c.gap + c.dot);  // the dot is not wholly inside
    }
    TYR2FreeRegionInf(out);
  }
}
