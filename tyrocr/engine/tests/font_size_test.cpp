// Line attributes: font size and line gap of rendered Japanese lines, the
// empty line records between lines that lie apart, alignment and the
// cutting of a list into lines.
//
// The lines are drawn by ImageMagick with IPA Gothic at 300 dpi; each
// character's box is the ink inside its advance cell. Tests skip when the
// tool or the font is missing.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/TYRCandLine.h"
#include "engine/tests/engine_fixture.h"
#include "platform/codepage.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"

extern char** environ;

using namespace enginetest;

namespace {
constexpr int kDpi300 = 11811;  // pixels per metre
const char kFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char kText[] = "文書画像読取技術日本語";

struct Box {
  int l, t, r, b;  // r and b exclusive
};

// The ink boxes of the characters of one rendered line, in advance cells
// of one em; empty when the line cannot be drawn.
std::vector<Box> RenderLine(const std::string& text, double points, int* height) {
  std::vector<Box> boxes;
  char dir[] = "/tmp/fontsizeXXXXXX";
  if (mkdtemp(dir) == nullptr) return boxes;
  const std::string out = std::string(dir) + "/line.pbm";
  const std::string label = "label:" + text, pbm = "pbm:" + out, size = std::to_string(points);
  const char* argv[] = {"convert", "-font", kFont, "-density", "300", "-pointsize", size.c_str(), label.c_str(),
                        "-monochrome", pbm.c_str(), nullptr};
  pid_t pid;
  if (access(kFont, R_OK) == 0 &&
      posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    f >> magic >> w >> h;
    f.get();
    const int chars = static_cast<int>(platform::Utf8ToUtf16(text).size());
    const double em = points * 300 / 72;
    if (magic == "P4" && w > 0 && h > 0 && w < 4000 && h < 400) {
      const int bpr = (w + 7) / 8;
      std::vector<char> row(bpr);
      boxes.assign(chars, Box{1 << 20, 1 << 20, -1, -1});
      for (int y = 0; y < h && f.read(row.data(), bpr); ++y)
        for (int x = 0; x < w; ++x) {
          if (!((static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1)) continue;
          const int i = std::min(chars - 1, static_cast<int>(x / em));
          Box& b = boxes[i];
          b.l = std::min(b.l, x), b.t = std::min(b.t, y), b.r = std::max(b.r, x + 1), b.b = std::max(b.b, y + 1);
        }
      *height = h;
    }
  }
  std::remove(out.c_str());
  rmdir(dir);
  return boxes;
}

class FontSize : public EngineTest {
 protected:
  // A 300 dpi page the engine holds.
  void SetPage(int w, int h) {
    page.p = TYRCreateDIBArea(mem, w, h, 1);
    page.p->biXPelsPerMeter = page.p->biYPelsPerMeter = kDpi300;
    engine->SetBmp(page.p, nullptr);
  }
  // Lines of the rendered text at the given line numbers (pitch 1.5 em),
  // with a break record between lines; rect receives the block.
  _TYRCandInf* Block(double points, std::initializer_list<int> lineNumbers, TYR::ITYRRect* rect) {
    // Each size is drawn once per program.
    static std::map<double, std::pair<std::vector<Box>, int>> drawn;
    if (drawn.find(points) == drawn.end()) {
      int height = 0;
      std::vector<Box> b = RenderLine(kText, points, &height);
      drawn[points] = {b, height};
    }
    const std::vector<Box>& boxes = drawn[points].first;
    const int h = drawn[points].second;
    if (boxes.empty()) return nullptr;
    const std::u16string codes = platform::Utf8ToUtf16(kText);
    const double em = points * 300 / 72;
    const int left = 40, top = 60;
    _TYRCandInf* head = nullptr;
    _TYRCandInf* tail = nullptr;
    auto add = [&](_TYRCandInf* r) {
      if (head == nullptr) head = r;
      else tail->PutNext(r);
      tail = r;
    };
    int last = 0;
    for (int n : lineNumbers) {
      if (head != nullptr) add(new _TYRCandInf(char16_t{0x0A}));
      const int y = top + static_cast<int>(std::lround(n * 1.5 * em));
      for (size_t i = 0; i < boxes.size(); ++i) {
        auto* r = new _TYRCandInf(codes[i]);
        r->inf = 0;
        r->Set(left + boxes[i].l, y + boxes[i].t, boxes[i].r - boxes[i].l, boxes[i].b - boxes[i].t);
        add(r);
      }
      last = n;
    }
    *rect = TYR::ITYRRect(left, top, left + static_cast<int>(std::lround(codes.size() * em)),
                          top + static_cast<int>(std::lround(last * 1.5 * em)) + h);
    return head;
  }
  Dib page;
};

int Breaks(const _TYRCandInf* r, std::vector<int>* positions = nullptr) {
  int n = 0, i = 0;
  for (; r != nullptr; r = r->GetNextCand(), ++i)
    if (r->IsCR()) {
      ++n;
      if (positions != nullptr) positions->push_back(i);
    }
  return n;
}
}  // namespace

TEST_F(FontSize, RenderedLinesGiveTheirSizeAndGapWithinHalfAPoint) {
  SetPage(800, 600);
  for (double points : {9.0, 10.5, 12.0}) {
    TYR::ITYRRect rect;
    _TYRCandInf* block = Block(points, {0, 1, 2}, &rect);
    if (block == nullptr) GTEST_SKIP() << "ImageMagick or IPA Gothic missing";
    engine->CalcFontSize(block, rect, true, false);
    int size = 0, gapMin = -1, gap = 0;
    engine->GetFontSize(&size, &gapMin, &gap);
    EXPECT_NEAR(size / 10.0, points, 0.5) << points;
    EXPECT_NEAR(gap * 72.0 / 300, points / 2, 0.5) << points << " pt: gap " << gap << " px";
    EXPECT_EQ(gapMin, 0);
    EXPECT_EQ(block->sz, 0);  // the list is not changed
    TYR2FreeCandInf(block);
  }
}

TEST_F(FontSize, SetAttributeInsertsAnEmptyLineWhereALineIsMissingAndStoresTheSize) {
  SetPage(800, 600);
  TYR::ITYRRect rect;
  _TYRCandInf* block = Block(10.5, {0, 1, 3}, &rect);
  if (block == nullptr) GTEST_SKIP() << "ImageMagick or IPA Gothic missing";
  const int chars = 11;
  _TYRCandInf* head = engine->SetAttribute(block, rect, false, true, 0);
  std::vector<int> at;
  EXPECT_EQ(Breaks(head, &at), 3);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0], chars);
  EXPECT_EQ(at[1], 2 * chars + 1);
  EXPECT_EQ(at[2], 2 * chars + 2);  // the empty line in front of the last line
  int size = 0;
  engine->GetFontSize(&size, nullptr, nullptr);
  EXPECT_NEAR(size / 10.0, 10.5, 0.5);
  for (const _TYRCandInf* r = head; r != nullptr; r = r->GetNextCand()) EXPECT_EQ(r->sz, head->sz);
  EXPECT_GT(head->sz, 0);
  TYR2FreeCandInf(head);

  // A block that starts well below its rectangle's top gets empty lines
  // in front of it: the head changes.
  _TYRCandInf* low = Block(10.5, {2}, &rect);
  TYR::ITYRRect taller(rect.Left(), rect.Top() - static_cast<int>(3 * 43.75 * 1.5), rect.Right(), rect.Bottom());
  _TYRCandInf* newHead = engine->SetAttribute(low, taller, false, true, 0);
  EXPECT_NE(newHead, low);
  EXPECT_TRUE(newHead->IsCR());
  EXPECT_GE(Breaks(newHead), 2);
  TYR2FreeCandInf(newHead);
  EXPECT_EQ(engine->SetAttribute(nullptr, rect, false, true, 0), nullptr);
}

