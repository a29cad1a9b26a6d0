/*
 * Exercises the candidate records through ranking, copying, text, XML and freeing, along with the
 * width conversion their text goes through. Make builds a record from code and score pairs, and
 * ExpectCands compares all ten slots afterwards, so a shifted or leftover entry shows up. The
 * fixture's dictionary refuses only X, which lets a test tell a refused code from one that was
 * moved. Records made on the heap belong to the test, which deletes them singly or frees their
 * chain.
 */
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include "../../core/tests/thread_fixture.h"
#include "velko/cand/CandWidthForms.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRXml.h"

namespace {
// A dictionary core that targets every code but 'X'.
struct NoX : ITYRDicCore {
  NoX() : ITYRDicCore(1) {}
  // The tests depend only on the sign here: -1 refuses the code, and 7 is an arbitrary class
  // index.
  int GetIndexTgt(char16_t code) override { return code == u'X' ? -1 : 7; }
  bool IsTargetChar(char16_t code) override { return code != u'X'; }
};

struct Cand {
  char16_t code;
  uint16_t value;
};
using Cands = std::vector<Cand>;

// A record with the given candidates.
_TYRCandInf* Make(const Cands& cands) {
  // The caller owns the record. At most ten pairs fit, and inf keeps the half-width flag of an
  // empty record without the fixed bit that the constructor from a code sets.
  auto* r = new _TYRCandInf();
  for (size_t i = 0; i < cands.size(); ++i) r->cand[i].Set(cands[i].code, cands[i].value);
  return r;
}

void ExpectCands(const ITYRCandInfBase& r, const Cands& want) {
  for (int i = 0; i < 10; ++i) {
    const Cand c = i < static_cast<int>(want.size()) ? want[i] : Cand{0, 0};
    EXPECT_EQ(r.GetCode(i), c.code) << "candidate " << i;
    // The score of an empty slot is not compared: code 0 alone marks the slot as unused, so an
    // operation may leave an old score there.
    if (c.code != 0) {
      EXPECT_EQ(r.GetValue(i), c.value) << "candidate " << i;
    }
  }
}

class Candidates : public SetUpThread {
 protected:
  NoX dic;
};
}  // namespace

TEST_F(Candidates, ConstructionAndLookup) {
  _TYRCandInf a(u'\u3042');
  ExpectCands(a, {{u'\u3042', 100}});
  EXPECT_TRUE(a.IsFix());
  EXPECT_TRUE(a.IsHankaku());
  EXPECT_EQ(a.IsNominated(u'\u3042'), 0);
  // An absent code gives the complement of the number used: ~1 = -2 with one candidate, and ~0 =
  // -1 for the empty record below. The result is thus negative even when nothing is used, and
  // cannot be mistaken for position 0.
  EXPECT_EQ(a.IsNominated(u'b'), -2);
  EXPECT_TRUE(a.IsHorizontal());
  _TYRCandInf empty;
  EXPECT_EQ(empty.inf, 0x2000);
  EXPECT_EQ(empty.IsNominated(u'b'), -1);

  std::unique_ptr<_TYRCandInf> r(Make({{u'a', 1}, {u'b', 2}, {u'c', 3}}));
  // Candidate a is not in the string and b is, so b wins although c stands earlier in the text.
  EXPECT_EQ(r->GetFirstNominated(u"xcb"), u'b');  // candidate order decides
  EXPECT_EQ(r->GetFirstNominated(u"xyz"), 0);
}

