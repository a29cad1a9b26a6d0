/*
 * Checks the paper size store against a settings file: the standard sizes written on a first
 * start, the display texts, the limits applied on reading, and saving or cancelling edits. The
 * tests edit the store's public lists directly, as its users would have to, and then look at the
 * file's keys or load a second store from the same file. A deletion is a move of the pointer from
 * PaperList to RemovedList, which Save makes final and Cancel undoes. The display text test alone
 * needs no file.
 */
#include "settings/paper_size.h"
#include "settings/section_names.h"
#include "settings_fixture.h"

namespace {

using PaperStore = SettingsFile;

TEST_F(PaperStore, MissingFileCreatesTheStandardSizes) {
  {
    // The inner block ends this store before the checks below, which therefore see only what
    // reached the file.
    CPaperSizeManager store(file_);
    ASSERT_EQ(store.PaperList.size(), 20u);
    EXPECT_EQ(store.PaperList[0]->Name, PaperAutoSizeName());
    EXPECT_EQ(store.PaperList[19]->Name, J("タブロイドタテ"));
  }
  EXPECT_EQ(Value("PaperListInfo", "PaperSizeNum"), "20");
  int sections = 0;
  // rfind with position 0 tests for a prefix, and each match adds 1. The case matters: "PaperList"
  // and "PaperListInfo" are not counted.
  for (const std::string& s : platform::GetProfileSectionNames(file_)) sections += s.rfind("PAPER_", 0) == 0;
  EXPECT_EQ(sections, 20);
  EXPECT_EQ(Value("PAPER_" + PaperAutoSizeName(), "Width"), "0.00");
  EXPECT_EQ(Value("PAPER_" + J("レターヨコ"), "Width"), "11.00");
  EXPECT_EQ(Value("PAPER_" + J("レターヨコ"), "Height"), "8.50");
  EXPECT_EQ(Value("PAPER_" + J("レターヨコ"), "Unit"), "1");
  EXPECT_EQ(Value("PAPER_" + J("A4ヨコ"), "Type"), "0");

  // At the next load the first entry is the built-in one (its section,
  // which would clamp 0 x 0, is not read) and nothing is modified.
  CPaperSizeManager store(file_);
  ASSERT_EQ(store.PaperList.size(), 20u);
  EXPECT_EQ(store.PaperList[0]->Width, 0.0);
  EXPECT_EQ(store.PaperList[0]->DisplayText, PaperAutoSizeName());
  for (const PaperSizeInfo* p : store.PaperList) EXPECT_EQ(p->Modified, 0);
  EXPECT_EQ(store.GetTextFromName(J("A4ヨコ")), J("A4ヨコ(297x210mm)"));
  EXPECT_EQ(store.GetTextFromName(J("A4タテ")), J("A4タテ(210x297mm)"));
  EXPECT_EQ(store.GetTextFromName(J("レタータテ")), J("レタータテ(8.5x11inch)"));
  EXPECT_EQ(store.GetTextFromName(J("リーガルタテ")), J("リーガルタテ(8.5x14inch)"));
  EXPECT_EQ(store.GetNameFromText(J("A4ヨコ(297x210mm)")), J("A4ヨコ"));
  // The whole text has to match an entry; a known beginning such as "A4" is not enough.
  EXPECT_EQ(store.GetNameFromText("A4(1x1mm)"), "");
  EXPECT_EQ(store.GetTextFromName("nothing"), "");
  // Lookup tells upper from lower case, since "a4" and "A4" may be two different papers.
  EXPECT_EQ(store.FindPaperSize(J("a4ヨコ")), nullptr);
  ASSERT_NE(store.FindPaperSize(J("B5ヨコ")), nullptr);
  EXPECT_EQ(store.FindPaperSize(J("B5ヨコ"))->Height, 182.0);
}

TEST(PaperDisplayText, MillimetresAndInches) {
  // Whole measures show no decimals, broken millimetres show one and inches up to two. The two
  // built-in papers show their bare name.
  struct {
    const char* name;
    int unit;
    double width, height;
    const char* text;
  } cases[] = {
      {"A4ヨコ", 0, 297, 210, "A4ヨコ(297x210mm)"},
      {"X", 0, 100.5, 148, "X(100.5x148mm)"},
      {"X", 0, 148, 100.5, "X(148x100.5mm)"},
      {"X", 0, 55.25, 431.8, "X(55.3x431.8mm)"},
      {"X", 0, 210.95, 297.09, "X(211.0x297mm)"},  // + 0.01 before the test of the fraction
      {"X", 1, 8.5, 14, "X(8.5x14inch)"},
      {"X", 1, 2.25, 11, "X(2.25x11inch)"},
      {"X", 1, 11.69, 4.1, "X(11.69x4.1inch)"},
      {"自動サイズ検知", 0, 0, 0, "自動サイズ検知"},
      {"\"全画像", 0, 297, 470, "\"全画像"},
  };
  for (const auto& c : cases) {
    PaperSizeInfo info;
    info.Name = J(c.name);
    info.Unit = c.unit;
    info.Width = c.width;
    info.Height = c.height;
    // The expected text is printed on failure to tell which row went wrong.
    EXPECT_EQ(CPaperSizeManager::GetDisplayText(info), J(c.text)) << c.text;
  }
}

TEST_F(PaperStore, SizesAreClampedToTheUnitsLimits) {
  // The rows show a width of 55 to 297 mm and a height of 91 to 431.8 mm. The inch limits are the
  // same lengths: 20 inches is cut to 17, and 17 * 25.4 = 431.8. An unknown or absent Type reads
  // as 1 and Unit as 0; "nan" ends at the minimum and "inf" at the maximum.
  struct {
    const char* type;
    const char* unit;
    const char* width;
    const char* height;
    int readType, readUnit;
    double readWidth, readHeight;
  } cases[] = {
      {"0", "0", "400", "10", 0, 0, 297, 91},
      {"1", "1", "1", "20", 1, 1, 55 / 25.4, 17},
      {"1", "1", "12", "3", 1, 1, 297 / 25.4, 91 / 25.4},
      {"", "", "210", "297", 1, 0, 210, 297},
      {"7", "2", "", "abc", 1, 0, 55, 91},
      {"0", "0", "nan", "inf", 0, 0, 55, 431.8},
      {"0", "0", "-5", "431.9", 0, 0, 55, 431.8},
  };
  CPaperSizeManager store(file_);
  for (const auto& c : cases) {
    // A null key deletes the whole section, so no key of the previous row can stand in for one
    // this row leaves out.
    WritePrivateProfileStringA("PAPER_T", nullptr, nullptr, file_.c_str());
    WritePrivateProfileStringA("PAPER_T", "Name", "T", file_.c_str());
    // An empty string in a row means the key is absent, which is not the same as a key with an
    // empty value.
    if (*c.type) WritePrivateProfileStringA("PAPER_T", "Type", c.type, file_.c_str());
    if (*c.unit) WritePrivateProfileStringA("PAPER_T", "Unit", c.unit, file_.c_str());
    if (*c.width) WritePrivateProfileStringA("PAPER_T", "Width", c.width, file_.c_str());
    WritePrivateProfileStringA("PAPER_T", "Height", c.height, file_.c_str());
    PaperSizeInfo* info = store.CreatePaperSizeInfo("PAPER_T");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Type, c.readType) << c.width;
    EXPECT_EQ(info->Unit, c.readUnit) << c.width;
    // Limits such as 55 / 25.4 have no exact binary value, hence the comparison with a tolerance.
    EXPECT_DOUBLE_EQ(info->Width, c.readWidth) << c.width;
    EXPECT_DOUBLE_EQ(info->Height, c.readHeight) << c.height;
    EXPECT_EQ(info->SavedWidth, info->Width);
    EXPECT_EQ(info->Modified, 0);
    // The record was created outside PaperList, so the test has to free it.
    delete info;
  }
}

