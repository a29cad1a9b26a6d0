// The English-run re-reading with a stand-in for the Latin engine, and its
// judge log.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "jchar/revise/EnglishRuns.h"
#include "jchar/revise/JudgeLog.h"
#include "jchar/revise/LatinEngineReader.h"
#include "revise_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/tools/tools.h"

namespace {

struct LatinStandIn : ILatinReader {
  bool enabled = true, fail = false, loaded = true;
  int dpi = 0;
  int begins = 0, ends = 0, lines = 0;
  TYR::ITYRRect lastRect;
  std::function<_TYRCandInf*(const TYR::ITYRRect&)> read;
  bool IsEnable() override { return enabled; }
  void BeginPage() override { ++begins; }
  void EndPage() override { ++ends; }
  int PageWidth() override { return 1000; }
  int PageHeight() override { return 1000; }
  bool Loaded() override { return loaded; }
  int Dpi() override { return dpi; }
  _TYRCandInf* RecogLine(const TYR::ITYRRect& rect) override {
    ++lines;
    loaded = true;
    lastRect = rect;
    if (fail) throw TYRException(3);
    return read ? read(rect) : nullptr;
  }
};

class EnglishRuns : public ReviseTest {
 protected:
  // An unowned reading: one record per code, each centred over the
  // fixture's box of the same place from `at` on (boxes 12 pixels apart).
  _TYRCandInf* Reading(const std::u16string& text, int at, uint16_t value, bool fix) {
    _TYRCandInf* c = Chain(text, value);
    owned_.pop_back();
    int i = 0;
    for (_TYRCandInf* r = c; r != nullptr; r = r->GetNextCand(), ++i) {
      if (!r->IsCR()) r->Set(10 + (at + i) * 12 + 2, 100, 6, 20);
      r->SetFix(fix);
    }
    return c;
  }
  // 漢 (sure, fixed) + text read at `value` + 字 (sure, fixed).
  _TYRCandInf* Line(const std::u16string& text, uint16_t value) {
    _TYRCandInf* c = Chain(u"漢" + text + u"字", value);
    for (_TYRCandInf* r = c; r != nullptr; r = r->GetNextCand())
      if (r->GetCode(0) == u'漢' || r->GetCode(0) == u'字') {
        r->cand[0].value = 500;
        r->SetFix(true);
      }
    return c;
  }
};

TEST_F(EnglishRuns, EnglishWordReadAsKanaIsReplaced) {
  LatinStandIn reader;
  reader.read = [&](const TYR::ITYRRect&) { return Reading(u"ok\n", 1, 900, true); };
  _TYRCandInf* chain = Line(u"のk", 900);
  RecogEnglishRuns(&reader, chain);
  EXPECT_EQ(Text(chain), u"漢ok字");
  EXPECT_EQ(reader.lines, 1);
  EXPECT_EQ(reader.lastRect.Left(), 21);  // grown by a pixel
  EXPECT_EQ(reader.begins, 1);
  EXPECT_EQ(reader.ends, 1);
}

TEST_F(EnglishRuns, RunsThatAreNotReadAgain) {
  LatinStandIn reader;
  reader.read = [&](const TYR::ITYRRect&) { return Reading(u"ab\n", 1, 700, true); };
  // A run of one record.
  _TYRCandInf* one = Line(u"の", 900);
  RecogEnglishRuns(&reader, one);
  EXPECT_EQ(reader.lines, 0);
  // Two Latin-looking records with mean 775 at a line end are read only
  // when both are letters (a record that ends a run is looked at first, so
  // a kanji after them would make the run a mixed one).
  auto lineEnd = [&](const std::u16string& text) {
    _TYRCandInf* c = Chain(u"漢" + text + u"\n", 775);
    c->cand[0].value = 500;
    c->SetFix(true);
    return c;
  };
  _TYRCandInf* mixed = lineEnd(u"a1");
  RecogEnglishRuns(&reader, mixed);
  EXPECT_EQ(reader.lines, 0);
  _TYRCandInf* letters = lineEnd(u"ab");
  RecogEnglishRuns(&reader, letters);
  EXPECT_EQ(reader.lines, 1);
  EXPECT_EQ(Text(letters), u"漢ab\n");
  // No engine, or one that is not enabled: nothing.
  reader.enabled = false;
  _TYRCandInf* off = Line(u"のk", 900);
  RecogEnglishRuns(&reader, off);
  RecogEnglishRuns(nullptr, off);
  EXPECT_EQ(reader.lines, 1);
  EXPECT_EQ(Text(off), u"漢のk字");
}

TEST_F(EnglishRuns, ReadingsThatLeaveTheRun) {
  LatinStandIn reader;
  // Two lines.
  reader.read = [&](const TYR::ITYRRect&) { return Reading(u"o\nk", 1, 700, true); };
  _TYRCandInf* chain = Line(u"のk", 900);
  RecogEnglishRuns(&reader, chain);
  EXPECT_EQ(Text(chain), u"漢のk字");
  // No group adopted (kana under unfixed English): equal copies.
  reader.read = [&](const TYR::ITYRRect&) { return Reading(u"ox\n", 1, 950, false); };
  _TYRCandInf* copies = Line(u"のか", 900);
  RecogEnglishRuns(&reader, copies);
  EXPECT_EQ(Text(copies), u"漢のか字");
  // An engine exception ends the operation; the chain stays whole and the
  // page is taken back.
  reader.fail = true;
  _TYRCandInf* failed = Line(u"のk", 900);
  RecogEnglishRuns(&reader, failed);
  EXPECT_EQ(Text(failed), u"漢のk字");
  EXPECT_EQ(reader.begins, reader.ends);
}

TEST_F(EnglishRuns, CorrectEngJudgement) {
  _TYRCandInf* two = Reading(u"a\nb", 0, 700, true);
  EXPECT_FALSE(IsCorrectEng(two, 800));
  ITYRCandInfBase::Destroy(two);
  _TYRCandInf* one = Reading(u"ab\n", 0, 700, true);
  EXPECT_TRUE(IsCorrectEng(one, 701));
  EXPECT_EQ(Text(one), u"ab");
  EXPECT_FALSE(IsCorrectEng(one, 700));
  ITYRCandInfBase::Destroy(one);
  _TYRCandInf* feed = Reading(u"\n", 0, 700, true);
  EXPECT_FALSE(IsCorrectEng(feed, 800));
  EXPECT_EQ(feed, nullptr);
}

TEST_F(EnglishRuns, JudgeLogOnlyWhenAskedForAndNeverInTheCurrentFolder) {
  char folder[] = "/tmp/judgelogXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(folder), 0);
  const std::string path = JudgeLog::Path();
  EXPECT_EQ(path, std::string(tools::GetHomePath()) + "ABBYY_JUDGE_LOG.txt");
  unlink(path.c_str());

  setenv("TYR_LOG_LEVEL", "0", 1);
  {
    JudgeLog quiet;
    EXPECT_FALSE(quiet.IsOpen());
  }
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0);

  setenv("TYR_LOG_LEVEL", "3", 1);
  _TYRCandInf* r = Reading(u"ab\n", 0, 700, true);
  IsCorrectEng(r, 800);
  ITYRCandInfBase::Destroy(r);
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(stat("ABBYY_JUDGE_LOG.txt", &st), 0);  // nothing in the current folder

  unsetenv("TYR_LOG_LEVEL");
  unlink(path.c_str());
  ASSERT_EQ(chdir(old), 0);
  rmdir(folder);
}

}  // namespace

namespace {
TEST_F(EnglishRuns, NoLatinEngineIsNoReader) {
  TYR::tagTYR_IMAGE page;
  page.width = 100;
  page.height = 50;
  LatinEngineReader reader(nullptr, &page, 300);
  EXPECT_FALSE(reader.IsEnable());
  reader.BeginPage();
  reader.EndPage();
  EXPECT_EQ(reader.RecogLine(TYR::ITYRRect(0, 0, 10, 10)), nullptr);
  EXPECT_EQ(reader.PageWidth(), 100);
  _TYRCandInf* chain = Chain(u"のk", 900);
  RecogEnglishRuns(&reader, chain);
  EXPECT_EQ(Text(chain), u"のk");
}
}  // namespace

