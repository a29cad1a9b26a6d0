// The dictionary core: class masks, target characters, pushed class lists,
// English mode, vertical variants and the candidate filter.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/CJapanese.h"
#include "jchar/TYRDic.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"

namespace {

// Builds small dictionaries in memory and checks which of their classes a core on top of them
// accepts. Built keeps the bytes and the Dictionary made over them together; bytes is declared
// first, so it is destroyed last and outlives the dictionary that points into it. A core in turn
// holds a pointer to the dictionary, so the Built must outlive the core. Selections come from
// class masks, target characters or pushed lists, and each change is read back through the
// per-class flags, the mask and the index range. Class indexes follow the order of the records
// passed to Make.
struct Built {
  std::vector<uint8_t> bytes;
  std::unique_ptr<Dictionary> dic;
};

Built Make(std::vector<dictest::Rec> classes, uint16_t codePage = 932, std::vector<dictest::Rec> variants = {}) {
  dictest::RecognitionDic d;
  d.classes = std::move(classes);
  d.variants = std::move(variants);
  d.codePage = codePage;
  d.kana = {};
  Built b;
  // The bytes must be in their final place before the dictionary is made over them, and must not
  // be resized later. Returning b moves the vector at most, which hands over the same buffer and
  // keeps the pointer valid.
  b.bytes = dictest::Build(d);
  b.dic = std::make_unique<Dictionary>(b.bytes.data(), static_cast<uint32_t>(b.bytes.size()));
  return b;
}

// "A" (0x8), "1" (0x4), "あ" (0x100).
Built ThreeClasses() { return Make({{u'A', 0x8}, {u'1', 0x4}, {u'あ', 0x100}}); }

class DicCoreTest : public EngineThreadTest {};

TEST_F(DicCoreTest, ClassMasksSelectClassesAndTheirStatistics) {
  Built b = ThreeClasses();
  TYRDicCore core(1, b.dic.get(), nullptr);
  EXPECT_EQ(core.GetRangeStart(), 0);
  EXPECT_EQ(core.GetRangeEnd(), 3);
  // The union of the three class masks: 0x8 | 0x4 | 0x100 = 0x10C. A new core starts with
  // everything selected.
  EXPECT_EQ(core.GetTargeted(), 0x10Cu);
  ASSERT_NE(core.GetCodePage(), nullptr);
  EXPECT_NE(dynamic_cast<const CJapanese*>(core.GetCodePage()), nullptr);

  // SetClass returns the mask it replaces, so a caller can put it back later.
  EXPECT_EQ(core.SetClass(0x4), 0x10C);
  const uint8_t* t = core.GetKobetuRcgTbl();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], TYRDicCore::TARGET_CLASS_BIT);
  EXPECT_EQ(t[2], 0);
  EXPECT_EQ(core.GetTargeted(), 0x4u);
  EXPECT_TRUE(core.IsMode(0x4));
  EXPECT_TRUE(core.IsTargeted(0x4));
  // Every bit asked for has to be selected: 0xC also contains 0x8, which is now off.
  EXPECT_FALSE(core.IsTargeted(0xC));
  // The range is half open, so 1 to 2 covers just the class "1".
  EXPECT_EQ(core.GetRangeStart(), 1);
  EXPECT_EQ(core.GetRangeEnd(), 2);
  EXPECT_EQ(core.GetIndexTgt(u'1'), 1);
  // -1 stands for a class that is not targeted now, though the dictionary has it. The space keeps
  // its own index of -2 whatever the mask.
  EXPECT_EQ(core.GetIndexTgt(u'A'), -1);
  EXPECT_EQ(core.GetIndexTgt(u' '), -2);
  EXPECT_TRUE(core.IsTargetChar(u'1'));
  EXPECT_FALSE(core.IsTargetChar(u'A'));
  // The 0x4000 bit on an index is ignored in the lookup, so this is class 1. Index 3 is one past
  // the last class.
  EXPECT_TRUE(core.IsTargetIndex(1 | 0x4000));
  EXPECT_FALSE(core.IsTargetIndex(3));

  // Nothing selected: an empty range.
  EXPECT_EQ(core.SetClass(0), 0x4);
  // The start lies above the end, so a loop from start to end runs zero times.
  EXPECT_EQ(core.GetRangeStart(), 2147483647);
  EXPECT_EQ(core.GetRangeEnd(), 0);
  EXPECT_EQ(core.GetTargeted(), 0u);
}

