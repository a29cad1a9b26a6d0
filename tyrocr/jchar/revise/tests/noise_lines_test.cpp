// Lines of noise (picture texture, specks run together) leave a result;
// lines of text stay however worn, and a long line stays however badly a
// dictionary that hardly knows its characters reads it, and so does a short
// one among long lines read as badly, or one of type on paper.
#include <algorithm>

#include "jchar/revise/NoiseLines.h"
#include "revise_fixture.h"

namespace {

// The page as DropNoiseLines sees it: 300 dpi, 2480 x 3508 pixels of paper
// with pictures on it, each a rectangle of one black share (per mille),
// its ink one piece across it or specks of fleck pixels a side.
struct InkPage : IPageInk {
  struct Picture {
    int left, top, right, bottom, ink;
    int fleck = 0;
  };
  std::vector<Picture> pictures;
  int Dpi() override { return 300; }
  int InkIn(int left, int top, int right, int bottom) override {
    left = std::max(left, 0), top = std::max(top, 0), right = std::min(right, 2480), bottom = std::min(bottom, 3508);
    if (right <= left || bottom <= top) return -1;
    long black = 0;
    for (const Picture& p : pictures)
      black += long{std::max(0, std::min(right, p.right) - std::max(left, p.left))} *
               std::max(0, std::min(bottom, p.bottom) - std::max(top, p.top)) * p.ink;
    return static_cast<int>(black / (long{right - left} * (bottom - top)));
  }
  Pieces PiecesIn(int left, int top, int right, int bottom) override {
    Pieces found;
    long black = 0, largest = 0;
    for (const Picture& p : pictures) {
      const long w = std::min(right, p.right) - std::max(left, p.left), h = std::min(bottom, p.bottom) - std::max(top, p.top);
      if (w <= 0 || h <= 0 || p.ink == 0) continue;
      const long ink = w * h * p.ink / 1000;
      const long fleck = long{p.fleck} * p.fleck;
      found.count += p.fleck > 0 ? static_cast<int>(std::max(1L, ink / fleck)) : 1;
      black += ink, largest = std::max(largest, p.fleck > 0 ? std::min(ink, fleck) : ink);
    }
    if (black > 0) found.largest = static_cast<int>(largest * 1000 / black);
    return found;
  }
};

class NoiseLines : public ReviseTest {
 protected:
  // The text left of a short line at x 400, y 1000 (300 dpi), its
  // characters w x h read at value (its last `specks` ones specks of 1 x 3
  // pixels read well), over a line read well gap pixels under it, on a page
  // holding pictures (no page at hand where page is false).
  std::u16string Left(const std::u16string& line, int w, int h, uint16_t value, int gap, bool page,
                      const std::vector<InkPage::Picture>& pictures, int specks = 0) {
    const std::u16string body = u"本日の会議では新しい製品の";
    _TYRCandInf* chain = Chain(line + u"\n" + body, 800);
    for (size_t i = 0; i < line.size(); ++i) {
      _TYRCandInf* r = At(chain, static_cast<int>(i));
      const bool speck = i + specks >= line.size();
      r->Set(400 + static_cast<int>(i) * (w + 4), speck ? 1010 : 1000, speck ? 1 : w, speck ? 3 : h);
      r->cand[0].value = speck ? 740 : value;
    }
    for (size_t i = 0; i < body.size(); ++i)
      At(chain, static_cast<int>(line.size() + 1 + i))->Set(400 + static_cast<int>(i) * 44, 1000 + h + gap, 40, 40);
    InkPage ink;
    ink.pictures = pictures;
    _TYRCandInf* after = DropNoiseLines(chain, page ? &ink : nullptr);
    Own(chain, after);
    return Text(after);
  }
};

TEST_F(NoiseLines, ShortLinesReadAsNothingLeaveTheResult) {
  struct Case {
    const char* what;
    std::u16string line;
    std::vector<uint16_t> values;  // per character
    bool kept;
  } cases[] = {
      {"a worn line reading some characters well", u"文字認識の", {880, 1300, 1250, 1400, 1200}, true},
      {"signs of a picture, none read well", u"¶≧㎜●", {1300, 1500, 1800, 1400}, false},
      {"one blot", u"-", {998}, false},
      {"two blots, one read well", u"三F", {780, 1300}, false},
      {"a page number read well", u"12", {760, 790}, true},
      {"a long line a dictionary hardly knows", u"文字認識の技術は紙の書類", std::vector<uint16_t>(12, 1300), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _TYRCandInf* chain = Chain(u"本日\n" + c.line + u"\n会議");
    for (size_t i = 0; i < c.values.size(); ++i) At(chain, static_cast<int>(3 + i))->cand[0].value = c.values[i];
    _TYRCandInf* after = DropNoiseLines(chain);
    Own(chain, after);
    EXPECT_EQ(Text(after), c.kept ? u"本日\n" + c.line + u"\n会議" : std::u16string(u"本日\n会議"));
  }
  // A page of noise alone leaves nothing.
  _TYRCandInf* photo = Chain(u"¶≧\n●", 1500);
  _TYRCandInf* left = DropNoiseLines(photo);
  Own(photo, left);
  EXPECT_EQ(left, nullptr);
}


// A short line that reads as nothing stays where it is type on paper,
// whatever lies near it (a caption 1.5 mm under a photograph, a line beside
// one, a heading under a black banner, a mark beside a block pattern, a page
// number or a mark read as no character at all), and goes where it is none:
// on a photograph, a blotch read as no character at all with a photograph's
// dark part beside it and its grain around it (in its sky), a line read as
// no character at all or as signs only near a photograph's dark part (its
// sky thresholded white around it; a sign alone on paper by a solid black
// bar stays), or a solid one
// standing alone (no bar, no piece of a character), too small for
// type, the tops of the next line's characters that the cut-out parted from
// them, or read again without the page. The short line stands at x 400,
// y 1000 (300 dpi); under it a line read well, 12 characters 40 pixels
// square.
TEST_F(NoiseLines, AShortLineOfTypeOnPaperStaysHoweverRead) {
  using Picture = InkPage::Picture;
  const Picture photo{100, 1000 - 18 - 650, 1045, 1000 - 18, 450};  // 80 x 55 mm, 1.5 mm above the line
  // a photograph's dark part 6 mm under the line, its pale part (around the
  // line) thresholded white
  const Picture pale{100, 1100, 1400, 2000, 450};
  struct Case {
    const char* what;
    std::u16string line;
    int w, h;    // of its characters, at 300 dpi
    int gap;     // to the line under it
    bool page;   // the page is at hand
    bool kept;
    std::vector<Picture> pictures;
    uint16_t value = 1300;  // of its characters
  } cases[] = {
      {"a heading of two black characters", u"目次", 50, 52, 60, true, true, {}},
      {"a page number", u"3", 19, 31, 60, true, true, {}},
      {"a caption 1.5 mm under a photograph", u"図1", 46, 44, 60, true, true, {photo}},
      {"a line 4 mm right of a photograph", u"写真A", 46, 44, 60, true, true, {{-600, 700, 353, 1400, 450}}},
      {"a mark under a black banner and beside a block pattern", u"〆", 40, 40, 60, true, true,
       {{100, 600, 2230, 900, 1000}, {0, 960, 380, 1360, 500}}},
      {"a heading between a photograph and a banner", u"目次", 50, 52, 60, true, true,
       {{400, 700, 2000, 990, 1000}, {0, 900, 390, 1200, 450}}},
      {"the heading on a photograph", u"目次", 50, 52, 60, true, false, {{100, 600, 1100, 1400, 450}}},
      {"a page number read as nothing on paper", u"12", 19, 31, 60, true, true, {}, 1800},
      {"a mark read as nothing 5 mm beside a block pattern", u"〆", 40, 40, 60, true, true,
       {{0, 960, 341, 1360, 500}}, 1800},
      {"a blotch read as nothing in a photograph's pale part", u"¶≧", 50, 52, 60, true, false,
       {{100, 1100, 1100, 1400, 450}, {300, 900, 700, 1100, 20}}, 1800},
      {"a solid blotch standing alone, read as nothing", u"¶≧", 50, 52, 60, true, false,
       {{400, 1000, 504, 1052, 600}}, 1900},
      {"a solid patch read as poorly as worn type", u"¶≧", 50, 52, 60, true, true, {{400, 1000, 504, 1052, 600}}},
      {"a bar read as nothing (a worn 1)", u"1", 10, 32, 60, true, true, {{400, 1000, 410, 1032, 900}}, 1900},
      {"a solid piece of a character, the rest of it beside it", u"一", 23, 17, 60, true, true,
       {{400, 1000, 423, 1017, 700}, {423, 990, 450, 1040, 1000}}, 1900},
      {"a line read as nothing in a photograph's pale part, paper right around it", u"沸峯", 50, 52, 60, true,
       false, {pale}, 1800},
      {"signs read poorly in a photograph's pale part", u"◆◆·", 30, 30, 60, true, false, {pale}, 1300},
      {"a page number read poorly near a photograph", u"12", 19, 31, 60, true, true, {pale}, 1300},
      {"a postal mark 4 mm under a black bar, read fairly", u"〒", 38, 25, 60, true, true,
       {{100, 1000 - 47 - 212, 2230, 1000 - 47, 1000}}, 960},
      {"a sign read fairly with a photograph all around", u"√", 30, 30, 60, true, false,
       {{100, 1100, 1400, 2000, 700}}, 1100},
      {"an arrow 4 mm under a black bar, read poorly, a photograph 4 mm left of it", u"→", 44, 25, 60, true, true,
       {{100, 1000 - 47 - 212, 2230, 1000 - 47, 1000}, {-200, 1000, 350, 1500, 450}}, 1300},
      {"an arrow read poorly 4 mm under a solid dark area, a fleck 1 mm from it", u"→", 44, 25, 60,
       true, false, {{100, 1000 - 47 - 212, 2230, 1000 - 47, 1000}, {456, 1000, 470, 1014, 1000}}, 1300},
      {"a row of specks read well as black circles", u"●●", 6, 6, 60, true, false, {}, 878},
      {"a black circle of 6-point type read well", u"●", 19, 19, 60, true, true, {}, 878},
      {"a row of dots read well", u"・・", 6, 6, 60, true, true, {}, 878},
      {"a crumb of a photograph's dark edge read well as a dash", u"-", 6, 2, 60, true, false,
       {{300, 1002, 800, 1400, 1000}}, 740},
      {"a dash in a table's cell over its rule", u"-", 8, 2, 60, true, true, {{100, 1006, 2000, 1009, 1000}}, 740},
      {"a blot of 1 mm", u"¶", 12, 10, 60, true, false, {}},
      {"the tops of the next line's characters", u"三岳至", 30, 15, 1, true, false, {}},
      {"the heading read again without the page", u"目次", 50, 52, 60, false, false, {}},
  };
  const std::u16string body = u"本日の会議では新しい製品の";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Left(c.line, c.w, c.h, c.value, c.gap, c.page, c.pictures), c.kept ? c.line + u"\n" + body : body);
  }
}