namespace {
TEST_F(EnglishRuns, TesseractFormEndsRunsAtNichi) {
  LatinStandIn base, tess;
  _TYRCandInf* a = Chain(u"ab日cd\n", 900);
  RecogEnglishRuns(&base, a);
  EXPECT_EQ(base.lines, 1);
  _TYRCandInf* b = Chain(u"ab日cd\n", 900);
  RecogEnglishRunsTess(&tess, b);
  EXPECT_EQ(tess.lines, 2);
}

TEST_F(EnglishRuns, TesseractFormGroups) {
  LatinStandIn reader;
  // A reading without a line feed is valid here; four or more records of
  // one group are refused.
  reader.read = [&](const TYR::ITYRRect&) { return Reading(u"ok", 1, 900, true); };
  _TYRCandInf* chain = Line(u"のk", 900);
  RecogEnglishRunsTess(&reader, chain);
  EXPECT_EQ(Text(chain), u"漢ok字");
  reader.read = [&](const TYR::ITYRRect&) {
    _TYRCandInf* r = Reading(u"wxyz", 1, 900, true);
    for (_TYRCandInf* e = r; e != nullptr; e = e->GetNextCand()) e->Set(14, 100, 1, 20);  // all over の
    return r;
  };
  _TYRCandInf* four = Line(u"のk", 900);
  RecogEnglishRunsTess(&reader, four);
  EXPECT_EQ(Text(four), u"漢のk字");
}
}  // namespace

namespace {
// The Latin engine's reading of the line 漢 は X R 字 (boxes 12 pixels
// apart from x 10) as far as the rectangle shows it: it sees the kana as
// the letter i.
struct SeenLine {
  std::u16string seen = u"漢iXR字";
  int first = -1;
};

TEST_F(EnglishRuns, TesseractFormLeavesSettledKanaOutOfRuns) {
  LatinStandIn reader;
  SeenLine line;
  reader.read = [&](const TYR::ITYRRect& rect) {
    line.first = (rect.Left() + 1 - 10) / 12;
    const int last = (rect.Right() - 10) / 12;
    return Reading(line.seen.substr(line.first, last - line.first + 1), line.first, 700, true);
  };
  // は read surely, though farther than the distances kana are read at in
  // the faces the dictionaries were made from; X and R read poorly.
  _TYRCandInf* chain = Line(u"はXR", 900);
  _TYRCandInf* kana = chain->GetNextCand();
  kana->cand[0].value = 860;
  kana->SetFix(true);
  RecogEnglishRunsTess(&reader, chain);
  EXPECT_EQ(Text(chain), u"漢はXR字");
  EXPECT_EQ(line.first, 2);  // the run read starts at X
  // A kana read at a weak distance may still be a Latin letter.
  _TYRCandInf* weak = Line(u"はXR", 900);
  weak->GetNextCand()->cand[0].value = 1100;
  weak->GetNextCand()->SetFix(true);
  RecogEnglishRunsTess(&reader, weak);
  EXPECT_EQ(Text(weak), u"漢iXR字");
}

TEST_F(EnglishRuns, LatinLetterKeepsTheClassifiersCase) {
  // The Latin engine sees the run alone and takes a small o for a capital;
  // a letter it reads differently is taken.
  LatinStandIn reader;
  reader.read = [&](const TYR::ITYRRect&) { return Reading(u"Oe", 1, 700, true); };
  _TYRCandInf* chain = Line(u"oc", 900);
  RecogEnglishRunsTess(&reader, chain);
  EXPECT_EQ(Text(chain), u"漢oe字");
}
}  // namespace

namespace {
TEST_F(EnglishRuns, DigitReadAsALetterInsideAWord) {
  // The classifier reads its digits surely (600), the Latin engine its
  // letters at 700: a letter inside a word replaces the digit, a letter
  // among digits does not.
  struct Case {
    std::u16string line, seen, want;
  } cases[] = {
      {u"e1g", u"eig", u"eig"},
      {u"ab150", u"ab1S0", u"ab150"},
  };
  for (const Case& c : cases) {
    LatinStandIn reader;
    reader.read = [&](const TYR::ITYRRect&) { return Reading(c.seen, 1, 700, true); };
    _TYRCandInf* chain = Line(c.line, 900);
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand())
      if (r->GetCode(0) >= u'0' && r->GetCode(0) <= u'9') r->cand[0].value = 600;
    RecogEnglishRunsTess(&reader, chain);
    EXPECT_EQ(Text(chain), u"漢" + c.want + u"字") << (&c - cases);
  }
}
}  // namespace

