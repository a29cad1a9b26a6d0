// The file-naming dialog without its window: the example, the refused
// names and the job record it fills.
#include "dialogs/file_dlg_logic.h"

#include <gtest/gtest.h>

#include "app/launch_job_info.h"
#include "app/tests/app_fixture.h"

namespace {

// Open loads logic_ from job_, the tests then drive the edit calls and read the fields, or job_
// after Ok. One logic_ serves several Open calls in a test, so Init has to replace the fields of
// the previous job.
class FileNaming : public AppFolders {
 protected:
  // Opens the logic on the job with base name, mode, digits and start.
  void Open(const char* base, int mode, int digits = 3, int start = 1) {
    job_.SaveFileName = J(base);
    job_.PrefixType = mode;
    job_.PrefixNumberDigit = digits;
    job_.PrefixNumberStart = start;
    logic_.SetJobInfo(&job_);
    // A fixed time lets the date examples be compared as literal text; it is set before Init so
    // that nothing is built from the real clock.
    logic_.Now = [this] { return At(2016, 3, 5, 14, 7, 9); };
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(logic_.Init());
  }
  CLaunchJobInfo job_;
  CFileDlgLogic logic_;
};

TEST_F(FileNaming, TheExampleFollowsTheFields) {
  Open("無題", 1, 3, 1);
  EXPECT_EQ(logic_.Example, "無題001");
  logic_.EditStart("12345");  // longer than the digits: its last digits show
  EXPECT_EQ(logic_.Example, "無題345");
  // Leaving the field limits the number to the largest that three digits hold, so 12345 becomes
  // 999 and not the 345 the example showed while typing.
  logic_.StartFocusLost();
  EXPECT_EQ(logic_.StartText, "999");
  EXPECT_EQ(logic_.Example, "無題999");
  // Leading zeros go, a lone zero is a valid start, and an empty field falls back to 1.
  for (auto [typed, left] : {std::pair{"007", "7"}, {"000", "0"}, {"", "1"}}) {
    logic_.EditStart(typed);
    logic_.StartFocusLost();
    EXPECT_EQ(logic_.StartText, left) << typed;
  }
  logic_.EditDigits("0");
  logic_.DigitsFocusLost();
  EXPECT_EQ(logic_.DigitText, "1");

  Open("doc", 1, 9, 100000);
  EXPECT_EQ(logic_.StartText, "100000");
  // Nine digits pad the six of 100000 with three zeros.
  EXPECT_EQ(logic_.Example, "doc000100000");
  logic_.SetMode(0);
  logic_.SetPattern(4);
  // A counter follows the date too, and its width depends on the pattern: four digits for pattern
  // 4, two for pattern 0.
  EXPECT_EQ(logic_.Example, "doc2016-03-05-0001");
  logic_.SetPattern(0);
  EXPECT_EQ(logic_.Example, "doc2016-03-05-14-07-09-01");
  logic_.SetMode(2);
  EXPECT_EQ(logic_.Example, "doc");
}

TEST_F(FileNaming, BadCharactersAreUndoneAsTheyAreTyped) {
  Open("abc", 2);
  // Each try starts from the accepted "abc", so a refusal must bring back that text and move the
  // caret from 3 to 2.
  for (const char* typed : {"ab:c", " abc", "a/b", "a\\b", "a|b", "a\"b", "a*b", "a?b", "a<b"}) {
    std::string text = typed;
    int caret = 3;
    EXPECT_FALSE(logic_.EditBaseName(&text, &caret)) << typed;
    EXPECT_EQ(text, "abc") << typed;
    EXPECT_EQ(caret, 2);
  }
  // The length is given because a plain literal would end at the NUL and hide the character under
  // test.
  std::string nul("a\0b", 3);
  int caret = 2;
  EXPECT_FALSE(logic_.EditBaseName(&nul, &caret));
  // Emptying the name while "nothing" is chosen switches to the date.
  std::string empty;
  EXPECT_TRUE(logic_.EditBaseName(&empty, &caret));
  // An empty base with no suffix would leave no file name at all, so that choice is locked as well
  // as left.
  EXPECT_FALSE(logic_.NothingEnabled);
  EXPECT_EQ(logic_.Mode, 0);
}

TEST_F(FileNaming, ReservedNamesAreRefusedOnOk) {
  // The check applies to the name with its suffix: "COM" with one digit and start 1 becomes COM1
  // and is refused, while "prn" with two digits becomes prn01 and passes, as does "CON" followed
  // by a date. COM10, LPT0 and full-width letters are no device names.
  struct {
    const char* base;
    int mode, digits;
    bool refused;
  } cases[] = {
      {"COM", 1, 1, true},   {"com1", 2, 3, true},  {"Clock$", 2, 3, true}, {"lpt9", 2, 3, true},
      {"nul", 2, 3, true},   {"aux", 2, 3, true},   {"CON", 0, 3, false},  {"COM10", 2, 3, false},
      {"ＣＯＮ", 2, 3, false}, {"LPT0", 2, 3, false}, {"prn", 1, 2, false},
  };
  for (const auto& c : cases) {
    Open(c.base, c.mode, c.digits, 1);
    messages_.texts.clear();
    EXPECT_EQ(logic_.Ok(), !c.refused) << c.base;
    if (c.refused) {
      ASSERT_EQ(messages_.texts.size(), 1u);
      EXPECT_EQ(messages_.texts[0], "ファイル名に使用できない文字列です。ファイル名を変更してください。");
    }
  }
  EXPECT_TRUE(CheckReservedName(std::string("a\0", 2)));
  EXPECT_TRUE(CheckReservedName("a/b"));
}

TEST_F(FileNaming, OkStoresTheFieldsInTheJob) {
  // The blanks come in with the job, since EditBaseName would refuse them as typed.
  Open("  報告", 0);
  logic_.SetMode(1);
  logic_.EditDigits("4");
  logic_.EditStart("12");
  logic_.Overwrite = true;
  logic_.Extract = true;
  ASSERT_TRUE(logic_.Ok());
  EXPECT_EQ(job_.SaveFileName, J("報告"));  // leading blanks removed
  EXPECT_EQ(job_.PrefixType, 1);
  EXPECT_EQ(job_.PrefixNumberDigit, 4);
  EXPECT_EQ(job_.PrefixNumberStart, 12);
  EXPECT_EQ(job_.UpdateFileName, 1);
  EXPECT_EQ(job_.Extract, 1);
  EXPECT_EQ(job_.FileNameChangeAtScan, 0);
  // Other modes store no numbers.
  Open("x", 0);
  logic_.SetPattern(6);
  ASSERT_TRUE(logic_.Ok());
  EXPECT_EQ(job_.PrefixDateTimePattern, 6);
  // Open had put 3 and 1 there, so the zeros show that Ok overwrites the numbers.
  EXPECT_EQ(job_.PrefixNumberDigit, 0);
  EXPECT_EQ(job_.PrefixNumberStart, 0);
  CFileDlgLogic none;
  EXPECT_FALSE(none.Init());
}

}  // namespace