// Flecks of a photograph taken for a short line read poorly: a scatter of
// specks read as a character goes wherever it lies, and so does one with a
// blot among them near a photograph's dark part, but not on paper alone; a
// small kanji of many strokes read as poorly near the photograph stays. A
// speck too small for a printed mark, read well as a dot beside the
// flecks, does not make the line read well. A line within a photograph's
// ink on all four sides goes however fairly it reads, but not one read
// well, nor a caption under the photograph. The line stands at x 400,
// y 1000 (300 dpi).
TEST_F(NoiseLines, FlecksOfAPhotographLeaveTheResult) {
  using Picture = InkPage::Picture;
  const Picture flecks{400, 1000, 420, 1015, 400, 1};  // single pixels over a 20 x 15 box
  const Picture blot{402, 1002, 416, 1012, 1000};       // a solid blot among them
  const Picture dark{100, 1100, 1400, 2000, 450};       // a photograph's dark part 7 mm under the line
  const Picture strokes{400, 1000, 424, 1024, 500, 6};  // eight strokes of a 2-mm kanji
  const Picture around{100, 600, 1100, 1400, 450};      // a photograph all around the line
  const Picture above{100, 1000 - 18 - 650, 1045, 1000 - 18, 450};  // a photograph 1.5 mm above it
  struct Case {
    const char* what;
    std::u16string line;
    int w, h;
    uint16_t value;
    std::vector<Picture> pictures;
    bool kept;
    int specks = 0;  // the line's last characters: specks of 1 x 3 pixels read well
  } cases[] = {
      {"a scatter of flecks read as a kanji on paper", u"窓", 20, 15, 1300, {flecks}, false},
      {"flecks and a blot near a photograph's dark part", u"窓", 20, 15, 1300, {flecks, blot, dark}, false},
      {"flecks and a blot on paper", u"窓", 20, 15, 1300, {flecks, blot}, true},
      {"a 2-mm kanji of many strokes near a photograph's dark part", u"議", 24, 24, 1300, {strokes, dark}, true},
      {"flecks beside specks read well as dots", u"窓，．", 20, 15, 1300, {flecks}, false, 2},
      {"a line within a photograph read fairly", u"よノ~♂", 30, 35, 1100, {around}, false},
      {"a line within a photograph read well", u"よノ~♂", 30, 35, 850, {around}, true},
      {"a caption read fairly under a photograph", u"図1", 46, 44, 1100, {above}, true},
  };
  const std::u16string body = u"本日の会議では新しい製品の";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Left(c.line, c.w, c.h, c.value, 100, true, c.pictures, c.specks), c.kept ? c.line + u"\n" + body : body);
  }
}