TEST_F(FontSize, VerticalTextStartingLeftOfItsRectangleGetsEmptyColumnsInFront) {
  SetPage(500, 500);
  _TYRCandInf* head = nullptr;
  _TYRCandInf* tail = nullptr;
  for (int i = 0; i < 5; ++i) {
    auto* r = new _TYRCandInf(char16_t{0x6587});
    r->inf = 0;
    r->Set(100, 10 + 40 * i, 30, 30);
    if (head == nullptr) head = r;
    else tail->PutNext(r);
    tail = r;
  }
  _TYRCandInf* out = engine->SetAttribute(head, TYR::ITYRRect(0, 0, 400, 220), false, false, 0);
  ASSERT_NE(out, head);
  int empty = 0;
  for (const _TYRCandInf* r = out; r != head; r = r->GetNextCand()) {
    ASSERT_TRUE(r->IsCR());
    ++empty;
  }
  // S 3000, G 71 per cent of it, the gap (399 - 129 - 1) x 100.
  EXPECT_EQ(empty, (5130 + 5 * 26900) * 2 / (10 * 5130));
  TYR2FreeCandInf(out);
}

TEST_F(FontSize, AnInitialLetterGoesToTheFrontOfTheLineItReachesInto) {
  SetPage(600, 400);
  _TYRCandInf* head = nullptr;
  _TYRCandInf* tail = nullptr;
  auto add = [&](char16_t code, int x, int y, int w, int h) {
    auto* r = new _TYRCandInf(code);
    r->inf = 0;
    r->Set(x, y, w, h);
    if (head == nullptr) head = r;
    else tail->PutNext(r);
    tail = r;
    return r;
  };
  for (int i = 0; i < 6; ++i) add(u'\u3042' + i, 200 + 44 * i, 100, 40, 40);
  add(0x0A, 0, 0, 0, 0);
  _TYRCandInf* initial = add(u'\u5927', 100, 95, 80, 95);  // taller, left of where the line above begins
  for (int i = 0; i < 6; ++i) add(u'\u304B' + i, 200 + 44 * i, 150, 40, 40);
  _TYRCandInf* out = engine->SetAttribute(head, TYR::ITYRRect(90, 90, 480, 200), false, true, 0);
  EXPECT_EQ(out, initial);
  EXPECT_EQ(initial->eff & 0x100, 0x100);
  EXPECT_EQ(initial->GetNextCand(), head);  // in front of the first line
  std::u16string order;
  for (const _TYRCandInf* r = out; r != nullptr; r = r->GetNextCand()) order += r->GetCode(0);
  EXPECT_EQ(order, u"\u5927\u3042\u3043\u3044\u3045\u3046\u3047\n\u304B\u304C\u304D\u304E\u304F\u3050");
  TYR2FreeCandInf(out);
}