namespace {
TEST_F(EnglishRuns, TesseractFormAgainstTheClassifiersRecords) {
  // The classifier's run (records 12 pixels apart from x 22) and what the
  // Latin engine reads of it, each English record placed `shift` pixels
  // right of its place, or over the Japanese record `over` names (a digit
  // for each English record, '-' for a space).
  struct Case {
    const char* name;
    std::u16string line, seen;
    int shift;
    std::string over;
    std::u16string want;
    bool sure = false;  // the classifier read its characters surely (800)
  } cases[] = {
      // The engine's boxes half a letter off: paired in order.
      {"boxes off", u"wcek.", u"week.", 7, "", u"week."},
      // A mark's tail and a letter's case are the classifier's, where the
      // engine cannot see them in the run cut from its line.
      {"full stop", u"week.", u"week,", 0, "", u"week."},
      // Between two letters the engine's full stop is one: no comma stands
      // there.
      {"full stop between letters", u"desk,net", u"desk.net", 0, "", u"desk.net"},
      {"comma between digits stays", u"1,980", u"1.980", 0, "", u"1,980"},
      {"semicolon", u"a;", u"a:", 0, "", u"a;"},
      {"case of o", u"oc", u"Oe", 0, "", u"oe"},
      // An i is no small I.
      {"I and i", u"prInt", u"print", 0, "", u"print"},
      // A capital I that begins a word is the classifier's.
      {"word's first I", u"Info", u"info", 0, "", u"Info"},
      // So is a small letter the engine reads as its capital inside a word.
      {"small l inside a word", u"example", u"exampLe", 0, "", u"example"},
      // As many characters, but one lost and another added: the readings
      // agree one character apart, and the engine's boxes tell its places.
      {"a digit lost and a hyphen added", u"7719-02834461", u"719-0283-4461", 0, "1234567899:;<",
       u"719-0283-4461", true},
      // Three letters over one sign and the space after them.
      {"sign and space", u"stⅢap", u"still ap", 0, "01222-34", u"still ap"},
      // A full stop over a letter where the classifier found none.
      {"added full stop", u"pushed", u"pushed.", 0, "0123455", u"pushed"},
      {"full stop under its letter", u"ab.", u"ab.", 0, "011", u"ab."},
      // One between letters is ink the classifier merged with the letter
      // before it (an address's www.).
      {"full stop merged with a letter", u"wwwex", u"www.ex", 0, "012234", u"www.ex"},
      // A space the engine reads after a mark inside a number or an
      // address, where the classifier saw no word space, is none; one
      // after a mark that ends a word is kept.
      {"comma in a number", u"1,980", u"1, 980", 0, "01-234", u"1,980"},
      {"full stop in an address", u"www.ex", u"www. ex", 0, "0123-45", u"www.ex"},
      {"space before a full stop in an address", u"www.ex", u"www .ex", 0, "012-345", u"www.ex"},
      {"comma after a word", u"ab,(c", u"ab, (c", 0, "012-34", u"ab, (c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LatinStandIn reader;
    reader.read = [&](const TYR::ITYRRect&) {
      _TYRCandInf* r = Reading(c.seen, 1, 700, true);
      int i = 0;
      for (_TYRCandInf* e = r; e != nullptr; e = e->GetNextCand(), ++i) {
        if (!c.over.empty()) {
          if (c.over[i] == '-') e->Set(0, 0, 0, 0);
          else e->Set(10 + (1 + c.over[i] - '0') * 12 + 2 + i % 3 * 2, 100, 4, 20);
        } else {
          e->Set(e->Left() + c.shift, 100, 6, 20);
        }
      }
      return r;
    };
    _TYRCandInf* chain = Line(c.line, c.sure ? 800 : 900);
    for (_TYRCandInf* r = chain; r != nullptr && c.sure; r = r->GetNextCand()) r->SetFix(true);
    RecogEnglishRunsTess(&reader, chain);
    EXPECT_EQ(Text(chain), u"漢" + c.want + u"字");
  }
}
}  // namespace

namespace {
TEST_F(EnglishRuns, CapitalTheClassifierReadSurelyStaysAgainstTheEngine) {
  // The classifier read "PDF" with D first at `value` (fixed or not) and O
  // second at `second` (0: not listed); the Latin engine reads `seen`.
  struct Case {
    const char* what;
    uint16_t value, second;
    bool fix;
    std::u16string seen, want;
  } cases[] = {
      {"O far behind", 800, 1590, true, u"POF", u"PDF"},
      {"O not listed", 800, 0, true, u"POF", u"PDF"},
      {"O close behind", 800, 1100, true, u"POF", u"POF"},
      {"D read weakly", 900, 1590, true, u"POF", u"POF"},
      {"D not settled", 800, 1590, false, u"POF", u"POF"},
      {"a small letter", 800, 1590, true, u"PoF", u"PoF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LatinStandIn reader;
    reader.read = [&](const TYR::ITYRRect&) { return Reading(c.seen, 1, 700, true); };
    _TYRCandInf* chain = Line(u"PDF", 800);
    for (int i = 1; i <= 3; ++i) At(chain, i)->SetFix(true);
    _TYRCandInf* d = At(chain, 2);
    d->cand[0].value = c.value;
    d->SetFix(c.fix);
    d->cand[1].code = c.second != 0 ? u'O' : u'B';
    d->cand[1].value = c.second != 0 ? c.second : 1300;
    d->cand[2].code = 0;
    RecogEnglishRunsTess(&reader, chain);
    EXPECT_EQ(Text(chain), u"漢" + c.want + u"字");
  }
}
}  // namespace

namespace {
TEST_F(EnglishRuns, JapaneseFormReadsLatinLinesAndLatinWords) {
  // Letters read poorly; the Latin engine reads what the rectangle shows of
  // `seen` (one record per place, boxes 12 pixels apart from x 10).
  const std::u16string line = u"Thc cat漢\nの本はReadIngへ12皿で\nexam卸e、とAとB\n",
                       seen = u"The cat漢\nの本はReading“120で\nexampe、とAEB\n";
  LatinStandIn reader;
  reader.read = [&](const TYR::ITYRRect& rect) {
    const int first = (rect.Left() + 1 - 10) / 12, last = (rect.Right() - 10) / 12;
    return Reading(seen.substr(first, last - first + 1), first, 700, true);
  };
  _TYRCandInf* chain = Chain(line, 900);
  _TYRCandInf* made = chain;
  RecogEnglishRunsJapanese(&reader, chain);
  Own(made, chain);
  // The English line is read whole; in the Japanese lines the words are,
  // with the kanji inside one, and not the kana beside them, the digits, nor
  // a letter alone.
  EXPECT_EQ(Text(chain), u"The cat漢\nの本はReadingへ12皿で\nexampe、とAとB\n");

  // Where a Latin word of a Japanese line begins and ends: the records
  // marked 'w' were read at a weak distance, those marked 's' surely (fixed,
  // 700), the rest at 900; the Latin engine reads `seen` place by place.
  struct Word {
    const char* what;
    std::u16string line, marks, seen, want;
  } words[] = {
      {"two kanji inside a word", u"のre卜匠intの", u"", u"のreprintの", u"のreprintの"},
      {"two surely read kanji inside a word", u"のre卜匠intの", u"...ss", u"のreprintの", u"のreprintの"},
      {"three kanji between letters read poorly are no word's", u"のre卜匠品ntの", u"", u"のreprintの",
       u"のre卜匠品ntの"},
      {"three kanji between letters read surely are a word's middle", u"のre卜匠品ntの", u".ss...ss", u"のreprintの",
       u"のreprintの"},
      {"a weak kanji ends a word before kana", u"はAB-1皿で", u".....w", u"はAB-10で", u"はAB-10で"},
      {"a weak kanji after an address's full stop", u"はab.施を", u"....w", u"はab.jを", u"はab.jを"},
      {"a sure kanji after a word stays", u"はAB-1皿で", u".....s", u"はAB-10で", u"はAB-1皿で"},
      {"a weak kanji after a digit alone stays", u"は2皿で", u"..w", u"は20で", u"は2皿で"},
      {"two weak kanji after a word stay", u"はAB皿皿で", u"...ww", u"はAB00で", u"はAB皿皿で"},
  };
  for (const Word& w : words) {
    SCOPED_TRACE(w.what);
    LatinStandIn wordReader;
    wordReader.read = [&](const TYR::ITYRRect& rect) {
      const int first = (rect.Left() + 1 - 10) / 12, last = (rect.Right() - 10) / 12;
      return Reading(w.seen.substr(first, last - first + 1), first, 700, true);
    };
    _TYRCandInf* c = Chain(w.line, 900);
    for (size_t i = 0; i < w.marks.size(); ++i) {
      if (w.marks[i] == u'.') continue;
      At(c, static_cast<int>(i))->cand[0].value = w.marks[i] == u'w' ? 1100 : 700;
      At(c, static_cast<int>(i))->SetFix(w.marks[i] == u's');
    }
    _TYRCandInf* first = c;
    RecogEnglishRunsJapanese(&wordReader, c);
    Own(first, c);
    EXPECT_EQ(Text(c), w.want);
  }

  // A full stop and the letter after it read as one kanji inside an address:
  // the engine's full stop is no mark added after a word.
  {
    LatinStandIn marks;
    marks.read = [&](const TYR::ITYRRect&) {
      _TYRCandInf* r = Reading(u"ww.tv", 1, 700, true);
      const int over[] = {1, 2, 3, 3, 4};  // the places of の w w 比 v
      int i = 0;
      for (_TYRCandInf* e = r; e != nullptr; e = e->GetNextCand(), ++i)
        e->Set(10 + over[i] * 12 + 2 + (i == 3 ? 4 : 0), 100, 2, 20);
      return r;
    };
    _TYRCandInf* c = Chain(u"のww比vの", 900);
    At(c, 3)->cand[0].value = 1100;
    _TYRCandInf* first = c;
    RecogEnglishRunsJapanese(&marks, c);
    Own(first, c);
    EXPECT_EQ(Text(c), u"のww.tvの");
  }

  struct Case {
    std::u16string line;
    bool latin;
  } cases[] = {{u"The cat sat.", true},   {u"o価ce in the", true}, {u"会議はTokyo本社", false},
               {u"abc", false},            {u"Excelへの出力", false}, {u"ab漢cdefgh漢", true},
               {u"ab漢cdefg漢", false},    {u"", false}};
  for (const Case& c : cases) EXPECT_EQ(ReadsAsLatinLine(Chain(c.line + u"\nabcdefgh")), c.latin) << (&c - cases);
}
}  // namespace

namespace {
// A stand-in that also shows the page: the ink of the classifier's records.
struct PrintedLine : LatinStandIn {
  std::vector<TYR::ITYRRect> ink;
  int WhiteColumns(const TYR::ITYRRect&, int from, int to) override {
    int widest = 0, run = 0;
    for (int x = from; x < to; ++x) {
      bool white = true;
      for (const TYR::ITYRRect& r : ink) white = white && (x < r.Left() || x >= r.Right());
      run = white ? run + 1 : 0;
      widest = std::max(widest, run);
    }
    return widest;
  }
  // Shows the inked records of the classifier's line as the page, and has
  // the engine read `seen` (made by `make`) over them in order; its spaces
  // have no ink.
  void Show(const _TYRCandInf* chain, const std::u16string& seen,
            std::function<_TYRCandInf*(const std::u16string&)> make) {
    for (const _TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand())
      if (r->Width() > 0) ink.push_back(*r);
    read = [this, seen, make](const TYR::ITYRRect&) {
      _TYRCandInf* e = make(seen);
      size_t k = 0;
      for (_TYRCandInf* r = e; r != nullptr; r = r->GetNextCand())
        if (r->IsSpace()) r->Set(0, 0, 0, 0);
        else r->Set(ink[k].Left(), 100, ink[k].Width(), 20), ++k;
      return e;
    };
  }
};

// Latin letters set at a fixed pitch, as Japanese Gothic faces set them:
// every character in a cell 22 pixels wide, a letter 16 pixels wide and a
// mark 6, in the middle of its cell; a space is an empty cell.
void SetAtFixedPitch(_TYRCandInf* chain) {
  int x = 10;
  for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand(), x += 22) {
    if (r->IsSpace()) continue;
    const int w = revise::IsOneOf(r->GetCode(0), u".@-/") ? 6 : 16;
    r->Set(x + (22 - w) / 2, 100, w, 20);
  }
}

TEST_F(EnglishRuns, WordSpacesOfALatinLineAreTheEnginesWhereThePrintHasThem) {
  // The classifier's line (its spaces where it saw word gaps), the print's
  // extra white after the first mark (pixels; the letters stand 2 apart),
  // what the Latin engine reads over the classifier's characters in order,
  // and the line both forms make of it.
  // Set at a fixed pitch (SetAtFixedPitch), the white around a full stop,
  // @, hyphen or slash in its cell is as wide as a word space, but the mark
  // stands a cell from its neighbours and a word space makes two.
  struct Case {
    const char* what;
    std::u16string line;
    int wide;
    std::u16string seen, want;
    bool fixedPitch = false;
  } cases[] = {
      {"a word space after a comma", u"Light,heavy thick", 14, u"Light, heavy thick", u"Light, heavy thick"},
      {"a full stop ends a sentence", u"dog.Then it ran", 14, u"dog. Then it ran", u"dog. Then it ran"},
      {"a classifier's space inside a word", u"image fi les here", 0, u"image files here", u"image files here"},
      {"an engine's space inside a word", u"see support now", 0, u"see suppor t now", u"see support now"},
      {"an address", u"see www.example now", 0, u"see www. example now", u"see www.example now"},
      {"an address spaced before its mark", u"see www.example now", 0, u"see www .example now",
       u"see www.example now"},
      {"a number", u"pay 1,980 yen", 14, u"pay 1, 980 yen", u"pay 1,980 yen"},
      {"web address at a fixed pitch", u"see www.example.com now", 0, u"see www. example. com now",
       u"see www.example.com now", true},
      {"mail address at a fixed pitch", u"Mail info@example.jp now", 0, u"Mail info@ example. jp now",
       u"Mail info@example.jp now", true},
      {"path at a fixed pitch", u"in /home/user/scan-01/ now", 0, u"in / home/ user/ scan- 01/ now",
       u"in /home/user/scan-01/ now", true},
      {"file name at a fixed pitch", u"open report.pdf now", 0, u"open report. pdf now", u"open report.pdf now", true},
      {"a sentence's full stop at a fixed pitch", u"the dog. Then it ran", 0, u"the dog. Then it ran",
       u"the dog. Then it ran", true},
  };
  const auto engine = [&](const std::u16string& text) { return Reading(text, 0, 700, true); };
  for (const Case& c : cases) {
    for (const bool japaneseId : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (japaneseId ? " (Japanese engine)" : " (Latin engine)"));
      _TYRCandInf* chain = Chain(c.line, 900);
      PrintedLine reader;
      bool after = false;
      if (c.fixedPitch) SetAtFixedPitch(chain);
      for (_TYRCandInf* r = chain; r != nullptr && !c.fixedPitch; r = r->GetNextCand()) {
        if (after) r->Set(r->Left() + c.wide, r->Top(), r->Width(), r->Height());
        after = after || r->GetCode(0) == u',' || r->GetCode(0) == u'.';
      }
      reader.Show(chain, c.seen, engine);
      _TYRCandInf* made = chain;
      if (japaneseId) RecogEnglishRunsJapanese(&reader, chain);
      else RecogEnglishRunsTess(&reader, chain);
      Own(made, chain);
      EXPECT_EQ(Text(chain), c.want);
      EXPECT_EQ(reader.lines, 1);  // the line is read whole
    }
  }
}
}  // namespace