TEST_F(DicCoreTest, TargetCharactersAndMissingOnes) {
  Built b = ThreeClasses();
  TYRDicCore core(1, b.dic.get(), nullptr);
  // With the class mask cleared, the user targets alone decide what is accepted.
  core.SetClass(0);
  EXPECT_EQ(core.SetTargetChar(u"\uFF21", -1), 0u);  // full-width A folds to "A"
  EXPECT_EQ(core.GetKobetuRcgTbl()[0], TYRDicCore::TARGET_USER_BIT);
  EXPECT_TRUE(core.IsTargetChar(u'A'));
  EXPECT_EQ(core.GetRangeStart(), 0);
  EXPECT_EQ(core.GetRangeEnd(), 1);
  // A call with a missing character reports it and changes nothing.
  EXPECT_EQ(core.SetTargetChar(u"1B", -1), 2u);
  EXPECT_TRUE(core.IsTargetChar(u'A'));
  EXPECT_FALSE(core.IsTargetChar(u'1'));
  // The count limits the text.
  EXPECT_EQ(core.SetTargetChar(u"1B", 1), 0u);
  // A successful call replaces the earlier user targets and does not add to them.
  EXPECT_FALSE(core.IsTargetChar(u'A'));
  EXPECT_TRUE(core.IsTargetChar(u'1'));
  // Null clears the user targets.
  EXPECT_EQ(core.SetTargetChar(nullptr, 0), 0u);
  EXPECT_FALSE(core.IsTargetChar(u'1'));
  EXPECT_EQ(core.GetRangeEnd(), 0);

  EXPECT_EQ(core.IsInDictionary(u" ", -1), 1u);  // the space is no class
  EXPECT_EQ(core.IsInDictionary(u"A1\uFF21", -1), 0u);
  // Positions count from 1 here too, so "Z" as third character gives 3. With a count of 2 it is
  // not looked at, and a null text gives 0 whatever the count.
  EXPECT_EQ(core.IsInDictionary(u"A1Z", -1), 3u);
  EXPECT_EQ(core.IsInDictionary(u"A1Z", 2), 0u);
  EXPECT_EQ(core.IsInDictionary(nullptr, 5), 0u);
}

TEST_F(DicCoreTest, UnsetTargetCharTurnsAClassSelectionIntoCharacters) {
  Built b = ThreeClasses();
  TYRDicCore core(1, b.dic.get(), nullptr);
  // A character without a class is reported by position and leaves the mask alone.
  EXPECT_EQ(core.UnsetTargetChar(u"Z", 1), 1u);
  EXPECT_EQ(core.GetCurrentMask(), 0x10C);
  EXPECT_EQ(core.UnsetTargetChar(u"A", 1), 0u);
  // One character cannot be taken out of a class mask, so the mask drops to 0 and the remaining
  // classes are marked one by one as user targets.
  EXPECT_EQ(core.GetCurrentMask(), 0);
  const uint8_t* t = core.GetKobetuRcgTbl();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], TYRDicCore::TARGET_USER_BIT);
  EXPECT_EQ(t[2], TYRDicCore::TARGET_USER_BIT);
  EXPECT_EQ(core.GetRangeStart(), 1);
  EXPECT_EQ(core.GetRangeEnd(), 3);
  EXPECT_EQ(core.UnsetTargetChar(nullptr, 0), 0u);
}