TEST_F(FontSize, EstimatesWithoutCountableCharactersAndTheirLimits) {
  SetPage(64, 64);
  // Only spaces and punctuation: the second pass weighs them by their larger side.
  auto* dot = new _TYRCandInf(char16_t{0x3002});
  dot->Set(500, 500, 20, 30);
  engine->CalcFontSize(dot, TYR::ITYRRect(0, 0, 1000, 1000), true, false);
  int size = 0, gapMin = 0, gap = 0;
  engine->GetFontSize(&size, &gapMin, &gap);
  // 3000 hundredths of a pixel raised to 6 points and scaled by 5/4: 9 points.
  EXPECT_EQ(size, ((3000 * 5 / 4) / 10 * 2835 + kDpi300 / 2) / kDpi300);
  TYR2FreeCandInf(dot);

  // Nothing countable: 10.5 points at the page's resolution; no
  // characters means no refining.
  auto* space = new _TYRCandInf(char16_t{0x20});
  engine->CalcFontSize(space, TYR::ITYRRect(0, 0, 100, 100), true, false);
  engine->GetFontSize(&size, &gapMin, &gap);
  EXPECT_EQ(size, 105);  // 4374 hundredths of a pixel
  EXPECT_EQ(gap, (4374 * 71 / 100 + 50) / 100);
  TYR2FreeCandInf(space);

  // Without an image the estimate is refused.
  engine->Reset();
  EXPECT_EQ(CodeOf([&] { engine->CalcFontSize(nullptr, TYR::ITYRRect(), true, false); }), 18);
}