TEST_F(Candidates, CopiesTakeTheFieldsButNotTheLinks) {
  std::unique_ptr<_TYRCandInf> src(Make({{u'a', 1}, {u'b', 2}}));
  src->Set2(1, 2, 11, 22);
  src->clr = 0x123456;
  src->sz = 40;
  std::strcpy(src->font, "Face");
  src->SetHorizontal(false);
  src->SetCenterOfRect(0x0105);
  src->SetState(3);
  src->work = 9;
  src->SetInWord(true);
  _TYRCandInf other(u'z');
  // Both links are set directly to a stack record, so a copy that took either of them over would
  // show a non-null pointer below.
  src->sub = &other;
  src->next = &other;
  // The reference and the pointer constructor must give the same result, so both copies pass
  // through the same checks. Set2 took two corners, hence the height of 22 - 2 = 20.
  for (const _TYRCandInf& copy : {_TYRCandInf(*src), _TYRCandInf(src.get())}) {
    ExpectCands(copy, {{u'a', 1}, {u'b', 2}});
    EXPECT_EQ(copy.Right(), 11);
    EXPECT_EQ(copy.Height(), 20);
    EXPECT_EQ(copy.clr, 0x123456);
    EXPECT_EQ(copy.sz, 40);
    EXPECT_STREQ(copy.font, "Face");
    EXPECT_FALSE(copy.IsHorizontal());
    EXPECT_EQ(copy.GetCenterOfRect(), 0);
    EXPECT_EQ(copy.GetState(), 0);
    EXPECT_EQ(copy.work, 0);
    EXPECT_FALSE(copy.IsInWord());
    EXPECT_EQ(copy.sub, nullptr);
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(copy.GetNext(), nullptr);
  }
  src->sub = nullptr;
  src->next = nullptr;
  // From a null pointer: the empty record, as a null rectangle gives zero.
  const _TYRCandInf none(static_cast<const _TYRCandInf*>(nullptr));
  EXPECT_EQ(none.GetCode(0), 0);
  EXPECT_EQ(none.inf, 0x2000);
  EXPECT_TRUE(none.IsHorizontal());
  EXPECT_EQ(none.Width(), 0);
  // With no source to take a memory manager from, the record still gets one.
  EXPECT_NE(none.GetMemory(), nullptr);
}

TEST_F(Candidates, SetLastGrowsTheValueByATenth) {
  _TYRCandInf r;
  const struct {
    char16_t code;
    int position;
    uint16_t value;
  } steps[] = {{u'a', 0, 800}, {u'b', 1, 880}, {u'c', 2, 968}, {u'a', 0, 800}};
  for (const auto& s : steps) {
    EXPECT_EQ(r.SetLast(s.code, &dic), s.position);
    EXPECT_EQ(r.GetValue(s.position), s.value);
  }
  EXPECT_EQ(r.SetLast(u'X', &dic), -1);
  ExpectCands(r, {{u'a', 800}, {u'b', 880}, {u'c', 968}});

  _TYRCandInf high;
  // 65000 * 11 / 10 is 71500, which does not fit 16 bits. Wrapping would give 5964 and rank the
  // new last candidate ahead of the first.
  high.cand[0].Set(u'a', 65000);
  EXPECT_EQ(high.SetLast(u'b', &dic), 1);
  EXPECT_EQ(high.GetValue(1), 0xFFFF);  // held, not wrapped to a small score
}

TEST_F(Candidates, SetCodeInsertsMovesAndRefuses) {
  std::unique_ptr<_TYRCandInf> r(Make({{u'a', 10}, {u'b', 20}, {u'd', 30}}));
  // The new code goes to slot 0 and the others move down with their scores. The result 3 is the
  // index of the last used slot after the insertion, not the place of c.
  EXPECT_EQ(r->SetCode(0, u'c', 500, &dic), 3);
  ExpectCands(*r, {{u'c', 500}, {u'a', 10}, {u'b', 20}, {u'd', 30}});
  // The result is the position b had before the move. Only the entries between its old and new
  // place shift, so d stays where it is.
  EXPECT_EQ(r->SetCode(1, u'b', 7, &dic), 2);  // present further down: moves up
  ExpectCands(*r, {{u'c', 500}, {u'b', 7}, {u'a', 10}, {u'd', 30}});
  EXPECT_EQ(r->SetCode(3, u'a', 1, &dic), 2);  // present above n: unchanged
  // Slot 8 lies beyond the four used ones, so the code goes to slot 4 to leave no gap. The score
  // passed in is ignored in favour of 30 * 11 / 10 = 33.
  EXPECT_EQ(r->SetCode(8, u'e', 1, &dic), 4);  // absent, after the last
  EXPECT_EQ(r->GetValue(4), 33);
  EXPECT_EQ(r->SetCode(0, u'X', 1, &dic), -1);
  ExpectCands(*r, {{u'c', 500}, {u'b', 7}, {u'a', 10}, {u'd', 30}, {u'e', 33}});

  // With ten candidates the last one is lost.
  std::unique_ptr<_TYRCandInf> full(Make({{u'0', 0}, {u'1', 1}, {u'2', 2}, {u'3', 3}, {u'4', 4},
                                          {u'5', 5}, {u'6', 6}, {u'7', 7}, {u'8', 8}, {u'9', 9}}));
  EXPECT_EQ(full->SetCode(0, u'z', 99, &dic), 9);
  EXPECT_EQ(full->GetCode(0), u'z');
  EXPECT_EQ(full->GetCode(9), u'8');
  // SetFirst passes on the score already in slot 0, so y takes over the 99 that z brought.
  EXPECT_EQ(full->SetFirst(u'y', &dic), 9);
  EXPECT_EQ(full->GetValue(0), 99);
}

