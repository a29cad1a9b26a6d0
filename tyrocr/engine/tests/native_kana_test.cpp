// Name-kana fields: the line with the most ink is kept, half-width fields
// get the plain kana first and the voiced form second, full-width fields
// keep their reading, and the class mask is restored in every case.
#include <array>

#include "engine/tests/native_fixture.h"

using namespace nativetest;

namespace {
class NameKanaTest : public NativeTest {
 protected:
  // Marks read as the given codes, left to right; half-width flags as asked.
  void ReadAs(std::u16string codes, bool half, uint16_t secondValue = 300) {
    seg.read = [codes, half, secondValue](_TYRCandInf& r, const _OUTBOX& b, const TYR::tagTYR_IMAGE&) {
      const size_t i = static_cast<size_t>(b.x0 / 40 - 1) % codes.size();  // marks from x 40 on
      r.cand[0].Set(codes[i], 100);
      r.cand[1].Set(u'ア', secondValue);
      r.cand[2].Set(u'イ', 400);
      r.SetHankaku(half);
    };
  }
  const TYR::ITYRRect field{0, 0, 400, 200};
};
}  // namespace

TEST_F(NameKanaTest, HalfWidthFieldGivesPlainKanaFirstAndTheVoicedFormSecond) {
  BlocksPage(400, 200, {{40, 60, 14, 20}, {80, 60, 14, 20}});
  ReadAs(u"ガパ", true);
  TYR::tagITYRCandInf* kana = engine->NameKanaRecog(&field, TYR_KANA_KATAKANA);
  ASSERT_NE(kana, nullptr);
  ASSERT_NE(kana->next, nullptr);
  EXPECT_EQ(kana->next->next, nullptr);  // one line, no line feed
  EXPECT_EQ(kana->GetCode(0), u'カ');
  EXPECT_EQ(kana->GetCode(1), u'ガ');
  EXPECT_EQ(kana->GetValue(1), 300);  // the value stays
  EXPECT_EQ(kana->next->GetCode(0), u'ハ');
  EXPECT_EQ(kana->next->GetCode(1), u'パ');
  EXPECT_TRUE(kana->IsHankaku() && kana->next->IsHankaku());
  engine->FreeCandInf(kana);

  // Written full width: the reading stays, the half-width flag goes.
  ReadAs(u"ガパ", false);
  kana = engine->NameKanaRecog(&field, TYR_KANA_HIRAGANA);  // the kana type is not used
  ASSERT_NE(kana, nullptr);
  EXPECT_EQ(kana->GetCode(0), u'ガ');
  EXPECT_FALSE(kana->IsHankaku());
  engine->FreeCandInf(kana);

  // A record whose third candidate repeats the first with the second's
  // value is left as it is.
  seg.read = [](_TYRCandInf& r, const _OUTBOX&, const TYR::tagTYR_IMAGE&) {
    r.cand[0].Set(u'ガ', 100);
    r.cand[1].Set(u'カ', 300);
    r.cand[2].Set(u'ガ', 300);
    r.SetHankaku(true);
  };
  kana = engine->NameKanaRecog(&field, TYR_KANA_KATAKANA);
  ASSERT_NE(kana, nullptr);
  EXPECT_EQ(kana->GetCode(0), u'ガ');
  engine->FreeCandInf(kana);
}

TEST_F(NameKanaTest, LineWithTheMostInkIsKept) {
  // Three small marks above two large ones.
  BlocksPage(400, 200, {{40, 20, 10, 10}, {80, 20, 10, 10}, {120, 20, 10, 10}, {40, 100, 30, 30}, {120, 100, 30, 30}});
  ReadAs(u"アイウエ", false);
  TYR::tagITYRCandInf* kana = engine->NameKanaRecog(&field, TYR_KANA_KATAKANA);
  int n = 0;
  for (TYR::tagITYRCandInf* r = kana; r != nullptr; r = r->next, ++n) {
    EXPECT_FALSE(r->IsCR());
    EXPECT_EQ(r->Top(), 100);
  }
  EXPECT_EQ(n, 2);
  engine->FreeCandInf(kana);
}

TEST_F(NameKanaTest, ClassMaskIsRestoredAlsoWhenRecognitionFails) {
  BlocksPage(400, 200, {{40, 60, 14, 20}});
  ReadAs(u"カ", true);
  engine->SetClass(0x200);
  TYR::tagITYRCandInf* kana = engine->NameKanaRecog(&field, TYR_KANA_KATAKANA);
  engine->FreeCandInf(kana);
  EXPECT_EQ(engine->SetClass(0x200), 0x200u);
  seg.failOnStart = 600;
  EXPECT_EQ(CodeOf([&] { engine->NameKanaRecog(&field, TYR_KANA_KATAKANA); }), 600);
  EXPECT_EQ(engine->SetClass(0x200), 0x200u);
  // A field without ink gives nothing.
  const TYR::ITYRRect empty(200, 0, 400, 50);
  EXPECT_EQ(engine->NameKanaRecog(&empty, TYR_KANA_KATAKANA), nullptr);
}