TEST_F(FontSize, AlignmentOfLinesInTheirRectangle) {
  auto line = [](int left, int count, int y) {
    _TYRCandInf* head = nullptr;
    _TYRCandInf* tail = nullptr;
    for (int i = 0; i < count; ++i) {
      auto* r = new _TYRCandInf(char16_t{0x6587});
      r->Set(left + 40 * i, y, 36, 36);
      if (head == nullptr) head = r;
      else tail->PutNext(r);
      tail = r;
    }
    return std::pair{head, tail};
  };
  struct Case {
    std::vector<std::pair<int, int>> lines;  // left, characters
    _TyrHAlign h;
  } cases[] = {
      {{{110, 10}}, TYR_HALIGN_CENTER},                          // margins 110 and 94 differ by less than 40
      {{{0, 10}}, TYR_HALIGN_LEFT},
      {{{200, 10}}, TYR_HALIGN_RIGHT},
      {{{0, 10}, {0, 4}, {0, 7}}, TYR_HALIGN_LEFT},              // ragged right
      {{{0, 10}, {240, 4}, {120, 7}}, TYR_HALIGN_RIGHT},         // ragged left
      {{{0, 10}, {120, 4}, {60, 7}}, TYR_HALIGN_CENTER},         // both ragged
  };
  struct Probe : IEngineImp {
    using IEngineImp::DetAlign;
  };
  for (const Case& k : cases) {
    _TYRCandInf* head = nullptr;
    _TYRCandInf* tail = nullptr;
    int y = 100;
    for (auto [left, count] : k.lines) {
      if (tail != nullptr) {
        auto* br = new _TYRCandInf(char16_t{0x0A});
        tail->PutNext(br);
        tail = br;
      }
      auto [h, t] = line(left, count, y);
      if (head == nullptr) head = h;
      else tail->PutNext(h);
      tail = t;
      y += 50;
    }
    _TyrVAlign v = TYR_VALIGN_BOTTOM;
    const TYR::ITYRRect rect(0, 100 - 30, 596, y - 14 + 30);
    EXPECT_EQ((engine->*(&Probe::DetAlign))(rect, head, &v), k.h) << k.lines.size() << " " << k.lines[0].first;
    EXPECT_EQ(v, TYR_VALIGN_CENTER);
    TYR2FreeCandInf(head);
  }
  _TyrVAlign v = TYR_VALIGN_BOTTOM;
  EXPECT_EQ((engine->*(&Probe::DetAlign))(TYR::ITYRRect(0, 0, 10, 10), nullptr, &v), TYR_HALIGN_LEFT);
  EXPECT_EQ(v, TYR_VALIGN_TOP);
}

TEST_F(FontSize, ListsAreCutIntoLinesAtTheirBreaks) {
  auto make = [](std::u16string_view codes) {
    _TYRCandInf* head = nullptr;
    _TYRCandInf* tail = nullptr;
    int x = 0;
    for (char16_t c : codes) {
      auto* r = new _TYRCandInf(c);
      r->Set(x += 10, 0, 8, 8);
      if (head == nullptr) head = r;
      else tail->PutNext(r);
      tail = r;
    }
    return head;
  };
  EXPECT_EQ(engine->CutIntoLines(nullptr, nullptr, 0), nullptr);
  IListElm* link = nullptr;
  IListElm* last = engine->CutIntoLines(&link, make(u"\nAB\nC\n"), 1);
  auto* first = static_cast<TYRCandLine*>(link);
  ASSERT_NE(first, nullptr);
  std::vector<int> lengths;
  for (TYRCandLine* l = first; l != nullptr; l = l->GetNextLine()) {
    lengths.push_back(l->GetLength());
    EXPECT_EQ(l->Direction(), TYR_DIR_VERTICAL);
    EXPECT_EQ(l->GetAttribute(), 6u);
  }
  EXPECT_EQ(lengths, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(last, static_cast<IListElm*>(first->GetNextLine()->GetNextLine()));

  // Appended after an existing line, replacing what followed it.
  IListElm* tailLink = last;
  engine->CutIntoLines(&tailLink, make(u"D"), 3);
  auto* appended = static_cast<TYRCandLine*>(tailLink);
  EXPECT_EQ(static_cast<IListElm*>(appended), last->GetNext());
  EXPECT_EQ(appended->GetAttribute(), 3u);
  EXPECT_EQ(appended->Direction(), TYR_DIR_HORIZONTAL);
  while (first != nullptr) {
    TYRCandLine* next = first->GetNextLine();
    delete first;
    first = next;
  }
}
