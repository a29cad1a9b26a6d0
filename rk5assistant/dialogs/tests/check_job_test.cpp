// The check of a job against the application it starts.
#include "dialogs/check_job_logic.h"

#include <gtest/gtest.h>

#include "app/message_service.h"
#include "app/tests/app_fixture.h"

namespace {

// Check runs CheckJobForApp on a job and a profile the fixture owns and gives the answer a user
// would give, so a test can read both what was asked and what was stored afterwards.
class CheckJob : public AppFolders {
 protected:
  void SetUp() override {
    AppFolders::SetUp();
    job_.StartUp = 1;
    // From here on each value is one the postcard test sees replaced, for example Resolution 2 by
    // 1 and Compress 4 by 2.
    job_.FileFormat = 0;
    job_.Compress = 4;
    profile_.ScanType = 2;
    profile_.PaperName = J("A4タテ");
    profile_.ScanMode = 3;
    profile_.Resolution = 2;
  }
  // Returns the result of CheckJobForApp: in these tests 0 when nothing was asked, 1 after IDOK
  // and 2 after IDCANCEL. The count starts anew on each call, but the texts stay from the last
  // question, so they belong to this call only when asked_ is 1.
  int Check(int answer) {
    asked_ = 0;
    return CheckJobForApp(&job_, &profile_, [&](const CCheckJobLogic& logic) {
      ++asked_;
      texts_ = logic.NewValueTexts();
      accepted_ = logic.AcceptedTexts();
      message_ = logic.MessageText();
      return answer;
    });
  }
  CLaunchJobInfo job_;
  ProfileInfo profile_;
  int asked_ = 0;
  std::array<std::string, 7> texts_, accepted_;
  std::string message_;
};

TEST_F(CheckJob, ThePostcardApplicationGetsWhatItAccepts) {
  job_.SetApplicationName(J("はがき Filoquick"));
  // Cancelling goes first because it must leave the job unfit; otherwise the IDOK call below would
  // have nothing to change.
  EXPECT_EQ(Check(IDCANCEL), 2);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(profile_.ScanType, 2);  // cancelled: nothing changed
  EXPECT_EQ(job_.FileFormat, 0);
  EXPECT_EQ(platform::Cp932ToUtf8(message_),
            "<はがき Filoquick>で起動するには\n以下の項目の変更が必要です。\n各設定を推奨値に変更し、保存します。");
  // A leading "*" marks a value that would change; item 4 is left out because it already fits.
  for (int n : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(texts_[n].substr(0, 1), "*") << platform::Cp932ToUtf8(texts_[n]);
  EXPECT_EQ(platform::Cp932ToUtf8(texts_[4]), "なし");  // blank-page removal was off already
  EXPECT_EQ(platform::Cp932ToUtf8(texts_[1]), "*はがきタテ");
  EXPECT_EQ(platform::Cp932ToUtf8(texts_[5]), "*JPEG");
  EXPECT_EQ(platform::Cp932ToUtf8(texts_[6]), "*中(3)");
  EXPECT_EQ(platform::Cp932ToUtf8(accepted_[1]), "「はがきタテ」のみ");
  EXPECT_EQ(platform::Cp932ToUtf8(accepted_[6]), "最低(1)～中(3)");

  EXPECT_EQ(Check(IDOK), 1);
  EXPECT_EQ(profile_.ScanType, 1);
  EXPECT_EQ(profile_.PaperName, J("はがきタテ"));
  EXPECT_EQ(profile_.ScanMode, 1);
  EXPECT_EQ(profile_.Resolution, 1);
  EXPECT_EQ(job_.FileFormat, 3);
  // 2 is stored for what the text showed as 中(3), the upper end of the accepted range.
  EXPECT_EQ(job_.Compress, 2);
  EXPECT_EQ(Check(IDOK), 0);  // now it fits: no dialog
  EXPECT_EQ(asked_, 0);
}

TEST_F(CheckJob, TheFilingApplicationTakesNoPdf) {
  job_.SetApplicationName("Filoquick");
  job_.FileFormat = 3;
  EXPECT_EQ(Check(IDOK), 0);
  EXPECT_EQ(asked_, 0);
  job_.FileFormat = 0;
  profile_.ScanMode = 0;  // bi-level
  // Format 0 is the one refused here; for this bi-level scan BMP is proposed, which is stored as
  // 4.
  EXPECT_EQ(Check(IDOK), 1);
  EXPECT_EQ(platform::Cp932ToUtf8(texts_[5]), "*BMP");
  EXPECT_NE(texts_[0].substr(0, 1), "*");
  EXPECT_EQ(platform::Cp932ToUtf8(accepted_[5]), "「PDF」以外");
  EXPECT_EQ(job_.FileFormat, 4);
}

TEST_F(CheckJob, OnlyJobsThatSaveAndStartABuiltInApplicationAreChecked) {
  // Each pair breaks one condition: the first three have a StartUp other than 1, the last two have
  // StartUp 1 with an application that is not built in or is the mail entry.
  for (auto [startUp, app] : {std::pair{0, "Velto! Cardwise"}, {2, "Velto! Cardwise"}, {9, "Velto! Cardwise"},
                              {1, "新規メール"}, {1, "viewer"}}) {
    job_.StartUp = startUp;
    job_.SetApplicationName(J(app));
    EXPECT_EQ(Check(IDOK), 0) << startUp << app;
    EXPECT_EQ(asked_, 0);
  }
}

}  // namespace