TEST_F(DicCoreTest, PushUserCharNarrowsOnceAndPopRestores) {
  Built b = ThreeClasses();
  TYRDicCore core(1, b.dic.get(), nullptr);
  core.SetClass(0x8 | 0x4);  // "A" and "1" allowed, "あ" not
  // -1 ends the list. Another negative value such as -5 is skipped and does not end it.
  const int list[] = {1, 2, 77, -5, -1};
  EXPECT_TRUE(core.PushUserChar(list, 0));
  // Only "1": "あ" was not allowed, 77 and -5 are no classes.
  EXPECT_FALSE(core.IsTargetChar(u'A'));
  EXPECT_TRUE(core.IsTargetChar(u'1'));
  EXPECT_FALSE(core.IsTargetChar(u'あ'));
  // Pushes do not nest: a second one is refused until the first has been popped.
  EXPECT_FALSE(core.PushUserChar(list, 0xFFFFFFFF));
  // While a list is pushed, both calls refuse with 2147483647, which cannot be mistaken for a
  // position in the text.
  EXPECT_EQ(core.SetTargetChar(u"A", 1), 2147483647u);
  EXPECT_EQ(core.UnsetTargetChar(u"A", 1), 2147483647u);
  core.PopUserChar();
  // Popping brings back the flags, the range and the mask from before the push.
  EXPECT_TRUE(core.IsTargetChar(u'A'));
  EXPECT_TRUE(core.IsTargetChar(u'1'));
  EXPECT_EQ(core.GetRangeStart(), 0);
  EXPECT_EQ(core.GetRangeEnd(), 2);
  EXPECT_EQ(core.GetCurrentMask(), 0xC);
  // 0xFFFFFFFF keeps the current mask next to the listed classes.
  EXPECT_TRUE(core.PushUserChar(nullptr, 0xFFFFFFFF));
  EXPECT_TRUE(core.IsTargetChar(u'A'));
  core.PopUserChar();
  core.PopUserChar();  // not pushed: nothing
  EXPECT_EQ(core.SetTargetChar(u"A", 1), 0u);
}

TEST_F(DicCoreTest, EnglishModeOnlyForJapaneseCores) {
  Built b = Make({{u',', 0x1}, {u'1', 0x4}, {u'A', 0x8}, {u'※', 0x2}, {u'あ', 0x100}, {u'漢', 0x10000}});
  // The first constructor argument decides, not the dictionary: this core uses the same code page
  // 932 dictionary as the next one, yet ignores the switch.
  TYRDicCore korean(4, b.dic.get(), nullptr);
  korean.SetEngMode(true);
  EXPECT_FALSE(korean.IsEngMode());

  TYRDicCore core(1, b.dic.get(), nullptr);
  ASSERT_EQ(core.SetTargetChar(u"漢", 1), 0u);
  core.SetEngMode(true);
  EXPECT_TRUE(core.IsEngMode());
  // 0xF is 0x1 | 0x2 | 0x4 | 0x8. The bit of ※ is therefore still in the mask, so the check on ※
  // below shows that the mask alone does not decide membership.
  EXPECT_EQ(core.GetAllCategory(), 0xFu);
  EXPECT_EQ(core.IsInDictionary(u"あ", -1), 1u);
  EXPECT_EQ(core.IsInDictionary(u",1A", -1), 0u);
  EXPECT_EQ(core.IsInDictionary(u"※", -1), 1u);  // a double-byte symbol outside the list (the full-width bracket would fold to "(")
  EXPECT_FALSE(core.IsTargetChar(u'漢'));  // the user targets were dropped
  EXPECT_TRUE(core.IsTargetChar(u','));
  core.SetEngMode(false);
  EXPECT_FALSE(core.IsEngMode());
  EXPECT_EQ(core.IsInDictionary(u"あ※", -1), 0u);
  EXPECT_TRUE(core.IsTargetChar(u'あ'));
}

