// Writing direction and line merging on pages of rendered Japanese text
// (IPA Gothic glyphs drawn by ImageMagick), set horizontally and vertically.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "layout_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"

extern char** environ;
using namespace layout;

namespace {

const char* kFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// Eighteen full-width characters, 40 pixels apart when drawn at 40 points.
const char* kText = "文書画像読取技術日本語認識処理方式研";
constexpr int kChars = 18;
constexpr int kLines = 8;
constexpr int kCell = 44;   // character pitch along a line
constexpr int kPitch = 72;  // line pitch
constexpr int kMargin = 60;

struct Glyph {
  int w = 0, h = 0;
  std::vector<bool> px;
};

// Renders the text into one 1-bit image; empty when the tool is missing.
Glyph Render(const std::string& ch) {
  Glyph g;
  char dir[] = "/tmp/laytestXXXXXX";
  if (!mkdtemp(dir)) return g;
  const std::string out = std::string(dir) + "/g.pbm";
  const std::string label = "label:" + ch;
  const std::string pbm = "pbm:" + out;
  const char* argv[] = {"convert", "-font", kFont, "-pointsize", "40", label.c_str(), "-monochrome", pbm.c_str(),
                        nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    f >> magic >> g.w >> g.h;
    f.get();
    if (magic == "P4" && g.w > 0 && g.h > 0 && g.w < 2000 && g.h < 200) {
      const int bpr = (g.w + 7) / 8;
      std::vector<char> row(bpr);
      g.px.assign(static_cast<size_t>(g.w) * g.h, false);
      for (int y = 0; y < g.h && f.read(row.data(), bpr); ++y)
        for (int x = 0; x < g.w; ++x) g.px[y * g.w + x] = (static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1;
    } else {
      g = Glyph();
    }
  }
  std::remove(out.c_str());
  rmdir(dir);
  return g;
}

const std::vector<Glyph>& Glyphs() {
  static std::vector<Glyph> glyphs = [] {
    std::vector<Glyph> v;
    const Glyph line = Render(kText);
    if (line.w < kChars * 40) return v;
    for (int i = 0; i < kChars; ++i) {
      Glyph g;
      g.w = 40;
      g.h = line.h;
      g.px.assign(static_cast<size_t>(g.w) * g.h, false);
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < 40; ++x) g.px[y * 40 + x] = line.px[y * line.w + i * 40 + x];
      v.push_back(g);
    }
    return v;
  }();
  return glyphs;
}

// Draws glyph g with its black pixels' box centred in the cell at (cx, cy).
void Draw(Page& p, const Glyph& g, int cx, int cy) {
  int l = g.w, t = g.h, r = -1, b = -1;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.px[y * g.w + x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
  if (r < 0) return;
  const int ox = cx + (kCell - (r - l + 1)) / 2 - l, oy = cy + (kCell - (b - t + 1)) / 2 - t;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x)
      if (g.px[y * g.w + x]) p.Set(ox + x, oy + y);
}

Page TextPage(bool vertical) {
  const int along = 2 * kMargin + kChars * kCell, across = 2 * kMargin + kLines * kPitch;
  Page p(vertical ? across : along, vertical ? along : across);
  const auto& gl = Glyphs();
  for (int line = 0; line < kLines; ++line)
    for (int i = 0; i < kChars; ++i) {
      const Glyph& g = gl[(line * 5 + i) % kChars];
      if (vertical)
        Draw(p, g, across - kMargin - (line + 1) * kPitch + (kPitch - kCell) / 2, kMargin + i * kCell);
      else
        Draw(p, g, kMargin + i * kCell, kMargin + line * kPitch);
    }
  return p;
}

class DirectionTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    if (Glyphs().empty() || Glyphs()[0].w == 0) GTEST_SKIP() << "ImageMagick or the IPA font is missing";
  }
};

}  // namespace

TEST_F(DirectionTest, HorizontalAndVerticalPagesAreMeasuredAndMergedIntoLines) {
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    Page p = TextPage(vertical);
    // The direction statistics of the reduced page.
    Page small((p.im.width + 3) / 4 + 32, (p.im.height + 3) / 4 + 1);
    tagTYR_IMAGE s = small.im;
    TYRSmallQuarterFixed(&s, &p.im);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    ASSERT_EQ(lay.BeginWork(s, R(0, 0, s.width, s.height), 300, 4), 0);
    ASSERT_NE(lay.DocInfo(), nullptr);
    EXPECT_EQ(lay.DocInfo()->direction, vertical ? 1 : 0);
    EXPECT_GE(lay.DocInfo()->charSize, 8);
    // Every line (column) is one line box spanning its characters.
    auto lines = Boxes(lay.Lists().list[kListChar]);
    EXPECT_EQ(lines.size(), static_cast<size_t>(kLines));
    for (const _BOXLIS* b : lines) {
      EXPECT_EQ(b->kind, vertical ? kKindVert : kKindHori);
      EXPECT_GT(vertical ? b->height : b->width, ((kChars - 1) * kCell) / 4);
      EXPECT_EQ(b->count, kChars);
    }
    lay.EndWork();

    // The whole analysis: the lines make one text region of that direction.
    TYR::tagTYRRegn* out = nullptr;
    TYR::ITYRRect area(0, 0, p.im.width, p.im.height);
    lay.RecogLayout(300, p.im, area, &out, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->next, nullptr);
    EXPECT_EQ(out->kind, vertical ? kKindVert : kKindHori);
    // The cells of the text: kChars along, kLines lines kPitch apart.
    const int along0 = kMargin, along1 = kMargin + kChars * kCell;
    const int across = (kLines - 1) * kPitch + kCell;
    const int l = vertical ? p.im.width - kMargin - kLines * kPitch + (kPitch - kCell) / 2 : along0;
    const int t = vertical ? along0 : kMargin;
    const int r = vertical ? l + across : along1;
    const int b = vertical ? along1 : kMargin + across;
    EXPECT_NEAR(out->Left(), l, 6);
    EXPECT_NEAR(out->Top(), t, 6);
    EXPECT_NEAR(out->Right(), r, 6);
    EXPECT_NEAR(out->Bottom(), b, 6);
    TYR2FreeRegionInf(out);
  }
}