// A sign the cut-out parted in two, its top bar a line of its own read
// well as a dash right above its body read fairly as the sign, loses the
// bar and keeps the body, a black bar 4 mm above them; a dash standing
// apart stays.
TEST_F(NoiseLines, TheTopBarOfASignGoesItsBodyStays) {
  const std::u16string body = u"本日の会議では新しい製品の";
  for (const int gap : {3, 30}) {
    SCOPED_TRACE(gap);
    const std::u16string text = u"-\n〒\n" + body;
    _TYRCandInf* chain = Chain(text, 800);
    At(chain, 0)->Set(1897, 1000 - 4 - gap, 30, 4);
    At(chain, 0)->cand[0].value = 740;
    At(chain, 2)->Set(1895, 1000, 34, 24);
    At(chain, 2)->cand[0].value = 960;
    for (size_t i = 0; i < body.size(); ++i)
      At(chain, static_cast<int>(4 + i))->Set(400 + static_cast<int>(i) * 44, 1100, 40, 40);
    InkPage page;
    page.pictures = {{100, 1000 - gap - 47 - 212, 2230, 1000 - gap - 47, 1000}};
    _TYRCandInf* after = DropNoiseLines(chain, &page);
    Own(chain, after);
    EXPECT_EQ(Text(after), gap == 3 ? u"〒\n" + body : text);
  }
}

