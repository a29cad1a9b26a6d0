// Flat candidate and region records: conversions both ways, blank records,
// freeing across threads, the flat region list.
#include <cstring>

#include "engine/TYRCandLine.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatRecords.h"
#include "engine/tests/engine_fixture.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"

using namespace enginetest;

namespace {
// Fixture for the record conversions. Its helpers hand out raw engine records and nothing here
// keeps track of them, so each test frees what it builds or converts, with the function that
// matches the kind of record.
class FlatRecords : public EngineTest {
 protected:
  // An engine record with the given codes (values 10, 20, ...).
  _TYRCandInf* Record(std::u16string_view codes, int x = 1, int y = 2) {
    // The cast is needed because the fields set here and in the tests are reached through
    // _TYRCandInf, not through the type the factory returns. The loop has no bounds check, so
    // codes must fit the candidate array; the longest string used here has ten.
    auto* r = dynamic_cast<_TYRCandInf*>(engine->GetCandFactory()->Create());
    r->Set(x, y, 30, 40);
    for (size_t i = 0; i < codes.size(); ++i) r->cand[i].Set(codes[i], static_cast<uint16_t>(10 * (i + 1)));
    return r;
  }
  // Links one record per string in the order given and returns the head, or null for an empty
  // list. Each record starts at the right edge of the one before it, the first at x = 0.
  _TYRCandInf* Chain(std::initializer_list<std::u16string_view> records) {
    _TYRCandInf* head = nullptr;
    _TYRCandInf* tail = nullptr;
    for (std::u16string_view codes : records) {
      _TYRCandInf* r = Record(codes, tail == nullptr ? 0 : tail->Right());
      if (head == nullptr) head = r;
      else tail->PutNext(r);
      tail = r;
    }
    return head;
  }
  static int Count(const _TYR_CandInfW* f) {
    int n = 0;
    for (; f != nullptr; f = f->next) ++n;
    return n;
  }
};
}  // namespace

// Sends one record out and back twice. Outwards only value B (attr2[1]) of the three values
// survives; inwards A goes to attr2[0], B to attr2[1] and C to attr1. Every source field gets its
// own value, so a mixed-up mapping shows.
TEST_F(FlatRecords, RecordFieldsTravelBothWaysAsTheRecordsKeepThem) {
  _TYRCandInf* r = Record(u"\u3042\u3044\u3046");
  r->inf = 0x5A00;
  r->SetCenterOfRect(0x7123);
  r->clr = 0x00FF0000;
  r->sz = 4375;
  r->eff = 0x10F;
  r->attr1 = 11;               // value C
  r->attr2[0] = 22;            // value A
  r->attr2[1] = 33;            // value B
  std::strcpy(r->font, "Face");
  r->lineRect = _TYR_RECT{5, 6, 70, 80};

  _TYR_CandInfW* f = CreateCandInf(r);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->x, 1);
  EXPECT_EQ(f->y, 2);
  EXPECT_EQ(f->width, 30);
  EXPECT_EQ(f->height, 40);
  EXPECT_EQ(f->cand[0].code, 0x3042);
  EXPECT_EQ(f->cand[2].value, 30);
  // The OR is 0 only when code, value and spare are all 0, so the slots after the three given
  // codes must be blank.
  for (int i = 3; i < 10; ++i) EXPECT_EQ(f->cand[i].code | f->cand[i].value | f->cand[i].spare, 0) << i;
  EXPECT_EQ(f->flags, 0x5A00);
  EXPECT_EQ(f->count, 0x7123);
  EXPECT_EQ(f->color, 0x00FF0000u);
  EXPECT_EQ(f->fontSize, 4375);
  EXPECT_EQ(f->effects, 0x10Fu);
  EXPECT_EQ(f->valueB, 33u);
  EXPECT_EQ(f->valueA | f->valueC | f->reserved80, 0u);  // not carried outwards
  EXPECT_EQ(f->faceName[0], 0);
  EXPECT_EQ(f->x2 + f->y2 + f->width2 + f->height2, 5 + 6 + 70 + 80);
  // The pointer is held as the base type, hence the cast. It gives no ownership: f and r are freed
  // by separate calls below.
  EXPECT_EQ(f->engineRecord, static_cast<TYR::tagITYRCandInf*>(r));
  EXPECT_EQ(f->next, nullptr);

  // Back into an engine record: the same fields, nothing of A, C or the face.
  TYR::tagITYRCandInf* back = CreateCandInf(handle, f);
  auto* b = dynamic_cast<_TYRCandInf*>(back);
  ASSERT_NE(b, nullptr);
  // The rectangle is given by its edges: 1 + 30 = 31 and 2 + 40 = 42.
  EXPECT_TRUE(*b == TYR::ITYRRect(1, 2, 31, 42));
  EXPECT_EQ(b->GetCode(1), 0x3044);
  EXPECT_EQ(b->inf, 0x5A00);
  EXPECT_EQ(b->GetCenterOfRect(), 0x7123);
  EXPECT_EQ(b->clr, 0x00FF0000);
  EXPECT_EQ(b->sz, 4375);
  EXPECT_EQ(b->eff, 0x10F);
  EXPECT_EQ(b->attr2[1], 33);
  // These are 0 because the outward copy left A, C and the face blank, not because the inward copy
  // drops them; the next step fills them in and sees them arrive.
  EXPECT_EQ(b->attr2[0] | b->attr1 | b->font[0], 0);
  EXPECT_EQ(b->lineRect.width, 70);

  // Values A and C and the face travel inwards.
  f->valueA = 44;
  f->valueC = 55;
  std::strcpy(f->faceName, "\x82\x6C\x82\x72");  // ＭＳ
  TYR::tagITYRCandInf* in = CreateCandInf(handle, f);
  EXPECT_EQ(in->attr2[0], 44);
  EXPECT_EQ(in->attr1, 55);
  EXPECT_STREQ(in->font, "\x82\x6C\x82\x72");

  TYR2FreeCandInf(in);
  TYR2FreeCandInf(back);
  TYRFreeCand(handle, f);
  TYR2FreeCandInf(r);
}

