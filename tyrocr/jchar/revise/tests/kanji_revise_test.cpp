// The two kanji corrections that look at the page again, against a
// stand-in classifier: squarish kanji read again with full search, and
// kanji that take the code of a same-sized kanji the word post-processor
// corrected.
#include <functional>
#include <map>
#include <stdexcept>

#include "jchar/revise/KanjiRevise.h"
#include "revise_fixture.h"
#include "velko/core/TYRException.h"

using revise::Code;

namespace {

struct KanjiStandIn : IKanjiReader {
  std::map<char16_t, uint32_t> classes;
  // The reading of a box, by its left edge.
  std::function<void(ITYRCandInfBase&)> read;
  // Mesh and peripheral feature bytes (all alike) of a box, by its left edge.
  std::map<int, unsigned char> mesh, peri;
  bool fullSearch = false;
  bool fullSearchWhileReading = false;
  int reads = 0, periCalls = 0;

  bool HasMainDictionary() override { return true; }
  uint32_t GetCharClass(char16_t code) override { return classes.count(code) ? classes[code] : 0; }
  bool SetFullSearch(bool on) override {
    const bool was = fullSearch;
    fullSearch = on;
    return was;
  }
  void Recog(ITYRCandInfBase& scratch, int) override {
    ++reads;
    fullSearchWhileReading = fullSearch;
    if (read) read(scratch);
  }
  void MeshFeature(const TYR::ITYRRect& rect, unsigned char out[49]) override {
    std::fill(out, out + 49, mesh[rect.Left()]);
  }
  void PeriFeature(const TYR::ITYRRect& rect, unsigned char out[64]) override {
    ++periCalls;
    std::fill(out, out + 64, peri[rect.Left()]);
  }
};

void Cands(ITYRCandInfBase& r, std::initializer_list<std::pair<char16_t, uint16_t>> cands) {
  int i = 0;
  for (auto [code, value] : cands) r.cand[i++].Set(code, value);
}

class KanjiRevise : public ReviseTest {
 protected:
  KanjiStandIn reader;
  RefusingDic dic;
};

// 末 is a first-group kanji, 朱 and 杢 second-group ones in the stand-in.
TEST_F(KanjiRevise, SquareKanjiKeepsAFirstGroupReadingTiedWithASecondGroupOne) {
  reader.classes = {{u'末', kClassKanji1}, {u'未', kClassKanji1}, {u'朱', kClassKanji2}, {u'杢', kClassKanji2}};
  struct Case {
    const char* what;
    std::function<void(ITYRCandInfBase&)> read;
    char16_t expected;
  };
  const Case cases[] = {
      {"tied at rank 2", [](ITYRCandInfBase& s) { Cands(s, {{u'朱', 700}, {u'末', 705}}); }, u'末'},
      {"tied through rank 3", [](ITYRCandInfBase& s) { Cands(s, {{u'朱', 700}, {u'杢', 705}, {u'末', 705}}); }, u'末'},
      {"rank 3 not tied with rank 2", [](ITYRCandInfBase& s) { Cands(s, {{u'朱', 700}, {u'杢', 705}, {u'末', 706}}); },
       u'朱'},
      {"tie more than 10 behind", [](ITYRCandInfBase& s) { Cands(s, {{u'朱', 700}, {u'末', 711}}); }, u'朱'},
      {"new first-group reading", [](ITYRCandInfBase& s) { Cands(s, {{u'未', 700}, {u'末', 700}}); }, u'未'},
      {"the reading fails", [](ITYRCandInfBase&) { throw TYRException(3, u"", __FILE__, __LINE__); }, u'末'},
  };
  for (const Case& c : cases) {
    reader.read = c.read;
    _TYRCandInf* chain = Chain(u"末", 800, 20, 20);
    RecogSquareKanji(reader, chain);
    EXPECT_EQ(Code(chain), c.expected) << c.what;
    EXPECT_TRUE(reader.fullSearchWhileReading) << c.what;
    EXPECT_FALSE(reader.fullSearch) << c.what;
  }
}

TEST_F(KanjiRevise, OnlyUnfixedSquarishKanjiAreReadAgain) {
  reader.read = [](ITYRCandInfBase& s) { Cands(s, {{u'未', 600}}); };
  // Heights 14 and 24 of 20 are the limits (70 and 120 %), 13 and 25 outside.
  struct Case {
    char16_t code;
    int w, h;
    bool fixed;
    bool read;
  } cases[] = {{u'末', 20, 14, false, true},  {u'末', 20, 24, false, true}, {u'末', 20, 13, false, false},
               {u'末', 20, 25, false, false}, {u'末', 20, 20, true, false}, {u'ス', 20, 20, false, false},
               {u'末', 4, 4, false, false}};
  for (const Case& c : cases) {
    reader.reads = 0;
    _TYRCandInf* chain = Chain(std::u16string(1, c.code), 800, c.w, c.h);
    chain->SetFix(c.fixed);
    RecogSquareKanji(reader, chain);
    EXPECT_EQ(reader.reads, c.read ? 1 : 0) << c.w << "x" << c.h;
    EXPECT_EQ(Code(chain), c.read ? u'未' : c.code) << c.w << "x" << c.h;
  }
}

TEST_F(KanjiRevise, OtherFaultEndsTheWalkWithFullSearchOff) {
  reader.fullSearch = true;
  reader.read = [](ITYRCandInfBase&) { throw std::runtime_error("fault"); };
  _TYRCandInf* chain = Chain(u"末末", 800, 20, 20);
  RecogSquareKanji(reader, chain);
  EXPECT_EQ(reader.reads, 1);
  EXPECT_FALSE(reader.fullSearch);
  EXPECT_EQ(Text(chain), u"末末");
}

// A kanji left unread for want of memory fails the reading (it is no
// reading that found nothing better), full search off.
TEST_F(KanjiRevise, AFailedAllocationFailsTheReading) {
  reader.read = [](ITYRCandInfBase&) { throw TYRException(1, u"", __FILE__, __LINE__); };
  _TYRCandInf* chain = Chain(u"末末", 800, 20, 20);
  try {
    RecogSquareKanji(reader, chain);
    ADD_FAILURE() << "no failure";
  } catch (const TYR::ITYRException& e) {
    EXPECT_EQ(e.No(), 1);
  }
  EXPECT_EQ(reader.reads, 1);
  EXPECT_FALSE(reader.fullSearch);
}

// Records 12 pixels apart from x = 10: the marked 未 is the last one.
TEST_F(KanjiRevise, LookAlikeTakesTheMarkedKanjisCode) {
  ReviseEnv env;
  env.dic = &dic;
  struct Case {
    const char* what;
    unsigned char ownMesh, ownPeri;
    int markedWidth;
    bool changed;
  } cases[] = {
      {"near features", 10, 10, 20, true},
      {"mesh apart by 1568", 42, 10, 20, false},         // 49 x 32
      {"mesh apart by 1519", 41, 10, 20, true},          // 49 x 31
      {"peripheral apart by 1152", 10, 28, 20, false},  // 64 x 18
      {"peripheral apart by 1088", 10, 27, 20, true},   // 64 x 17
      {"5 % wider", 10, 10, 21, true},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(u"末と未", 800, 20, 20);
    _TYRCandInf* marked = At(chain, 2);
    marked->inf |= 1;
    marked->Set(marked->Left(), marked->Top(), c.markedWidth, 20);
    reader.mesh = {{10, c.ownMesh}, {marked->Left(), 10}};
    reader.peri = {{10, c.ownPeri}, {marked->Left(), 10}};
    ReviseKanjiByLookAlike(env, reader, chain);
    EXPECT_EQ(Code(chain) == u'未', c.changed) << c.what;
  }
  // A size apart by more than 5 % is never compared.
  _TYRCandInf* chain = Chain(u"末未", 800, 20, 20);
  At(chain, 1)->inf |= 1;
  At(chain, 1)->SetFix(true);
  At(chain, 1)->Set(At(chain, 1)->Left(), 100, 22, 20);
  reader.mesh.clear();
  reader.peri.clear();
  reader.periCalls = 0;
  ReviseKanjiByLookAlike(env, reader, chain);
  EXPECT_EQ(Text(chain), u"末未");
  EXPECT_EQ(reader.periCalls, 0);
}

TEST_F(KanjiRevise, LookAlikeCodesThatNeedTheCandidates) {
  ReviseEnv env;
  env.dic = &dic;
  // 一 is never taken; 人 (like 入 普 級) only from the record's candidates
  // below 105 % of its first value; a fixed record and 人 after a numeral
  // are left alone.
  struct Case {
    const char16_t* text;  // the record, then the marked kanji
    uint16_t candValue;    // the marked code's value among the record's candidates (0: absent)
    bool fixed;
    std::u16string expected;
  } cases[] = {
      {u"大一", 0, false, u"大一"},    {u"大人", 0, false, u"大人"},  {u"大人", 840, false, u"大人"},
      {u"大人", 839, false, u"人人"},  {u"大未", 0, true, u"大未"},   {u"三人入", 0, false, u"三人入"},
      {u"3人大", 0, false, u"3人大"},  {u"大人入", 0, false, u"大人入"},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text, 800, 20, 20);
    _TYRCandInf* last = revise::Tail(chain);
    last->inf |= 1;
    _TYRCandInf* r = static_cast<_TYRCandInf*>(revise::Prev(last));
    r->SetFix(c.fixed);
    if (c.candValue != 0) r->cand[1].Set(Code(last), c.candValue);
    reader.mesh.clear();
    reader.peri.clear();
    ReviseKanjiByLookAlike(env, reader, chain);
    EXPECT_EQ(Text(chain), c.expected) << static_cast<int>(Code(r));
  }
}

}  // namespace
