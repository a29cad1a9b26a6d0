// Worn alternates added onto a shipped dictionary: its records and tables
// stay, the alternates come from the new file, the offsets follow.
#include "DicFile.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dicgen;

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

  // Another class set, or a file cut short, is refused.
  const ClassSet korean = MakeClasses("kr");
  const std::vector<uint8_t> other = WriteDictionary(
      korean, std::vector<ClassModel>(korean.classes.size() + korean.variants.size()), oldTables, 949);
  EXPECT_THROW(AddAlternatesOnto(other, fresh), std::runtime_error);
  EXPECT_THROW(AddAlternatesOnto(std::vector<uint8_t>(old.begin(), old.begin() + 1000), fresh), std::runtime_error);
  EXPECT_THROW(AddAlternatesOnto(old, old), std::runtime_error);
}