TEST_F(Candidates, ChangeOperations) {
  std::unique_ptr<_TYRCandInf> r(Make({{u'a', 10}, {u'b', 20}, {u'd', 30}}));
  // Scores stay with their slots while the codes move down: n takes 10, a takes 20, b takes 30,
  // and d drops out because the number of candidates does not grow.
  r->ChangeCode(u'n', &dic);
  ExpectCands(*r, {{u'n', 10}, {u'a', 20}, {u'b', 30}});
  // b is already present at the end, so only the codes ahead of it move down and nothing is lost.
  r->ChangeCode(u'b', &dic);
  ExpectCands(*r, {{u'b', 10}, {u'n', 20}, {u'a', 30}});
  r->ChangeCode(u'X', &dic);
  // Unlike ChangeCode, this moves each score along with its code. The new pair brings its own 5,
  // and the last pair, a with 30, drops out. The X before it changed nothing.
  r->ChangeCand(u'q', 5, &dic);
  ExpectCands(*r, {{u'q', 5}, {u'b', 10}, {u'n', 20}});

  const struct {
    uint16_t first;
    uint16_t expected;
  } firsts[] = {{40, 0}, {50, 0}, {90, 40}};
  // The promoted code gets the old first score less 50, held at 0: 40 and 50 give 0, and 90 gives
  // 40. Its own score of 60 is discarded, while a keeps the score it had.
  for (const auto& f : firsts) {
    std::unique_ptr<_TYRCandInf> c(Make({{u'a', f.first}, {u'b', 60}}));
    c->Change1st(u'b');
    ExpectCands(*c, {{u'b', f.expected}, {u'a', f.first}});
  }
  std::unique_ptr<_TYRCandInf> same(Make({{u'a', 70}}));
  // A code that is already first keeps its score; the reduction by 50 is not applied.
  same->Change1st(u'a');
  ExpectCands(*same, {{u'a', 70}});

  std::unique_ptr<_TYRCandInf> nth(Make({{u'a', 10}, {u'b', 20}, {u'c', 400}}));
  // Position 5 is past the end, so c stays last in slot 2 and only its score changes.
  nth->SetNth(5, u'c', 300);
  ExpectCands(*nth, {{u'a', 10}, {u'b', 20}, {u'c', 300}});
  nth->SetNth(0, u'c', 5);
  ExpectCands(*nth, {{u'c', 5}, {u'a', 10}, {u'b', 20}});
}

