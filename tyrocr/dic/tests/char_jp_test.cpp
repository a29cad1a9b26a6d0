// The shipped Japanese recognition dictionary: it loads through the engine's
// loader from the dictionary folder, passes the loader's and the
// classifiers' checks, holds the classes at the indexes the engine names
// (the class-type correction, the code-page tables and the searches read
// them by number), and goes with the program's pair table.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/Dictionary.h"
#include "jchar/DictionaryFormat.h"
#include "jchar/TYRDic.h"
#include "jchar/char/JOcrJP.h"
#include "jchar/char/JOcrJPPairs.h"
#include "velko/testing/EngineTest.h"

namespace {

class ShippedCharJp : public EngineThreadTest {
 protected:
  void SetUp() override {
    EngineThreadTest::SetUp();
    setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
    dic_ = std::make_unique<Dictionary>("char_jp.dic");
    ASSERT_NE(dic_->Get(nullptr), nullptr);
  }
  void TearDown() override {
    dic_->Release();
    dic_.reset();
    EngineThreadTest::TearDown();
  }
  const JOCR_DICT_FILEHEAD_t& Head() const { return dic_->GetDictHeader()->head; }
  std::unique_ptr<Dictionary> dic_;
};

TEST_F(ShippedCharJp, ClassesStandAtTheFixedIndexes) {
  struct Anchor {
    int index;
    char16_t code;
  };
  const Anchor anchors[] = {{2, u','},    {3, u'.'},    {5, u':'},    {9, u'゛'},   {10, u'゜'},  {26, u'ー'},
                            {28, u'‐'},   {40, u'('},   {58, u'+'},   {120, u'∃'},  {128, u'≪'},  {351, u'Γ'},
                            {369, u'ι'},  {210, u'が'}, {253, u'へ'}, {268, u'り'}, {277, u'ア'}, {344, u'ロ'},
                            {520, u'一'}, {1299, u'工'}, {2604, u'日'}, {2712, u'八'}, {3410, u'弌'}, {3411, u'丿'}};
  for (const Anchor& a : anchors) EXPECT_EQ(dic_->GetCode(a.index), a.code) << a.index;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dic_->GetIndex(static_cast<wchar_t>(u'0' + i)), 142 + i);
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(dic_->GetIndex(static_cast<wchar_t>(u'A' + i)), 152 + i);
    EXPECT_EQ(dic_->GetIndex(static_cast<wchar_t>(u'a' + i)), 178 + i);
  }
  // Class bits by index range.
  EXPECT_EQ(dic_->GetClass(142), 0x4u);
  EXPECT_EQ(dic_->GetClass(152), 0x8u);
  EXPECT_EQ(dic_->GetClass(203), 0x10u);
  EXPECT_EQ(dic_->GetClass(204), 0x100u);
  EXPECT_EQ(dic_->GetClass(277), 0x200u);
  EXPECT_EQ(dic_->GetClass(2604), 0x10000u);
  EXPECT_EQ(dic_->GetClass(3410), 0x20000u);
  // Small kana have no class of their own: they read as the large one.
  for (const char16_t* p : {u"ぁあ", u"っつ", u"ゃや", u"ァア", u"ッツ", u"ョヨ", u"ヵカ", u"ヶケ"}) {
    EXPECT_EQ(dic_->GetIndex(p[0]), dic_->GetIndex(p[1]));
    EXPECT_EQ(dic_->GetIndex0(p[0]), -1);
  }
}