namespace {
TEST_F(EnglishRuns, AKanjiInsideALatinWordGivesWayToTheFourLettersItHolds) {
  // "Read first now" whose f, i, r and s the classifier read as one kanji,
  // and "office" in a Japanese line whose f, f, i and c it read so: the
  // engine's four letters over the kanji replace it, in both forms for the
  // Latin line; five do not.
  struct Line {
    std::u16string line, before, after;  // the engine reads before + held + after
    int kanji;                            // the kanji's place
    std::u16string want;                  // with four letters held
    bool japaneseOnly;
  } lines[] = {{u"Read 旨t now\n", u"Read ", u"t now", 5, u"Read first now\n", false},
               {u"資料はo旨eの\n", u"o", u"e", 4, u"資料はofficeの\n", true}};
  for (const Line& l : lines) {
    const std::u16string four = l.line == lines[0].line ? u"firs" : u"ffic";
    for (const std::u16string& held : {four, four + u"x"}) {
      for (const bool japaneseId : {true, false}) {
        if (l.japaneseOnly && !japaneseId) continue;
        SCOPED_TRACE(std::string(japaneseId ? "Japanese engine, " : "Latin engine, ") +
                     std::to_string(held.size()) + " letters, kanji at " + std::to_string(l.kanji));
        _TYRCandInf* chain = Chain(l.line, 900);
        _TYRCandInf* kanji = At(chain, l.kanji);
        kanji->Set(kanji->Left(), 100, 40, 20);
        for (_TYRCandInf* r = kanji->GetNextCand(); r != nullptr; r = r->GetNextCand())
          if (r->Width() > 0) r->Set(r->Left() + 30, 100, r->Width(), 20);
        PrintedLine reader;
        for (const _TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand())
          if (r->Width() > 0) reader.ink.push_back(*r);
        reader.read = [&](const TYR::ITYRRect& rect) {
          _TYRCandInf* reading = Reading(l.before + held + l.after, 0, 700, true);
          size_t k = 0;  // the classifier's record each engine record stands over
          while (reader.ink[k].Right() <= rect.Left()) ++k;
          int inKanji = 0;
          for (_TYRCandInf* e = reading; e != nullptr; e = e->GetNextCand()) {
            if (e->IsSpace()) {
              e->Set(0, 0, 0, 0);
              continue;
            }
            const TYR::ITYRRect& under = reader.ink[k];
            if (under.Width() == 40 && inKanji < static_cast<int>(held.size())) {
              e->Set(under.Left() + inKanji * 40 / static_cast<int>(held.size()), 100, 6, 20);
              if (++inKanji == static_cast<int>(held.size())) ++k;
            } else {
              e->Set(under.Left(), 100, under.Width(), 20);
              ++k;
            }
          }
          return reading;
        };
        _TYRCandInf* made = chain;
        if (japaneseId) RecogEnglishRunsJapanese(&reader, chain);
        else RecogEnglishRunsTess(&reader, chain);
        Own(made, chain);
        EXPECT_EQ(Text(chain), held.size() == 4 ? l.want : l.line);
      }
    }
  }
}
}  // namespace