TEST_F(Candidates, DeleteAndRank) {
  std::unique_ptr<_TYRCandInf> one(Make({{u'a', 10}}));
  // The sole candidate is not deleted, so the record cannot become empty this way.
  EXPECT_EQ(one->DeleteCand(u'a'), -1);
  ExpectCands(*one, {{u'a', 10}});

  std::unique_ptr<_TYRCandInf> r(Make({{u'a', 10}, {u'b', 20}, {u'c', 30}}));
  EXPECT_EQ(r->DeleteCand(u'z'), -1);
  // The result is the slot b occupied, and c closes the gap with its score.
  EXPECT_EQ(r->DeleteCand(u'b'), 1);
  ExpectCands(*r, {{u'a', 10}, {u'c', 30}});

  // Anything from 10 up is stored as 15, the mark for no ranked candidate, for which GetRankedChar
  // answers 0xFFFF.
  r->SetCenterCand(12);
  EXPECT_EQ(r->GetCenterCand(), 15);
  EXPECT_EQ(r->GetRankedChar(), 0xFFFF);
  r->SetRank(u'c', &dic);
  EXPECT_EQ(r->GetCenterCand(), 1);
  EXPECT_EQ(r->GetRankedChar(), u'c');
  r->SetRank(u'e', &dic);  // absent: written into the first empty entry
  EXPECT_EQ(r->GetCenterCand(), 2);
  EXPECT_EQ(r->GetCode(2), u'e');
  // f is absent, so it is appended in slot 3 with a score a tenth above slot 2 and becomes the
  // ranked one. The refused X afterwards leaves that choice alone.
  r->SetRankedChar(u'f', &dic);
  EXPECT_EQ(r->GetRankedChar(), u'f');
  EXPECT_EQ(r->GetValue(3), r->GetValue(2) * 11 / 10);
  r->SetRankedChar(u'X', &dic);
  EXPECT_EQ(r->GetRankedChar(), u'f');

  // 0x8301 sets bit 15 for rejected, bits 9 and 8 for the two resize flags, and 1 in the low byte
  // as the centre value.
  r->SetCenterOfRect(0x8301);
  EXPECT_TRUE(r->IsReject());
  EXPECT_TRUE(r->IsResizedO());
  EXPECT_TRUE(r->IsResizedT());
  EXPECT_EQ(r->GetCenter(), 1);
  r->OffCenterOfRect(0x8000);
  EXPECT_FALSE(r->IsReject());
}

TEST_F(Candidates, StringsInTheRecordsWidth) {
  // Five records: a, B (full width), ga (half width: two units), space, z.
  _TYRCandInf* head = new _TYRCandInf(u'a');
  const char16_t codes[] = {u'B', u'\u30AC', u' ', u'z'};
  for (char16_t c : codes) head->Append(new _TYRCandInf(c));
  // The constructor from a code makes half-width records, so only B is switched and the others
  // stay half-width.
  static_cast<_TYRCandInf*>(head->GetNext())->SetHankaku(false);

  char16_t buffer[16];
  EXPECT_EQ(std::u16string(head->ToStr(buffer, 3)), u"a\uFF22");
  EXPECT_EQ(std::u16string(head->ToStr(buffer, 4)), u"a\uFF22\uFF76");  // the voice mark is dropped
  EXPECT_EQ(std::u16string(head->ToStr(buffer, 16)), u"a\uFF22\uFF76\uFF9E z");
  // Without conversion the width flags play no part, and U+30AC takes one unit instead of two.
  EXPECT_EQ(std::u16string(head->ToStr(buffer, 16, false)), u"aB\u30AC z");
  char16_t* all = head->ToStr();
  EXPECT_EQ(std::u16string(all), u"a\uFF22\uFF76\uFF9E z");
  TYR2MemFree(all);

  EXPECT_EQ(head->GetNextChar(), head->GetNext());
  auto* ga = static_cast<_TYRCandInf*>(head->GetNext(2));
  // The space after this record is passed over, so the answer is z.
  EXPECT_EQ(ga->GetNextChar()->GetCode(0), u'z');
  EXPECT_EQ(ga->GetCodeHF(0), u'\u30AC');  // the half form takes two units
  char16_t hf[2];
  // The return value is the same single code as above, but this overload also delivers both units
  // of the half-width form in the buffer.
  EXPECT_EQ(ga->GetCodeHF(hf, 0), u'\u30AC');
  EXPECT_EQ(hf[0], u'\uFF76');
  EXPECT_EQ(hf[1], u'\uFF9E');
  TYR2FreeCandInf(head);
}