TEST_F(FlatRecords, TenCandidatesFillTheRecordAndCodesAfterAZeroAreFoldedBack) {
  _TYRCandInf* r = Record(u"0123456789");
  _TYR_CandInfW* f = CreateCandInf(r);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f->cand[i].code, u'0' + i);

  // Codes after a 0 code still travel inwards, each in its dictionary form.
  f->cand[0].code = 0xFF21;  // full-width A
  f->cand[1].code = 0;
  f->cand[2].code = 0x3000;  // ideographic space
  f->cand[3].code = 0xFF71;  // half-width katakana a
  f->cand[4].code = 0x30FB;  // katakana middle dot
  f->cand[5].code = 0xFFFF;
  TYR::tagITYRCandInf* back = CreateCandInf(handle, f);
  // Slots 0 to 5 are the codes set above after folding: the 0 stays 0 without ending the copy, and
  // 0xFFFF becomes 0. Slots 6 to 9 are still the digits from the source record.
  const char16_t expected[10] = {u'A', 0, u' ', 0x30A2, 0x00B7, 0, u'6', u'7', u'8', u'9'};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(back->GetCode(i), expected[i]) << i;
  // Folding touches codes only: slot 2 keeps its value 10 * (2 + 1) = 30 although its code was
  // replaced.
  EXPECT_EQ(back->GetValue(2), 30);
  TYR2FreeCandInf(back);
  TYRFreeCand(handle, f);
  TYR2FreeCandInf(r);
}

// The flag set to true means the codes are taken as they are, without Shift-JIS conversion, in
// both directions.
TEST_F(FlatRecords, ShiftJisTwinConvertsCodesUnlessAskedToKeepThem) {
  _TYRCandInf* r = Record(u"\uFF21a\u3042");
  _TYR_CandInf* sjis = CreateCandInfA(r, false);
  EXPECT_EQ(sjis->cand[0].code, 0x8260);
  EXPECT_EQ(sjis->cand[1].code, u'a');
  EXPECT_EQ(sjis->cand[2].code, 0x82A0);
  EXPECT_EQ(sjis->cand[3].code, 0);
  _TYR_CandInf* kept = CreateCandInfA(r, true);
  EXPECT_EQ(kept->cand[0].code, 0xFF21);

  // And back: read as Shift-JIS, folded to the dictionary form.
  TYR::tagITYRCandInf* back = CreateCandInfA(handle, sjis, false);
  EXPECT_EQ(back->GetCode(0), u'A');
  EXPECT_EQ(back->GetCode(2), 0x3042);
  TYR::tagITYRCandInf* same = CreateCandInfA(handle, kept, true);
  // Keeping the codes skips only the Shift-JIS step; the dictionary folding still turns 0xFF21
  // into A.
  EXPECT_EQ(same->GetCode(0), u'A');
  TYR2FreeCandInf(back);
  TYR2FreeCandInf(same);
  TYR2FreeCandInfA(sjis);
  TYR2FreeCandInfA(kept);
  TYR2FreeCandInf(r);
}