// In an area whose long lines read as poorly as noise (a black face the
// dictionaries hardly know), a short line that reads no worse than they do
// is text; one that reads worse still, or among lines read well, is noise.
TEST_F(NoiseLines, AShortLineReadingAsTheAreasTextStays) {
  struct Case {
    const char* what;
    uint16_t longLines, shortLine;  // distances of their characters
    bool kept;
  } cases[] = {
      {"long lines at 1400, the short line at 1450", 1400, 1450, true},
      {"long lines at 1400, the short line at 1600", 1400, 1600, false},
      {"long lines read well, the short line at 1400", 800, 1400, false},
  };
  const std::u16string longLine = u"価格は七千八百円です。", shortLine = u"送料千二百円";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string text = longLine + u"\n" + shortLine + u"\n" + longLine;
    _TYRCandInf* chain = Chain(text, c.longLines);
    for (size_t i = 0; i < shortLine.size(); ++i)
      At(chain, static_cast<int>(longLine.size() + 1 + i))->cand[0].value = c.shortLine;
    _TYRCandInf* after = DropNoiseLines(chain);
    Own(chain, after);
    EXPECT_EQ(Text(after), c.kept ? text : longLine + u"\n" + longLine);
  }
}

// A long line a third as high as the area's tallest line or less, read
// poorly, is a row of the pieces of worn strokes between two lines; read
// well, or higher, it stays, and so does a line of small characters alone.
TEST_F(NoiseLines, SlimLinesOfPiecesReadPoorlyLeaveTheResult) {
  struct Case {
    const char* what;
    int height;      // of the middle line's characters (the others: 30)
    uint16_t value;  // of its characters
    bool kept;
  } cases[] = {
      {"pieces a quarter as high, read poorly", 7, 1400, false},
      {"pieces a third as high, read poorly", 10, 1250, false},
      {"pieces a quarter as high, read fairly", 7, 1100, true},
      {"small characters half as high, read poorly", 15, 1400, true},
  };
  const std::u16string above = u"本日の会議では新しい製品の計画", pieces = u"″¯乃勺~』¨¨㎜¯二一丁",
                       below = u"来年の四月までに試作品を完成";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _TYRCandInf* chain = Chain(above + u"\n" + pieces + u"\n" + below, 800, 30, 30);
    for (size_t i = 0; i < pieces.size(); ++i) {
      _TYRCandInf* r = At(chain, static_cast<int>(above.size() + 1 + i));
      r->cand[0].value = c.value;
      r->Set(r->Left(), 130, 12, c.height);
    }
    _TYRCandInf* after = DropNoiseLines(chain);
    Own(chain, after);
    EXPECT_EQ(Text(after), c.kept ? above + u"\n" + pieces + u"\n" + below : above + u"\n" + below);
  }
  // A line of small characters alone in an area stays, however read.
  _TYRCandInf* alone = Chain(pieces, 1400, 12, 7);
  _TYRCandInf* left = DropNoiseLines(alone);
  Own(alone, left);
  EXPECT_EQ(Text(left), pieces);
}