// The conversions are static and need no record, so no thread fixture is used. The table pairs
// letters, the space, plain and voiced kana and half-width input with both forms; hiragana and
// kanji have no other width and must come back unchanged.
TEST(CandWidthForms, HalfAndFullForms) {
  const struct {
    char16_t code;
    std::u16string half;
    char16_t full;
  } cases[] = {
      {u'A', u"A", u'\uFF21'},          {u'\uFF21', u"A", u'\uFF21'},    {u' ', u" ", u'\u3000'},
      {u'\u3000', u" ", u'\u3000'},     {u'\u30A2', u"\uFF71", u'\u30A2'}, {u'\u30AC', u"\uFF76\uFF9E", u'\u30AC'},
      {u'\u30C5', u"\uFF82\uFF9E", u'\u30C5'}, {u'\u30D1', u"\uFF8A\uFF9F", u'\u30D1'}, {u'\u30D3', u"\uFF8B\uFF9E", u'\u30D3'},
      {u'\u30F4', u"\uFF73\uFF9E", u'\u30F4'}, {u'\u30C3', u"\uFF6F", u'\u30C3'}, {u'\u30FC', u"\uFF70", u'\u30FC'},
      {u'\uFF76', u"\uFF76", u'\u30AB'}, {u'\u3042', u"\u3042", u'\u3042'}, {u'\u4E00', u"\u4E00", u'\u4E00'},
  };
  for (const auto& c : cases) {
    char16_t out[2];
    const int n = CandWidthForms::ToHalf(c.code, out);
    // The output has no terminator, so the returned count must set the string's length.
    EXPECT_EQ(std::u16string(out, n), c.half) << std::hex << static_cast<int>(c.code);
    EXPECT_EQ(CandWidthForms::ToFull(c.code), c.full) << std::hex << static_cast<int>(c.code);
  }
}

TEST_F(Candidates, ChainLinksMirrorIntoNextAndResetDetaches) {
  _TYRCandInf* a = new _TYRCandInf(u'a');
  _TYRCandInf* b = new _TYRCandInf(u'b');
  _TYRCandInf* c = new _TYRCandInf(u'c');
  a->PutNext(b);
  b->PutNext(c);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  delete b;  // the neighbours are joined, and next follows
  EXPECT_EQ(a->next, c);

  _TYRCandInf* d = new _TYRCandInf(u'd');
  c->PutNext(d);
  _TYRCandInf model(u'm');
  model.SetHorizontal(false);
  model.clr = 5;
  c->clr = 9;
  // ResetTo takes over codes and direction but clears the attributes, so the colour is neither the
  // old 9 nor the model's 5.
  c->ResetTo(model);  // leaves the chain without joining a and d
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(d->GetPrev(), nullptr);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(c->GetCode(0), u'm');
  EXPECT_FALSE(c->IsHorizontal());
  EXPECT_EQ(c->clr, 0);
  c->ResetClean();
  EXPECT_EQ(c->GetCode(0), 0);
  // ResetClean leaves the flag word at 0, whereas a newly constructed empty record has the
  // half-width bit set.
  EXPECT_EQ(c->inf, 0);
  EXPECT_TRUE(c->IsHorizontal());

  _TYRCandInf copy(*a);
  EXPECT_EQ(copy.GetNext(), nullptr);
  EXPECT_EQ(copy.GetCode(0), u'a');
  // Copy, unlike ResetTo, also brings the attributes, hence the colour 5.
  copy.Copy(model);
  EXPECT_EQ(copy.clr, 5);
  EXPECT_FALSE(copy.IsHorizontal());
  // The reset has cut the chain, so none of the three is linked to another and each needs its own
  // delete.
  for (_TYRCandInf* r : {a, c, d}) delete r;
}

TEST_F(Candidates, DestroyFreesChainsAndSubLists) {
  _TYRCandInf* head = new _TYRCandInf(u'a');
  head->Append(new _TYRCandInf(u'b'));
  // A sub-list is chained through sub, not next: s hangs from the head and t from s.
  head->sub = new _TYRCandInf(u's');
  head->sub->sub = new _TYRCandInf(u't');
  // A record reached only through the next pointer is freed too.
  auto* tail = static_cast<_TYRCandInf*>(head->GetTail());
  tail->sub = new _TYRCandInf(u'u');
  TYR2FreeCandInf(head);  // the leak checker sees anything left behind
  // A bare nullptr would fit both overloads, so the cast picks the one for engine records.
  TYR2FreeCandInf(static_cast<TYR::tagITYRCandInf*>(nullptr));
  SUCCEED();
}

TEST(FlatCandidates, ChainsAreFreedAlongNext) {
  TYR2FreeCandInf(static_cast<_TYR_CandInfW*>(nullptr));
  TYR2FreeCandInfA(nullptr);
  // Three 172-byte records (grown by their pointers) chained through next.
  void* records[3];
  // The zeroed memory gives the third record a null next, which ends the walk. 200 bytes leave
  // room for a pointer at the offset used below.
  for (void*& r : records) r = std::calloc(1, 200);
  for (int i = 0; i < 2; ++i)
    std::memcpy(static_cast<char*>(records[i]) + velko::kFlatCandNextOffset, &records[i + 1], sizeof(void*));
  TYR2FreeCandInfA(static_cast<_TYR_CandInf*>(records[0]));
  SUCCEED();
}