TEST_F(FlatRecords, ListFormsFollowTheEngineListAndToCandInfLeavesNoPointerToDeletedRecords) {
  // The cast picks the overload: the same names also accept a TYRCandLine, so a bare nullptr would
  // not say which is meant.
  EXPECT_EQ(CreateCandInfList(static_cast<const TYR::tagITYRCandInf*>(nullptr)), nullptr);
  EXPECT_EQ(ToCandInf(static_cast<const TYR::tagITYRCandInf*>(nullptr)), nullptr);
  _TYRCandInf* chain = Chain({u"A", u"B", u"C"});
  _TYR_CandInfW* copy = CreateCandInfList(chain);
  ASSERT_EQ(Count(copy), 3);
  EXPECT_EQ(copy->next->next->cand[0].code, u'C');
  EXPECT_EQ(copy->next->engineRecord, static_cast<TYR::tagITYRCandInf*>(chain->GetNextCand()));

  // Has to be made before ToCandInf below, which deletes the chain it reads from.
  _TYR_CandInf* sjis = CreateCandInfListA(chain, false);
  EXPECT_EQ(Count(sjis), 3);

  _TYR_CandInfW* taken = ToCandInf(chain);  // deletes the chain (the leak check tells)
  ASSERT_EQ(Count(taken), 3);
  // The source records are gone by now, so a pointer left in any flat record would dangle.
  for (_TYR_CandInfW* f = taken; f != nullptr; f = f->next) EXPECT_EQ(f->engineRecord, nullptr);

  // Back into one engine list, in the flat list's order.
  TYR::tagITYRCandInf* list = CreateCandInfList(handle, taken);
  auto* first = dynamic_cast<_TYRCandInf*>(list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetNextCand()->GetNextCand()->GetCode(0), u'C');
  EXPECT_EQ(first->GetNextCand()->GetNextCand()->GetNextCand(), nullptr);
  TYR::tagITYRCandInf* listA = CreateCandInfListA(handle, sjis, false);
  EXPECT_EQ(dynamic_cast<_TYRCandInf*>(listA)->GetNextCand()->GetCode(0), u'B');

  TYR2FreeCandInf(list);
  TYR2FreeCandInf(listA);
  TYRFreeCand(handle, copy);
  TYRFreeCand(handle, taken);
  TYR2FreeCandInfA(sjis);
}

// Two linked lines hold A, B and C. Copying leaves the lines as they were, while ToCandInf takes
// their records away and leaves the line objects for the test to delete.
TEST_F(FlatRecords, LineFormsJoinEveryLineAndToCandInfEmptiesTheLines) {
  auto* first = new TYRCandLine(Chain({u"A", u"B"}), 0, TYR_DIR_HORIZONTAL);
  auto* second = new TYRCandLine(Chain({u"C"}), 0, TYR_DIR_HORIZONTAL);
  first->PutNext(second);
  _TYR_CandInfW* all = CreateCandInfList(second);  // steps back to the first line
  ASSERT_EQ(Count(all), 3);
  EXPECT_EQ(all->cand[0].code, u'A');
  EXPECT_EQ(all->next->next->cand[0].code, u'C');
  // The copy did not take the records, so the first line still has its two.
  EXPECT_EQ(first->GetLength(), 2);

  _TYR_CandInfW* taken = ToCandInf(first);
  EXPECT_EQ(Count(taken), 3);
  EXPECT_EQ(first->GetLength(), 0);
  EXPECT_EQ(first->GetChars(), nullptr);
  EXPECT_EQ(second->GetChars(), nullptr);
  EXPECT_EQ(first->GetNext(), second);  // the lines remain
  delete second;
  delete first;
  TYRFreeCand(handle, all);
  TYRFreeCand(handle, taken);
}

