// Records put onto a shipped dictionary: worn alternates added (its records
// and tables stay, the offsets follow), or new kanji records taken (its
// other records and its tables stay).
#include "DicFile.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dicgen;

namespace {
// A file of another class set, or one cut short, is refused as the file
// things are put onto.
template <typename Onto>
void ExpectOtherFilesRefused(Onto onto, const std::vector<uint8_t>& shipped, const std::vector<uint8_t>& made) {
  const ClassSet korean = MakeClasses("kr");
  const std::vector<uint8_t> other = WriteDictionary(
      korean, std::vector<ClassModel>(korean.classes.size() + korean.variants.size()), Tables{}, 949);
  EXPECT_THROW(onto(other, made), std::runtime_error);
  EXPECT_THROW(onto(std::vector<uint8_t>(shipped.begin(), shipped.begin() + 1000), made), std::runtime_error);
}
}  // namespace

TEST(DicFile, KanjiRecordsTakenOntoAShippedFileThatKeepsTheRest) {
  ClassSet set = MakeJapaneseClasses();
  AddWornAlternates(&set);
  const size_t m = set.classes.size();
  ASSERT_GT(set.worn.size(), 0u);
  // The shipped models differ from the ones fitted now, and so do its tables.
  std::vector<ClassModel> shipped(m + set.variants.size() + set.worn.size()), fresh(shipped.size()), want;
  for (size_t i = 0; i < fresh.size(); ++i) {
    fresh[i].a = static_cast<uint16_t>(i);
    shipped[i].a = static_cast<uint16_t>(i + 7);
  }
  want = shipped;
  size_t kanji = 0;
  for (size_t i = 0; i < m; ++i)
    if ((set.classes[i].bits & kKanjiBits) != 0) want[i] = fresh[i], ++kanji;
  EXPECT_GT(kanji, 2900u);
  EXPECT_EQ(want[set.Index(u'日')].a, fresh[set.Index(u'日')].a);
  EXPECT_EQ(want[set.Index(u'カ')].a, shipped[set.Index(u'カ')].a);
  EXPECT_EQ(want[set.Index(u'ー')].a, shipped[set.Index(u'ー')].a);
  EXPECT_EQ(want.back().a, shipped.back().a);  // a worn alternate
  Tables oldTables, newTables;
  oldTables.kana = {1, 2, 3};
  newTables.kana = {4};
  const std::vector<uint8_t> old = WriteDictionary(set, shipped, oldTables, 932);
  const std::vector<uint8_t> now = WriteDictionary(set, fresh, newTables, 932);
  EXPECT_EQ(KanjiOnto(old, now), WriteDictionary(set, want, oldTables, 932));
  ExpectOtherFilesRefused(KanjiOnto, old, now);
}

TEST(DicFile, AlternatesAddedOntoAShippedFileKeepItsRecordsAndTables) {
  const ClassSet clean = MakeJapaneseClasses();
  ClassSet worn = clean;
  AddWornAlternates(&worn);
  const size_t records = clean.classes.size() + clean.variants.size();
  ASSERT_GT(worn.worn.size(), 0u);
  // The shipped models differ from the ones refitted now, and so do its tables.
  std::vector<ClassModel> shipped(records), refit(records + worn.worn.size()), want;
  for (size_t i = 0; i < refit.size(); ++i) {
    refit[i].a = static_cast<uint16_t>(i);
    if (i < records) shipped[i].a = static_cast<uint16_t>(i + 7);
  }
  want = shipped;
  want.insert(want.end(), refit.begin() + static_cast<std::ptrdiff_t>(records), refit.end());
  Tables oldTables, newTables;
  oldTables.kana = {1, 2, 3};
  newTables.kana = {4};
  const std::vector<uint8_t> old = WriteDictionary(clean, shipped, oldTables, 932);
  const std::vector<uint8_t> fresh = WriteDictionary(worn, refit, newTables, 932);
  EXPECT_EQ(AddAlternatesOnto(old, fresh), WriteDictionary(worn, want, oldTables, 932));
  ExpectOtherFilesRefused(AddAlternatesOnto, old, fresh);
  EXPECT_THROW(AddAlternatesOnto(old, old), std::runtime_error);
}