// Three signs or more in a row read poorly leave a Japanese line; two,
// signs read well, the signs of a Latin line and the pieces of touching
// digits (as high as the digit beside them) stay.
TEST_F(NoiseLines, RunsOfSignsReadPoorlyLeaveAJapaneseLine) {
  struct Case {
    const char* what;
    std::u16string line;
    uint16_t value;  // of every character but the first two and the last two
    std::u16string left;
    bool low = false;  // the signs stand in the lower half of the line, half as high
  } cases[] = {
      {"three signs read poorly", u"本日¶~≧会議", 1300, u"本日会議"},
      {"signs with spaces between", u"本日¶ ~ ≧会議", 1300, u"本日会議"},
      {"two signs read poorly", u"本日¶~会議", 1300, u"本日¶~会議"},
      {"signs read well", u"本日※※※会議", 800, u"本日※※※会議"},
      {"signs of a Latin line", u"ab(~)cd", 1300, u"ab(~)cd"},
      {"pieces of digits beside a digit", u"代金5(~Ω円です", 1300, u"代金5(~Ω円です"},
      {"specks beside a digit", u"代金5¶~≧円です", 1300, u"代金5円です", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _TYRCandInf* chain = Chain(c.line, 700);
    for (size_t i = 2; i + 2 < c.line.size(); ++i) At(chain, static_cast<int>(i))->cand[0].value = c.value;
    if (c.low)
      for (int i = 3; i < 6; ++i) At(chain, i)->Set(At(chain, i)->Left(), 110, 10, 10);
    _TYRCandInf* after = DropSignRuns(chain);
    Own(chain, after);
    EXPECT_EQ(Text(after), c.left);
  }
}

// A speck read poorly as a kana or kanji: a round record a quarter of the
// line's character size, away from the middle of the line, leaves it; one
// read well, one at the middle (a middle dot's place), a short bar read as
// the kanji one and a small kana half the size stay. The line's characters
// are 40 x 40 at y 100; the record at place 3 is changed.
TEST_F(NoiseLines, SpecksReadAsKanaOrKanjiLeaveTheLine) {
  struct Case {
    const char* what;
    char16_t code;
    int top, width, height;
    uint16_t value;
    bool stays;
  } cases[] = {
      {"speck at the top read as a kana", u'ぶ', 100, 9, 5, 1740, false},
      {"speck at the foot read as a kanji", u'本', 132, 8, 8, 1300, false},
      {"speck read well", u'ぶ', 100, 9, 5, 850, true},
      {"dot at the middle of the line", u'テ', 116, 8, 8, 1394, true},
      {"short bar read as the kanji one", u'一', 119, 8, 2, 1300, true},
      {"small kana half the size", u'ゃ', 120, 20, 20, 1300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string line = u"参加者?らは\n";
    line[3] = c.code;
    _TYRCandInf* chain = Chain(line, 800, 40, 40);
    _TYRCandInf* r = At(chain, 3);
    r->Set(r->Left(), c.top, c.width, c.height);
    r->cand[0].value = c.value;
    _TYRCandInf* after = DropSpeckCharacters(chain, true);
    Own(chain, after);
    std::u16string want = line;
    if (!c.stays) want.erase(3, 1);
    EXPECT_EQ(Text(after), want);
  }
}

}  // namespace