TEST_F(PaperStore, EditsAreSavedOrCancelled) {
  CPaperSizeManager store(file_);
  // INI section names ignore case, so these two would share a section without the encoding. The
  // widths 100 and 200 tell which record landed where.
  for (const char* name : {"a4", "A4"}) {
    auto* info = new PaperSizeInfo;
    info->Name = name;
    info->Type = PAPER_TYPE_USER;
    info->Width = name[0] == 'a' ? 100 : 200;
    info->Height = 150;
    info->DisplayText = CPaperSizeManager::GetDisplayText(*info);
    info->Added = info->Modified = 1;
    store.PaperList.push_back(info);
  }
  // Stands for an entry still being typed in: it is in the list, but Save must neither write nor
  // count it.
  auto* uncommitted = new PaperSizeInfo;
  uncommitted->Type = PAPER_TYPE_NEW;
  uncommitted->Name = "new";
  uncommitted->Added = uncommitted->Modified = 1;
  store.PaperList.push_back(uncommitted);
  store.Save(0);
  EXPECT_EQ(Value("PAPER_%a4", "Width"), "100.00");
  EXPECT_EQ(Value("PAPER_A4", "Width"), "200.00");
  EXPECT_EQ(Value("PAPER_%n%e%w", "Name"), "<missing>");
  // 20 standard sizes and the two user sizes; the uncommitted one is left out.
  EXPECT_EQ(Value("PaperListInfo", "PaperSizeNum"), "22");

  // Deleting and cancelling keeps the entry; a changed entry gets its
  // saved values back; the uncommitted entry stays as saved.
  PaperSizeInfo* b5 = store.FindPaperSize(J("B5タテ"));
  // The pointer goes to RemovedList before it leaves PaperList, so the store can still put the
  // same record back, as the check of b5 below expects.
  store.RemovedList.push_back(b5);
  store.PaperList.erase(std::find(store.PaperList.begin(), store.PaperList.end(), b5));
  PaperSizeInfo* a4 = store.FindPaperSize("a4");
  a4->Name = "a5";
  a4->Width = 120;
  a4->Modified = 1;
  store.Cancel();
  // 20 standard sizes, two user sizes and the uncommitted entry, with the deleted one back among
  // them.
  EXPECT_EQ(store.PaperList.size(), 23u);
  EXPECT_EQ(store.FindPaperSize(J("B5タテ")), b5);
  EXPECT_EQ(a4->Name, "a4");
  EXPECT_EQ(a4->Width, 100.0);
  EXPECT_EQ(a4->DisplayText, "a4(100x150mm)");
  EXPECT_EQ(store.PaperList.back(), uncommitted);

  // Deleting and saving removes the section.
  store.RemovedList.push_back(b5);
  store.PaperList.erase(std::find(store.PaperList.begin(), store.PaperList.end(), b5));
  store.Save(0);
  EXPECT_EQ(Value("PAPER_" + J("B5タテ"), "Name"), "<missing>");
  CPaperSizeManager again(file_);
  // The file listed 22 names and lost one; the uncommitted entry was never in it.
  EXPECT_EQ(again.PaperList.size(), 21u);
  EXPECT_EQ(again.FindPaperSize(J("B5タテ")), nullptr);
  ASSERT_NE(again.FindPaperSize("a4"), nullptr);
  EXPECT_EQ(again.FindPaperSize("a4")->Type, PAPER_TYPE_USER);
}

TEST_F(PaperStore, TheAllImagesEntryComesFromCode) {
  // The count says 3 but key 1 is absent, so the list must skip the gap and give two entries. The
  // first name starts with a quotation mark that has no partner and must survive the read.
  WriteFile("[PaperListInfo]\nPaperSizeNum=3\n[PaperList]\n0=\"全画像\n2=B5\n");
  CPaperSizeManager store(file_);
  ASSERT_EQ(store.PaperList.size(), 2u);
  EXPECT_EQ(store.PaperList[0]->Name, PaperAllImagesName());
  // The file has no section for this paper, so its measures cannot come from there; 470 also lies
  // above the 431.8 mm limit for stored heights.
  EXPECT_EQ(store.PaperList[0]->Width, 297.0);
  EXPECT_EQ(store.PaperList[0]->Height, 470.0);
  EXPECT_EQ(store.PaperList[1]->Name, "");  // its section is missing: no name, clamped minimums
  EXPECT_EQ(store.PaperList[1]->Width, 55.0);
}

}  // namespace