namespace {
TEST_F(EnglishRuns, TheJapaneseFormReadsAHyphenOrDigitReadAsAKanaOrKanjiInANumber) {
  // The digits of the line are 10 x 20 at y 100. A piece of a number (a
  // hyphen and a digit read as a kana, a hyphen read as the kanji one or as
  // a macron, a bold 1 read as a flag and a sign, a comma read as a kana,
  // two digits read as one kanji at the number's end, a digit and its comma
  // read as one kanji at its start, pieces of digits run together read as
  // digits, signs and spaces, a full stop and digit read as a sign before a percent
  // sign) takes the Latin
  // engine's digits and signs. A kana or kanji taller than the digits or read
  // surely, a counter, a bar as wide as a kanji, a kana a word space apart
  // from the number and a piece the engine reads as letters keep their
  // reading. A space the engine reads beside a
  // hyphen between digits is none of the print (the white beside a narrow 1).
  enum Shape { kDigit, kTall, kTallWide, kBar, kWideBar, kFlag, kStem, kNarrow, kComma, kDigitComma, kDeep, kInk, kApart };
  struct Piece {
    int at;
    Shape shape;
    uint16_t value;
    bool settled = true;
  };
  struct Case {
    const char* what;
    std::u16string line;
    std::vector<Piece> pieces;
    // What the engine reads over each record of the run from `first` on
    // ("" for nothing).
    int first;
    std::vector<std::u16string> seen;
    std::u16string want;
    bool read;
  } cases[] = {
      {"hyphen and digit read as a kana", u"電話045-987ろ543まで", {{9, kDigit, 1210}}, 2,
       {u"0", u"4", u"5", u"-", u"9", u"8", u"7", u"-5", u"5", u"4", u"3"}, u"電話045-987-5543まで", true},
      {"hyphen read as the kanji one", u"番号2025-0420一石88です", {{11, kBar, 820}, {12, kDigit, 1100}}, 2,
       {u"2", u"0", u"2", u"5", u"-", u"0", u"4", u"2", u"0", u"-", u"77", u"8", u"8"}, u"番号2025-0420-7788です", true},
      {"hyphen read as a macron", u"電話045¯987-6543", {{5, kBar, 800}}, 2,
       {u"0", u"4", u"5", u"-", u"9", u"8", u"7", u"-", u"6", u"5", u"4", u"3"}, u"電話045-987-6543", true},
      {"a bold 1 read as a flag and a sign", u"番号2024-?¶130です", {{7, kFlag, 1200}, {8, kStem, 1106}}, 2,
       {u"2", u"0", u"2", u"4", u"-", u"", u"1", u"1", u"3", u"0"}, u"番号2024-1130です", true},
      {"the engine reads letters there", u"電話045-987ろ543まで", {{9, kDigit, 1210}}, 2,
       {u"0", u"4", u"5", u"-", u"9", u"8", u"7", u"ab", u"5", u"4", u"3"}, u"電話045-987ろ543まで", true},
      {"a space beside a hyphen", u"番号3021¯5569です", {{5, kNarrow, 760}, {6, kBar, 800}}, 2,
       {u"3", u"0", u"2", u"1 ", u"-", u"5", u"5", u"6", u"9"}, u"番号3021-5569です", true},
      {"comma read as a kana", u"価格1や980円です", {{3, kComma, 1882}}, 2, {u"1", u",", u"9", u"8", u"0"},
       u"価格1,980円です", true},
      {"two digits read as a kanji at a number's end", u"代金は16,5梱円です", {{7, kDigit, 1348}}, 3,
       {u"1", u"6", u",", u"5", u"40"}, u"代金は16,540円です", true},
      {"a digit and its comma read as a kanji at a number's start", u"から乳999円まで", {{2, kDigitComma, 1622}}, 2,
       {u"9,", u"9", u"9", u"9"}, u"から9,999円まで", true},
      {"a kanji reaching farther below the digits than a comma", u"から乳999円まで", {{2, kDeep, 1622}}, 2, {},
       u"から乳999円まで", false},
      {"two bold zeros run together, cut in four and read 0, space, 0, space", u"価格7,80 0 円",
       {{5, kDigit, 1136, false}, {6, kInk, 1018, false}, {7, kDigit, 1136, false}, {8, kInk, 1018, false}}, 2,
       {u"7", u",", u"8", u"", u"0", u"", u"0"}, u"価格7,800円", true},
      {"a digit and its comma read as a kanji, and two bold zeros cut in three pieces read as signs",
       u"代金は乳5(?Ω円です",
       {{3, kDigitComma, 1516}, {4, kDigit, 1120, false}, {5, kDigit, 1026, false}, {6, kDigit, 1200, false},
        {7, kDigit, 1278, false}},
       3, {u"5,", u"5", u"0", u"", u"0"}, u"代金は5,500円です", true},
      {"a full stop and digit read as a sign before a percent sign", u"割引は2』%です", {{4, kDigit, 1708}}, 3,
       {u"2", u".5", u"%"}, u"割引は2.5%です", true},
      {"a digit and its full stop read as a sign before a digit and a percent sign", u"割引はΣ5%です",
       {{3, kDigit, 1712}, {4, kDigit, 1672, false}, {5, kDigit, 1136}}, 3, {u"2.", u"5", u"%"}, u"割引は2.5%です",
       true},
      {"two digits read as a sign in a short number", u"費用は3,Ⅱ0円です", {{5, kDigit, 1200}}, 3,
       {u"3", u",", u"00", u"0"}, u"費用は3,000円です", true},
      {"two digits read as a kanji at a number's start", u"電話闘0-5571まで", {{2, kDigit, 1340}}, 2,
       {u"08", u"0", u"-", u"5", u"5", u"7", u"1"}, u"電話080-5571まで", true},
      {"a digit read poorly as a sign at a number's end", u"雑費7,00↓円", {{6, kDigit, 980, false}}, 2,
       {u"7", u",", u"0", u"0", u"1"}, u"雑費7,001円", true},
      {"a kanji after a number read poorly and settled", u"人数は120人です", {{6, kDigit, 900}}, 3, {},
       u"人数は120人です", false},
      {"a kana taller than the digits", u"電話045-987ろ543まで", {{9, kTall, 1210}}, 2, {}, u"電話045-987ろ543まで",
       false},
      {"a kanji higher than the digits, read poorly, between them", u"全部で1冊500円", {{4, kTallWide, 900}}, 3,
       {u"1", u"48", u"5", u"0", u"0"}, u"全部で1冊500円", false},
      {"a kana read surely", u"会議は3つ4つの部屋", {}, 3, {}, u"会議は3つ4つの部屋", false},
      {"a kana as high as the digits a word space before a number", u"円から9,999円まで", {{2, kApart, 1330}}, 2, {},
       u"円から9,999円まで", false},
      {"a counter read weakly", u"日付2026年4月", {{6, kDigit, 1200}}, 2, {}, u"日付2026年4月", false},
      {"a wave dash between numbers", u"人数は10〜20人", {{5, kWideBar, 1200}}, 3, {}, u"人数は10〜20人", false},
      {"the kanji one after a month", u"日付は4月一日に", {{5, kWideBar, 1200}}, 3, {}, u"日付は4月一日に", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string line = c.line;
    for (char16_t& ch : line)
      if (ch == u'?') ch = 0;
    _TYRCandInf* chain = Chain(line, 760);
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand()) r->SetFix(true);
    for (const Piece& p : c.pieces) {
      _TYRCandInf* r = At(chain, p.at);
      r->cand[0].value = p.value;
      r->SetFix(p.settled);
      const int left = r->Left();
      switch (p.shape) {
        case kDigit: break;
        case kTall: r->Set(left, 97, 10, 24); break;
        case kTallWide: r->Set(left - 4, 97, 18, 24); break;
        case kBar: r->Set(left + 2, 109, 6, 2); break;
        case kWideBar: r->Set(left - 4, 109, 18, 2); break;
        case kFlag: r->Set(left + 4, 100, 6, 6); break;
        case kStem: r->Set(left, 100, 4, 20); break;
        case kNarrow: r->Set(left + 3, 100, 4, 20); break;
        case kComma: r->Set(left + 2, 113, 5, 9); break;
        case kDigitComma: r->Set(left, 100, 16, 25); break;
        case kDeep: r->Set(left, 100, 16, 28); break;
        case kInk: r->Set(At(chain, p.at - 1)->Right() + 2, 100, 10, 20); break;
        case kApart: r->Set(left - 8, 100, 10, 20); break;  // a word space after it
      }
    }
    PrintedLine reader;
    for (const _TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand())
      if (r->Width() > 0) reader.ink.push_back(*r);
    reader.loaded = false;
    reader.read = [&](const TYR::ITYRRect&) {
      _TYRCandInf* reading = nullptr;
      _TYRCandInf* r = At(chain, c.first);
      for (const std::u16string& s : c.seen) {
        const int n = static_cast<int>(std::count_if(s.begin(), s.end(), [](char16_t ch) { return ch != u' '; }));
        int k = 0;
        for (char16_t ch : s) {
          auto* e = new _TYRCandInf(ch);
          e->cand[0].value = 700;
          e->SetFix(true);
          const int w = std::max(1, r->Width() / std::max(1, n));
          if (ch == u' ') e->Set(0, 0, 0, 0);
          else e->Set(r->Left() + k++ * w, 100, w, 20);
          if (reading == nullptr) reading = e;
          else reading->Append(e);
        }
        r = r->GetNextCand();
      }
      return reading;
    };
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(Text(chain), c.want);
    EXPECT_EQ(reader.lines, c.read ? 1 : 0);
  }
}

TEST_F(EnglishRuns, TheBoxesOfAWordStandSideBySide) {
  // The engine's box of a full stop reaches over the letters after it; the
  // letters of the word it reads end where the next begins, so the text
  // layer sets the word whole.
  LatinStandIn reader;
  reader.read = [&](const TYR::ITYRRect&) {
    _TYRCandInf* r = Reading(u"ab.cd", 1, 700, true);
    At(r, 2)->Set(At(r, 2)->Left(), 100, 30, 20);  // the full stop's box
    return r;
  };
  _TYRCandInf* chain = Line(u"ab.cd", 900);
  RecogEnglishRunsTess(&reader, chain);
  EXPECT_EQ(Text(chain), u"漢ab.cd字");
  for (int k : {1, 2, 3, 4}) EXPECT_EQ(At(chain, k)->Right(), At(chain, k + 1)->Left()) << k;
}

TEST_F(EnglishRuns, ALigatureReadAsOneSignIsReadAgainInALatinLine) {
  // Letters the classifier read surely as one sign (a ligature) inside a
  // word, at its start or at its end, in a line that reads as Latin: the
  // engine's letters replace the sign, also where the ligature and the
  // letters and word space after it read as three kanji and signs.
  for (const auto& [line, seen] : {std::pair<std::u16string, std::u16string>{u"the o価e is here", u"the oxe is here"},
                                   {u"the 旨rm is here", u"the firm is here"},
                                   {u"we wⅢ go home", u"we wi go home"},
                                   {u"in the o価㏄隔pβy room", u"in the ofcsply room"}}) {
    SCOPED_TRACE(std::string(seen.begin(), seen.end()));
    _TYRCandInf* chain = Chain(line, 900);
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand())
      if (r->GetCode(0) > 0x2000) {
        r->cand[0].value = 700;
        r->SetFix(true);
      }
    std::u16string one = seen;  // one English record over each of the classifier's
    if (line.find(u'旨') != std::u16string::npos) one.replace(one.find(u"fi"), 2, u"f");
    PrintedLine reader;
    reader.Show(chain, one, [&](const std::u16string& text) { return Reading(text, 0, 700, true); });
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(Text(chain), one);
  }
}