TEST_F(ShippedCharJp, VerticalVariantsThenWornAlternatesFollowTheClassesAndNameTheirClass) {
  const JOCR_DICT_FILEHEAD_t& h = Head();
  const int m = dic_->GetCatSize();
  EXPECT_EQ(h.classes, m);
  EXPECT_EQ(h.variantCapacity, 21);
  EXPECT_EQ(dic_->GetCode(m - 1) >= 0x4E00, true);  // the level-2 subset ends the classes
  const JOCR_MESH_DICT_t* records = dic_->GetDictHeader()->records;
  EXPECT_EQ(dic_->GetDictHeader()->variantCount, 21);
  const char16_t partners[] = u"()〔〕[]{}〈〉《》「」『』【】‐~ー";
  for (int v = 0; v < 21; ++v) {
    const JOCR_MESH_DICT_t& r = records[m + v];
    ASSERT_GE(r.partner, 0);
    ASSERT_LT(r.partner, m);
    EXPECT_EQ(r.code, partners[v]);
    EXPECT_EQ(dic_->GetCode(r.partner), r.code);
    EXPECT_EQ(records[r.partner].partner, -v - 40);
  }
  // The worn alternates follow: one for each kana and kanji class that has
  // no vertical variant, none for the others.
  const int32_t* alternates = dic_->GetDictHeader()->alternates;
  ASSERT_NE(alternates, nullptr);
  int count = 0;
  for (int c = 0; c < m; ++c) {
    const bool expected = dic_->GetCode(c) >= 0x3040 && records[c].partner == -1;
    ASSERT_EQ(alternates[c] >= 0, expected) << c;
    if (!expected) continue;
    EXPECT_EQ(alternates[c], m + 21 + count++);
    EXPECT_EQ(records[alternates[c]].code, dic_->GetCode(c));
  }
  EXPECT_EQ(h.records, m + 21 + count);
}

TEST_F(ShippedCharJp, ClassifiersAcceptItsTables) {
  const JOCR_DICT_FILEHEAD_t& h = Head();
  EXPECT_EQ(h.codePage, 932);
  EXPECT_GE(h.records, 254);
  EXPECT_LE(h.records, 10000);
  EXPECT_EQ(dic_->GetDictHeader()->protoCount, 100);
  TYRDic core(1, dic_.get(), nullptr);
  core.SetClass(0xFFFFFFFF);
  EXPECT_NO_THROW({ JOcr ocr(&core, 4000, 0, 190); });
  EXPECT_NO_THROW({ JOcrJP ocr(&core, 4000, 0, 190); });
}

// The classifier searches a character lower than the line's full size only
// in the size-class list its height, aspect and place select: the class a
// small kana reads as must stand in a list of low boxes (horizontal lists
// 15-25), and the comma and full stop in the list of the narrow small box at
// the top right of a vertical cell (vertical list 9), else they find no
// candidate there.
TEST_F(ShippedCharJp, SmallKanaAndVerticalPunctuationStandInTheListsOfTheirBoxes) {
  const uint16_t* list = reinterpret_cast<const uint16_t*>(dic_->GetDictHeader()->file + Head().sizeListsOffset);
  std::vector<std::vector<uint16_t>> lists(dicfile::kSizeLists);
  for (auto& l : lists) {
    for (; *list != dicfile::kListEnd; ++list) l.push_back(*list);
    ++list;
  }
  auto inList = [&](int n, char16_t code) {
    const int cls = dic_->GetIndex(code);
    return std::find(lists[n].begin(), lists[n].end(), cls) != lists[n].end();
  };
  for (char16_t small : std::u16string(u"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ")) {
    bool found = false;
    for (int n = 15; n <= 25; ++n) found = found || inList(n, small);
    EXPECT_TRUE(found) << "U+" << std::hex << static_cast<int>(small);
  }
  EXPECT_TRUE(inList(9, u'、'));
  EXPECT_TRUE(inList(9, u'。'));
}

}  // namespace

// The program's look-alike pair table was made with this dictionary: it
// names its class count and class codes, and every pair fits.
TEST_F(ShippedCharJp, PairTableBelongsToIt) {
  ASSERT_EQ(kInstalledPairClasses, dic_->GetCatSize());
  uint32_t sum = kPairCodeSumStart;
  for (int i = 0; i < dic_->GetCatSize(); ++i) sum = JOcrPairCodeStep(sum, static_cast<char16_t>(dic_->GetCode(i)));
  EXPECT_EQ(sum, kInstalledPairCodeSum);
  int pairs = 0;
  for (const JOcrPair* p = kInstalledPairs; p->first != -1; ++p, ++pairs) {
    EXPECT_GE(p->first, 0);
    EXPECT_LT(p->second, dic_->GetCatSize());
  }
  EXPECT_GT(pairs, 100);
}