TEST_F(FlatRecords, BlankRecordsAreClearedAndLinked) {
  EXPECT_EQ(TYRCreateCandInf(nullptr), nullptr);
  EXPECT_EQ(TYRCreateCandInfN(nullptr, 3), nullptr);
  EXPECT_EQ(TYRCreateCandInfN(handle, 0), nullptr);
  EXPECT_EQ(TYRCreateCandInfN(handle, -2), nullptr);
  _TYR_CandInfW* one = TYRCreateCandInf(handle);
  ASSERT_NE(one, nullptr);
  _TYR_CandInfW* three = TYRCreateCandInfN(handle, 3);
  ASSERT_EQ(Count(three), 3);
  static const _TYR_CandInfW zero{};
  for (_TYR_CandInfW* f = three; f != nullptr; f = f->next) {
    // The link is cleared in a copy, so that the list stays whole for the walk and the compare can
    // cover the entire record.
    _TYR_CandInfW copy = *f;
    copy.next = nullptr;
    EXPECT_EQ(std::memcmp(&copy, &zero, sizeof zero), 0);
  }
  EXPECT_EQ(three->next->next->next, nullptr);
  // The record is still alive after this call, which is why the next line may free it with the
  // real handle.
  TYRFreeCand(nullptr, one);  // a null handle frees nothing
  TYRFreeCand(handle, one);
  TYRFreeCand(handle, nullptr);

  // Records made on one thread are freed on another.
  OnNewThread([&] { TYRFreeCand(handle, three); });
}

// Builds top1 followed by top2, with c1 and c2 under top1, and expects the same shape in the flat
// list. Kinds and x positions differ for each region, so a record in the wrong place is noticed.
TEST_F(FlatRecords, RegionListKeepsTheLayoutOfTwoRegionsWithTwoChildren) {
  EXPECT_EQ(TYRMakeFlatRegions(handle, nullptr), nullptr);
  auto region = [&](int x, int kind) {
    auto* r = new (mem) TYRRegnImp(mem);
    r->Set(x, 20, 50, 60);
    r->kind = static_cast<int16_t>(kind);
    return r;
  };
  TYRRegnImp* top1 = region(10, 0);
  TYRRegnImp* top2 = region(200, 3);
  TYRRegnImp* c1 = region(11, 1);
  TYRRegnImp* c2 = region(12, 2);
  top1->next = top2;
  top1->child = c1;
  c1->next = c2;
  // The links are plain fields set by hand, so each child needs its parent set as well as its
  // place in the list.
  c1->parent = c2->parent = top1;

  _TYR_REGN* flat = TYRMakeFlatRegions(handle, top1);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->engineList, top1);  // the head of the engine list
  EXPECT_EQ(flat->kind, 0);
  EXPECT_EQ(flat->rect->x, 10);
  EXPECT_EQ(flat->rect->width, 50);
  EXPECT_EQ(flat->parent, nullptr);
  _TYR_REGN* second = flat->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->engineList, top2);
  EXPECT_EQ(second->kind, 3);
  EXPECT_EQ(second->child, nullptr);
  EXPECT_EQ(second->next, nullptr);
  _TYR_REGN* child = flat->child;
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->next, nullptr);
  EXPECT_EQ(child->next->next, nullptr);
  for (_TYR_REGN* c = child; c != nullptr; c = c->next) {
    // Only the top-level flat records refer back to an engine region; children have null here and
    // reach the top through parent, which is the flat record and not top1.
    EXPECT_EQ(c->engineList, nullptr);
    EXPECT_EQ(c->parent, flat);
    EXPECT_EQ(c->child, nullptr);
  }
  EXPECT_EQ(child->kind, 1);
  EXPECT_EQ(child->next->rect->x, 12);
  // No flat pointer taken above may be used after this call, and the flat list needs no free of
  // its own.
  TYR2FreeRegionInf(top1);  // the flat records and their rectangles go with it
}