TEST_F(EnglishRuns, AWordsLastLetterBeforeANumberIsALetter) {
  // The classifier read the l of "April" as the digit one, surely; the
  // Latin engine reads the letter. The space after it ends the word: the
  // number after the space makes the letter no digit. So does a comma
  // after a word's last letter (officer, read office1,).
  for (const auto& [line, letter] : {std::pair<std::u16string, char16_t>{u"on Apri1 3 at noon", u'l'},
                                     {u"the hote1 5 days", u'l'},
                                     {u"the chief office1, who", u'r'}}) {
    SCOPED_TRACE(std::string(line.begin(), line.end()));
    std::u16string seen = line;
    seen[seen.find(u'1')] = letter;
    _TYRCandInf* chain = Chain(line, 600);
    At(chain, static_cast<int>(line.find(u'1')))->SetFix(true);
    PrintedLine reader;
    reader.Show(chain, seen, [&](const std::u16string& text) { return Reading(text, 0, 700, true); });
    _TYRCandInf* made = chain;
    RecogEnglishRunsTess(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(Text(chain), seen);
  }
}

TEST_F(EnglishRuns, AFullStopReadAsAMiddleDotAtTheEndOfALatinLineIsReadAgain) {
  // The classifier read the full stop after "Toky" as a middle dot, surely,
  // and the y before it as a kanji. Low in the line the dot is the engine's
  // full stop; at the middle of the letters' height it stays.
  for (const auto& [top, want] : {std::pair<int, std::u16string>{116, u"we met in Toky."}, {106, u"we met in Toky·"}}) {
    SCOPED_TRACE(top);
    _TYRCandInf* chain = Chain(u"we met in Tok戸·", 900);
    _TYRCandInf* dot = At(chain, 14);
    dot->Set(dot->Left(), top, 4, 4);
    dot->cand[0].value = 740;
    dot->SetFix(true);
    PrintedLine reader;
    reader.Show(chain, u"we met in Toky.", [&](const std::u16string& text) { return Reading(text, 0, 700, true); });
    const auto whole = reader.read;  // the engine reads the dot only where the run holds it
    reader.read = [&](const TYR::ITYRRect& rect) {
      _TYRCandInf* e = whole(rect);
      if (rect.Right() <= dot->Left()) {
        _TYRCandInf* last = e;
        while (last->GetNextCand() != nullptr) last = last->GetNextCand();
        last->RemoveMe();
        ITYRCandInfBase::DestroyOne(last);
      }
      return e;
    };
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(Text(chain), want);
  }
}

TEST_F(EnglishRuns, TheJapaneseFormReadsANumberWithADigitLeftUnreadOrJoined) {
  // A number of a Japanese line where the classifier read a digit after a
  // hyphen or comma not at all (code 0), or two digits as one sign: the
  // Latin engine is loaded for it and its digits are kept. A number that
  // reads well, and the counter after a number, are left alone.
  struct Case {
    const char* what;
    std::u16string line;
    int weak;  // the record read weakly or not at all (-1: none)
    std::u16string seen, want;
    bool read;
  } cases[] = {
      {"digit unread", u"電話045-?87-6543まで", 6, u"045-987-6543", u"電話045-987-6543まで", true},
      {"after a comma", u"価格は3,?80円です", 5, u"3,280", u"価格は3,280円です", true},
      {"digit read as a sign", u"番号2024-¶130-5566", 7, u"2024-1130-5566", u"番号2024-1130-5566", true},
      {"a number read well", u"電話045-987-6543まで", -1, u"045-987-6543", u"電話045-987-6543まで", false},
      // The engine misreads a digit the classifier read surely.
      {"a sure digit stays", u"番号2024-1130-?566", 12, u"2024-1150-5566", u"番号2024-1130-5566", true},
      {"a sure digit stays against a sign", u"電話045-?87-0543まで", 6, u"045-987-@543", u"電話045-987-0543まで", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LatinStandIn reader;
    reader.loaded = false;
    reader.read = [&](const TYR::ITYRRect& rect) {
      const int first = (rect.Left() + 1 - 10) / 12;
      return Reading(c.seen, first, 700, true);
    };
    std::u16string line = c.line;
    for (char16_t& ch : line)
      if (ch == u'?') ch = 0;
    _TYRCandInf* chain = Chain(line, 760);
    int i = 0;
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand(), ++i) {
      r->SetFix(true);
      if (i == c.weak) r->cand[0].value = 1200;
    }
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(Text(chain), c.want);
    EXPECT_EQ(reader.lines, c.read ? 1 : 0);
  }
}

// A Japanese line that reads as Latin is read whole; where the engine reads
// only part of it ("資料はdocs." and nothing after), the rest keeps the
// classifier's reading: no part of a line is lost to the re-reading.
TEST_F(EnglishRuns, WhatTheEngineDoesNotReadOfALineKeepsItsReading) {
  const std::u16string line = u"資料はdocs.example.co.jpのreport.pdfです。";
  struct Case {
    const char* what;
    std::u16string seen;
    int at;
  } cases[] = {
      {"the engine stops after an address's first full stop", u"資料はdocs.", 0},
      {"the engine begins after the line's first characters", u"example.co.jpのreport.pdfです。", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LatinStandIn reader;
    reader.read = [&](const TYR::ITYRRect&) { return Reading(c.seen, c.at, 700, true); };
    _TYRCandInf* chain = Chain(line + u"\n", 900);
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(reader.lines, 1);
    EXPECT_EQ(Text(chain), line + u"\n");
  }
}

// A line of the classifier whose records `marks` shapes or weighs, what the
// Latin engine reads over it (each letter of `seen` over the record its
// `over` code names, less '0'), the text wanted; whether the engine is
// loaded at the start, and the lines it should read (-1: not checked).
struct MarkedRunCase {
  const char* what;
  std::u16string line;
  std::string marks;
  std::u16string seen;
  std::string over;
  std::u16string want;
  bool loaded = true;
  int lines = -1;
};

// A fixed-pitch Japanese face sets each Latin letter in half a cell; at 200
// dpi two letters side by side are cut as one full cell and read weakly as
// a squared unit sign or a kanji. Such records are the word's letters; a
// kanji read weakly beside a letter read poorly (a worn page's speck), and
// a squared unit sign read surely, or a comma read as one (narrow), are
// not. The classifier's line ('c' marks a record read weakly, 1400, as wide
// as high; 'w' a letter read poorly, 1300; 's' a
// record read surely, 700; the rest 900) and what the engine reads, each
// English record over the classifier's record `over` names (its code less
// '0').
TEST_F(EnglishRuns, TwoLettersReadAsOneCharacterAreTheWordsLetters) {
  const MarkedRunCase cases[] = {
      {"a squared unit sign and kanji for a word's letters", u"の設W㎞血≦の", "...ccc.", u"Windows", "2334455",
       u"の設Windowsの"},
      {"a word of two letters read as a squared unit sign", u"件名に㎜を", "...c.", u"ID", "33", u"件名にIDを"},
      {"a kanji beside a letter read as one", u"と桁-Fiに", ".c....", u"Wi-Fi", "11234", u"とWi-Fiに"},
      {"a squared unit sign after a number", u"会議はHa117㎝Levで", "........c....", u"Hall7onLev", "34567889:;",
       u"会議はHall7onLevで"},
      {"a kanji read weakly beside a speck read as a letter", u"の漢l字の", ".cw..", u"ab", "12", u"の漢l字の"},
      {"a squared unit sign read surely", u"長さ10㎜の", "....s.", u"10mm", "2344", u"長さ10㎜の"},
      {"a comma read as a squared unit sign", u"金額は7㎝8", "....w.", u"7qT;8", "34445", u"金額は7㎝8"},
  };
  for (const MarkedRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    LatinStandIn reader;
    reader.read = [&](const TYR::ITYRRect&) {
      _TYRCandInf* r = Reading(c.seen, 0, 700, true);
      int i = 0;
      for (_TYRCandInf* e = r; e != nullptr; e = e->GetNextCand(), ++i)
        e->Set(10 + (c.over[i] - '0') * 12 + 1 + i % 2 * 4, 100, 3, 20);
      return r;
    };
    _TYRCandInf* chain = Chain(c.line, 900);
    for (size_t i = 0; i < c.marks.size(); ++i) {
      _TYRCandInf* r = At(chain, static_cast<int>(i));
      if (c.marks[i] != '.') r->cand[0].value = c.marks[i] == 'c' ? 1400 : c.marks[i] == 'w' ? 1300 : 700;
      r->SetFix(c.marks[i] == 's');
      if (c.marks[i] == 'c') r->Set(r->Left(), 109, 10, 11);  // two small letters: as wide as high
    }
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(Text(chain), c.want);
  }
  // A page's first word, all of whose letters were read as such records,
  // is read once a later word loads the engine.
  LatinStandIn reader;
  reader.loaded = false;
  const std::u16string line = u"W㎞血≦の本はabcと", seen = u"Windows本はabc";
  const std::string over = "0112233567899";
  reader.read = [&](const TYR::ITYRRect& rect) {
    std::u16string part;
    std::string at;
    for (size_t i = 0; i < seen.size(); ++i) {
      const int x = 10 + (over[i] - '0') * 12 + 1;
      if (x >= rect.Left() && x < rect.Right()) part += seen[i], at += over[i];
    }
    _TYRCandInf* r = Reading(part, 0, 700, true);
    int i = 0;
    for (_TYRCandInf* e = r; e != nullptr; e = e->GetNextCand(), ++i)
      e->Set(10 + (at[i] - '0') * 12 + 1 + i % 2 * 4, 100, 3, 20);
    return r;
  };
  _TYRCandInf* chain = Chain(line, 900);
  for (int i = 1; i <= 3; ++i) {
    At(chain, i)->cand[0].value = 1400;
    At(chain, i)->Set(At(chain, i)->Left(), 109, 10, 11);
  }
  _TYRCandInf* made = chain;
  RecogEnglishRunsJapanese(&reader, chain);
  Own(made, chain);
  EXPECT_EQ(Text(chain), u"Windowsの本はabcと");
  EXPECT_EQ(reader.lines, 2);
}

TEST_F(EnglishRuns, LatinWordsOfAFixedPitchFaceAtALowResolution) {
  // A fixed-pitch face at 200 dpi: two half-width letters or digits cut as
  // one full-width cell and read weakly as a kanji, a letter or digit read
  // as its look-alike, a word passed over before the engine loads. The
  // classifier's line: 'L' a letter or digit read at 900, as high as the
  // Latin capitals (16 of the line's 20 pixels, on its foot); 'C' a record
  // read weakly (1400) as wide as two of them and as high; 'K' one as wide,
  // read weakly, standing as high as a kanji; the rest kanji and kana read
  // at 900. The engine reads `seen` over the records `over` names (its code
  // less '0'), as much of it as the picture it is given holds.
  const MarkedRunCase cases[] = {
      {"two capitals read as a kanji after a capital", u"いP冊形式", ".LC..", u"PDF", "122", u"いPDF形式"},
      {"a wide kanji higher than the capital before it", u"いP冊形式", ".LK..", u"PDF", "122", u"いP冊形式"},
      {"a digit and a letter read as a kanji before a digit", u"を拓6Bに", ".CLL.", u"16GB", "1123", u"を16GBに"},
      {"two letters read as a counter after a number", u"を16冊に", ".LLC.", u"16GB", "1233", u"を16GBに"},
      {"counters of a date read surely stay", u"は2Q25年3月1", ".LLLL.L.L", u"20254331", "12345678",
       u"は2025年3月1"},
      {"an i read as a digit before a letter", u"は1nで", ".LL.", u"in", "12", u"はinで"},
      {"a word passed over before the engine loads", u"はHa11のabcと", ".LLLL.LLL.", u"Hall abc", "1234 678",
       u"はHallのabcと", false, 2},
  };
  for (const MarkedRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    LatinStandIn reader;
    reader.loaded = c.loaded;
    reader.read = [&](const TYR::ITYRRect& rect) {
      std::u16string part;
      std::string at;
      for (size_t i = 0; i < c.seen.size(); ++i) {
        const int x = 10 + (c.over[i] - '0') * 12 + 1;
        if (c.seen[i] != u' ' && x >= rect.Left() && x < rect.Right()) part += c.seen[i], at += c.over[i];
      }
      _TYRCandInf* r = Reading(part, 0, 700, true);
      int i = 0;
      for (_TYRCandInf* e = r; e != nullptr; e = e->GetNextCand(), ++i)
        e->Set(10 + (at[i] - '0') * 12 + 1 + i % 2 * 4, 104, 3, 16);
      return r;
    };
    _TYRCandInf* chain = Chain(c.line, 900);
    for (size_t i = 0; i < c.marks.size(); ++i) {
      _TYRCandInf* r = At(chain, static_cast<int>(i));
      if (c.marks[i] == 'L') r->Set(r->Left(), 104, 10, 16);
      if (c.marks[i] == 'C') r->Set(r->Left(), 104, 16, 16);
      if (c.marks[i] == 'K') r->Set(r->Left(), 100, 20, 20);
      if (c.marks[i] == 'C' || c.marks[i] == 'K') r->cand[0].value = 1400;
    }
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(Text(chain), c.want);
    if (c.lines >= 0) EXPECT_EQ(reader.lines, c.lines);
  }
}

TEST_F(EnglishRuns, TheJapaneseFormLoadsItsLatinEngineForALatinWordOnly) {
  // Japanese lines with what reads as letters (height in pixels; the line's
  // characters are 20 high): the engine is loaded for a word of three
  // letters of the line's height (and at least 0.9 mm high where the
  // page's resolution is known) that read as letters (the classifier's
  // distance, `value`), and once loaded it reads shorter runs too. The
  // letters and digits are `letterWidth` wide, the other characters `width`.
  struct Case {
    const char* what;
    std::u16string line;
    int letterHeight;
    bool loaded, read;
    int dpi = 0;
    uint16_t value = 900;
    int width = 10;
    int letterWidth = 10;
  } cases[] = {
      {"specks read as letters", u"漢字lil漢字", 5, false, false},
      {"two letters", u"漢字ll漢字", 20, false, false},
      {"a word", u"漢字abc漢字", 10, false, true},
      {"a word at 100 dpi", u"漢字abc漢字", 10, false, true, 100},
      {"specks below 0.9 mm at 300 dpi", u"漢字abc漢字", 9, false, false, 300},
      {"two letters once loaded", u"漢字ll漢字", 20, true, true},
      {"pieces of a worn kana read as letters", u"漢字ial漢字", 20, false, false, 0, 1150},
      // A number with something inside it that no number has loads it; a
      // bracket of a worn page read as a digit higher than the line, with
      // the kana after it taken for pieces of its number, does not.
      {"a number broken inside", u"漢字12皿3", 20, false, true, 0, 1100},
      {"a bracket read as a digit before kana", u"漢字3水の木", 32, false, false, 0, 1100},
      {"the same once loaded", u"漢字3水の木", 32, true, true, 0, 1100},
      // A worn kanji read as a digit takes the kanji and kana after it,
      // read poorly, for pieces of its number; as wide as the line's
      // characters they are none, where pieces of a digit's width are.
      {"a digit before kanji as wide as the line's", u"漢字5の報告字", 20, false, false, 0, 1100, 20},
      {"a digit before pieces of a digit's width", u"漢字5の報告字", 20, false, true, 0, 1100, 10},
      // A worn kanji read as one letter or digit of one stroke among kanji
      // is no word, nor is a capital and a digit alone (the classifier
      // reads them as printed); a word of capitals and one of small
      // letters are.
      {"a worn kanji read as 1 between kanji", u"漢字図1館字", 20, false, false, 0, 1100, 10},
      {"a worn kanji read as l at the line's end", u"漢字報告l", 20, false, false, 0, 1100, 10},
      {"the same between kanji", u"漢字書l類字", 20, false, false, 0, 1100, 10},
      {"a capital and a digit", u"漢字A4用紙", 20, false, false},
      {"a word of capitals", u"漢字PDF形式", 20, false, true},
      {"a word of small letters", u"漢字Windows", 20, false, true},
      // Worn kanji of a heavy face read as letters keep a kanji's box: as
      // high as the line's characters and nearly as wide. Such letters
      // among kanji load nothing, as a word or with a kanji read inside;
      // of a letter's width they are a word's.
      {"a word in kanji's boxes", u"漢字書類Lie字", 20, false, false, 0, 900, 20, 20},
      {"the same word of a letter's width", u"漢字書類Lie字", 20, false, true, 0, 900, 20},
      {"letters in kanji's boxes around a kanji", u"漢字書類tl堰H字", 20, false, false, 0, 1100, 20, 20},
      {"the same letters of a letter's width", u"漢字書類tl堰H字", 20, false, true, 0, 1100, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LatinStandIn reader;
    reader.loaded = c.loaded;
    reader.dpi = c.dpi;
    const int pitch = c.width + 2;
    reader.read = [&](const TYR::ITYRRect& rect) {
      const int first = (rect.Left() + 1 - 10) / pitch, last = (rect.Right() - 10) / pitch;
      return Reading(c.line.substr(first, last - first + 1), first, 700, true);
    };
    _TYRCandInf* chain = Chain(c.line, c.value, c.width);
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand())
      if (r->GetCode(0) < 0x80) r->Set(r->Left(), 100 + 20 - c.letterHeight, c.letterWidth, c.letterHeight);
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(reader.lines, c.read ? 1 : 0);
  }
}

TEST_F(EnglishRuns, TheJapaneseFormTakesALoneStrokeAmongKanaForNoToken) {
  // A line of a worn 200-dpi Gothic page as the classifier read it (code,
  // distance, box; all settled but 荒): 書類 read ま1, a kanji as wide as
  // high read as 1 between kana of its height, which with the comma before
  // them made a broken number and loaded the Latin engine. Read as a
  // letter or digit of one stroke among kana and kanji it loads nothing;
  // read as two digits, or beside a digit, it is a number's still, unless
  // the digits fill the kanji's boxes (as high as the line's kanji).
  struct Record {
    char16_t code;
    uint16_t value;
    int x, y, w, h;
  };
  const std::vector<Record> line = {
      {u'図', 802, 32, 36, 23, 24},  {u'書', 944, 62, 34, 21, 26},  {u'館', 1176, 89, 35, 24, 25},
      {u'で', 1028, 118, 38, 20, 22}, {u'借', 888, 142, 35, 25, 25}, {u'1', 1616, 172, 35, 3, 17},
      {u'荒', 1030, 176, 35, 31, 25}, {u'書', 870, 214, 34, 21, 26}, {u'籍', 972, 241, 35, 25, 25},
      {u'を', 930, 270, 35, 18, 25}, {u'返', 824, 292, 36, 25, 24}, {u'し', 856, 323, 35, 15, 25},
      {u'、', 1486, 342, 54, 6, 6},  {u'ま', 1092, 363, 34, 19, 26}, {u'1', 1208, 391, 35, 24, 24},
      {u'の', 1085, 419, 37, 20, 22}, {u'不', 890, 442, 37, 25, 20}, {u'備', 886, 471, 35, 24, 25},
      {u'を', 952, 500, 35, 18, 25}, {u'報', 864, 522, 35, 25, 25}, {u'告', 842, 551, 35, 25, 25},
      {u'書', 950, 582, 34, 21, 26}, {u'に', 890, 610, 35, 18, 25}, {u'ま', 964, 632, 35, 18, 25},
      {u'と', 904, 654, 35, 14, 25}, {u'め', 936, 672, 35, 20, 24}, {u'ん', 1230, 695, 35, 20, 25},
      {u'。', 1672, 719, 54, 6, 6},
  };
  struct Case {
    const char* what;
    std::u16string token;  // what 書類 was read as
    bool loaded;
    bool lowerToken = false;  // the token's records 21 high, as digits of the line stand
  } cases[] = {
      {"a stroke between kana", u"ま1", false},
      {"a small l", u"まl", false},
      {"two digits in the kanji's boxes", u"11", false},
      {"two digits", u"11", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string text;
    for (const Record& r : line) text += r.code;
    text.replace(13, 2, c.token);
    _TYRCandInf* chain = Chain(text);
    size_t i = 0;
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand(), ++i) {
      const Record& at = line[i];
      r->Set(at.x, at.y, at.w, at.h);
      if (c.lowerToken && (i == 13 || i == 14)) r->Set(at.x, at.y + at.h - 21, at.w, 21);
      r->cand[0].value = at.value;
      r->SetFix(at.code != u'荒');
    }
    LatinStandIn reader;
    reader.loaded = false;
    reader.dpi = 200;
    _TYRCandInf* made = chain;
    RecogEnglishRunsJapanese(&reader, chain);
    Own(made, chain);
    EXPECT_EQ(reader.loaded, c.loaded);
  }
}
}  // namespace