TEST_F(DicCoreTest, VerticalVariantsSwapAndComeBack) {
  Built b = Make({{u'ー', 0x200}, {u'（', 0x2}, {u'A', 0x8}}, 932, {{u'ー', 0, 0}, {u'（', 0, 1}});
  TYRDic dic(1, b.dic.get(), nullptr);
  const JOCR_MESH_DICT_t* records = dic.GetDictHeader()->records;
  // A copy of the pointers is needed for comparison, because the exchange changes the table in
  // place.
  std::vector<const JOCR_MESH_DICT_t*> before(dic.GetMDctTbl(), dic.GetMDctTbl() + 3);
  EXPECT_TRUE(dic.IsHorizontal());
  EXPECT_EQ(dic.GetDicName(), nullptr);
  dic.ExchgPartOfDct(false);
  EXPECT_FALSE(dic.IsHorizontal());
  // The variants follow the three classes as records 3 and 4, with partners 0 and 1. Only the
  // pointers of those two classes are redirected, and "A" keeps its own record.
  EXPECT_EQ(dic.GetMDctTbl()[0], &records[3]);
  EXPECT_EQ(dic.GetMDctTbl()[1], &records[4]);
  EXPECT_EQ(dic.GetMDctTbl()[2], &records[2]);
  dic.ExchgPartOfDct(true);
  EXPECT_EQ(std::vector<const JOCR_MESH_DICT_t*>(dic.GetMDctTbl(), dic.GetMDctTbl() + 3), before);
}

TEST_F(DicCoreTest, DeleteNotSpecifiedClassKeepsTargetsInOrder) {
  Built b = ThreeClasses();
  TYRDic dic(1, b.dic.get(), nullptr);
  dic.SetClass(0x8 | 0x4);
  auto* first = new _TYRCandInf();
  auto* second = new _TYRCandInf();
  first->AddNext(second);
  // あ is outside the mask and "Z" is no class, so both go. The space and the line feed stay
  // although no mask covers them.
  const char16_t codes[] = {u'あ', u'1', u'Z', u' ', u'A', u'\n'};
  for (int i = 0; i < 6; ++i) first->cand[i].Set(codes[i], static_cast<uint16_t>(100 + i));
  for (int i = 0; i < 10; ++i) second->cand[i].Set(u'あ', static_cast<uint16_t>(i));
  EXPECT_EQ(dic.DeleteNotSpecifiedClass(first), first);
  const struct {
    // Survivors close the gaps in their old order with their values, and a zero entry ends the
    // list.
    char16_t code;
    uint16_t value;
  } expected[] = {{u'1', 101}, {u' ', 103}, {u'A', 104}, {u'\n', 105}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(first->cand[i].code, expected[i].code) << i;
    EXPECT_EQ(first->cand[i].value, expected[i].value) << i;
  }
  // A block that loses all its candidates gets a single space with value 0, so it is not left
  // empty. Reaching it also shows that the filter follows the chain.
  EXPECT_EQ(second->cand[0].code, u' ');
  EXPECT_EQ(second->cand[0].value, 0);
  EXPECT_EQ(second->cand[1].code, 0);
  EXPECT_EQ(dic.DeleteNotSpecifiedClass(nullptr), nullptr);
  // Linking passes on no ownership, so each block is deleted separately.
  delete first;
  delete second;
}

TEST_F(DicCoreTest, CoreNeedsADictionaryAndTakesTheSecondsCodePage) {
  EXPECT_THROW(TYRDicCore(1, nullptr, nullptr), TYRException);
  Built none = Make({{u'A', 0x8}}, 0);
  Built korean = Make({{u'A', 0x8}}, 949);
  // A first dictionary with code page 0 lets the second one decide, here 949. With no second one
  // the core still works, but has no code page object.
  TYRDicCore core(1, none.dic.get(), korean.dic.get());
  EXPECT_NE(dynamic_cast<const CTraditional*>(core.GetCodePage()), nullptr);
  TYRDicCore bare(1, none.dic.get(), nullptr);
  EXPECT_EQ(bare.GetCodePage(), nullptr);
  // A second dictionary cannot stand in for a missing first one.
  EXPECT_THROW(TYRDic(1, nullptr, korean.dic.get()), TYRException);
}

// A core made on a thread that was never set up takes the process-wide
// memory manager.
TEST(DicCoreWithoutThreadSetUp, UsesTheProcessManager) {
  Built b = ThreeClasses();
  TYRDic dic(1, b.dic.get(), nullptr);
  dic.SetEngMode(true);
  EXPECT_TRUE(dic.IsEngMode());
  dic.SetEngMode(false);
  // あ has index 2 and is outside English mode, so an end of 3 shows that leaving the mode brought
  // it back.
  EXPECT_EQ(dic.GetRangeEnd(), 3);
}

}  // namespace