namespace {
std::string Print(const TYRXmlDocument& doc) {
  std::string text;
  // Printing without indentation adds no white space between the elements.
  rapidxml::print(std::back_inserter(text), doc, rapidxml::print_no_indenting);
  return text;
}
}  // namespace

TEST_F(Candidates, XmlHasTenCandsAndReadsBackEveryField) {
  std::unique_ptr<_TYRCandInf> r(Make({{u'\u3042', 12}, {u'<', 340}, {u'B', 5600}}));
  // Set takes a position and a size, so the box ends at 3 + 5 = 8 and 4 + 6 = 10, the corners
  // compared after reading back.
  r->Set(3, 4, 5, 6);
  // 0xA001 holds the fixed and half-width bits plus bit 0, which has no name here and must survive
  // the round trip.
  r->inf = 0xA001;
  r->eff = 0x0105;
  r->clr = 0x123456;
  r->sz = 42;
  std::strcpy(r->font, "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E");  // ＭＳ ゴシック
  r->SetCenterOfRect(0x5a0f);

  TYRXmlDocument doc;
  auto* node = static_cast<TYRXmlNode*>(r->ToXml(&doc, nullptr));
  EXPECT_STREQ(node->name(), "TYRChar");
  int cands = 0;
  for (TYRXmlNode* c = node->first_node("Cand"); c != nullptr; c = c->next_sibling("Cand"), ++cands) {
    if (cands >= 3) {
      EXPECT_STREQ(c->first_attribute("cd")->value(), "0000");
      EXPECT_EQ(c->value_size(), 0u);
    }
  }
  EXPECT_EQ(cands, 10);
  EXPECT_STREQ(node->first_node("Cand")->first_attribute("cd")->value(), "3042");
  EXPECT_STREQ(node->first_attribute("inf")->value(), "a001");
  EXPECT_STREQ(node->first_attribute("cnt")->value(), "5a0f");

  std::string text = Print(doc);
  EXPECT_NE(text.find("\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4"), std::string::npos) << text;  // ＭＳ ゴ
  TYRXmlDocument in;
  // rapidxml parses in place and its nodes point into text, so the string must outlive the
  // document's use.
  in.parse<0>(text.data());
  _TYRCandInf back;
  back.FromXml(in.first_node());
  EXPECT_TRUE(back == TYR::ITYRRect(3, 4, 8, 10));
  ExpectCands(back, {{u'\u3042', 12}, {u'<', 340}, {u'B', 5600}});
  EXPECT_EQ(back.inf, 0xA001);
  EXPECT_EQ(back.eff, 0x0105);
  EXPECT_EQ(back.clr, 0x123456);
  EXPECT_EQ(back.sz, 42);
  EXPECT_STREQ(back.font, r->font);
  EXPECT_EQ(back.GetCenterOfRect(), 0x5a0f);
}

TEST_F(Candidates, XmlIgnoresACandidateNumberOutsideTheArrayAndRefusesNone) {
  // The second Cand shows that an out-of-range number skips only its own element: slot 1 is still
  // filled and slot 0 stays empty.
  for (const char* no : {"10", "-1", "99999"}) {
    std::string text = std::string("<TYRChar><Cand No=\"") + no + "\" cd=\"0041\" sv=\"1\"/>" +
                       "<Cand No=\"1\" cd=\"0042\" sv=\"2\"/></TYRChar>";
    TYRXmlDocument in;
    in.parse<0>(text.data());
    _TYRCandInf r;
    r.FromXml(in.first_node());
    EXPECT_EQ(r.GetCode(0), 0) << no;
    EXPECT_EQ(r.GetCode(1), u'B') << no;
  }
  // A writable array, because the parser puts terminators into its input.
  char text[] = "<TYRChar><Cand cd=\"0041\"/></TYRChar>";
  TYRXmlDocument in;
  in.parse<0>(text);
  _TYRCandInf r;
  EXPECT_THROW(r.FromXml(in.first_node()), TYRException);
}
