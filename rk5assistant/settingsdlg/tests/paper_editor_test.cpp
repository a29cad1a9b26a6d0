// The paper-size editor over a store on a real profile file: standard
// entries stay as they are, a new entry needs a unique name, sizes follow
// the unit's limits, renames are recorded for the caller, and Cancel
// throws everything away.
#include "settingsdlg/paper_size_editor.h"

#include "settings/tests/settings_fixture.h"

namespace {

class PaperEditor : public SettingsFile {
 protected:
  void SetUp() override {
    SettingsFile::SetUp();
    store_ = std::make_unique<CPaperSizeManager>(file_);
    ASSERT_EQ(store_->PaperList.size(), 20u);
  }
  // A new entry named and committed; the editor keeps it selected.
  void AddEntry(PaperSizeEditor& editor, const std::string& name) {
    std::string message;
    ASSERT_TRUE(editor.New(editor.Working().Name, &message)) << message;
    ASSERT_TRUE(editor.Commit(name, &message)) << message;
  }

  std::unique_ptr<CPaperSizeManager> store_;
  std::string old_[40], new_[40];
  int count_ = 0;
  PaperRenameList renames_{old_, new_, &count_, 40};
};

TEST_F(PaperEditor, StandardEntriesAreFixedAndNewOnesNeedAUniqueName) {
  PaperSizeEditor editor(store_.get(), J("A4タテ(210x297mm)"), true, &renames_);
  EXPECT_EQ(editor.Current(), 2);
  EXPECT_FALSE(editor.CurrentEditable());
  std::string message;
  EXPECT_TRUE(editor.Commit(J("変えた名前"), &message));  // a standard entry ignores the fields
  EXPECT_EQ(store_->PaperList[2]->Name, J("A4タテ"));

  PaperSizeEditor unknown(store_.get(), "no such text", true, &renames_);
  EXPECT_EQ(unknown.Current(), 0);

  ASSERT_TRUE(editor.New("", &message));
  EXPECT_EQ(editor.Current(), 20);
  EXPECT_TRUE(editor.CurrentEditable());
  EXPECT_EQ(editor.Working().Width, 297);
  EXPECT_EQ(editor.Working().Height, 420);
  // An empty name cannot be left; a taken one neither.
  EXPECT_FALSE(editor.Select(3, "", &message));
  EXPECT_EQ(message, J("登録名を入力してください。"));
  EXPECT_EQ(editor.Current(), 20);
  EXPECT_FALSE(editor.Select(3, J("A4ヨコ"), &message));
  EXPECT_EQ(message, J("A4ヨコ は既に登録されています。"));
  ASSERT_TRUE(editor.Select(3, J("帳票"), &message));
  EXPECT_EQ(store_->PaperList[20]->Type, PAPER_TYPE_USER);
  EXPECT_EQ(editor.ItemText(20), J("帳票(297x420mm)"));
  EXPECT_EQ(count_, 0);  // a first name is no rename

  // A leading blank puts the last accepted name back.
  ASSERT_TRUE(editor.Select(20, "", &message));
  EXPECT_EQ(editor.NameChanged("ab"), "ab");
  EXPECT_EQ(editor.NameChanged(" ab"), "ab");
}

TEST_F(PaperEditor, UnitConversionAndSizeLimits) {
  PaperSizeEditor editor(store_.get(), "", true, &renames_);
  AddEntry(editor, J("用紙"));
  editor.SizeTyped(false, "210");
  editor.SizeTyped(true, "297");
  editor.ChangeUnit(1);
  EXPECT_EQ(PaperSizeText(editor.Working().Width, 1), "8.27");
  EXPECT_EQ(PaperSizeText(editor.Working().Height, 1), "11.69");
  editor.ChangeUnit(0);
  EXPECT_EQ(PaperSizeText(editor.Working().Width, 0), "210.0");
  EXPECT_EQ(PaperSizeText(editor.Working().Height, 0), "297.0");

  struct Typed {
    bool height;
    const char* text;
    const char* kept;
    double value;
  } typed[] = {
      {true, "500", "500", 431.8},   {true, "5a0.5", "50.5", 91.0}, {false, "300", "300", 297.0},
      {false, "1x2", "12", 55.0},    {false, "100.25", "100.25", 100.25},
  };
  for (const Typed& t : typed) {
    EXPECT_EQ(editor.SizeTyped(t.height, t.text), t.kept);
    EXPECT_DOUBLE_EQ(t.height ? editor.Working().Height : editor.Working().Width, t.value) << t.text;
  }
  // Steps of 0.1 mm and 0.01 inch, within the limits.
  editor.StepSize(false, 1);
  EXPECT_NEAR(editor.Working().Width, 100.4, 1e-9);
  editor.SizeTyped(true, "431.8");
  editor.StepSize(true, 1);
  EXPECT_NEAR(editor.Working().Height, 431.8, 1e-9);
  editor.ChangeUnit(1);
  editor.StepSize(true, -1);
  EXPECT_NEAR(editor.Working().Height, 16.99, 1e-9);
  EXPECT_NEAR(PaperMaxHeight(1), 17.0, 1e-9);
  EXPECT_NEAR(PaperMinWidth(1), 55.0 / 25.4, 1e-9);

  // The preview: the longer side takes 60 per cent of the square.
  EXPECT_EQ(PaperPreviewRect(100, 210, 297), QRectF(50 - 60 * 210.0 / 297 / 2, 20, 60 * 210.0 / 297, 60));
  EXPECT_EQ(PaperPreviewRect(100, 297, 210), QRectF(20, 50 - 60 * 210.0 / 297 / 2, 60, 60 * 210.0 / 297));
  EXPECT_TRUE(PaperPreviewRect(100, 0.5, 10).isNull());
}

TEST_F(PaperEditor, RenamesChainAndCancelRestoresTheStore) {
  {
    PaperSizeEditor editor(store_.get(), "", true, &renames_);
    AddEntry(editor, J("用紙1"));
    editor.Save();
  }
  store_ = std::make_unique<CPaperSizeManager>(file_);
  PaperSizeEditor editor(store_.get(), J("用紙1(297x420mm)"), true, &renames_);
  ASSERT_EQ(editor.Current(), 20);
  std::string message;
  ASSERT_TRUE(editor.Commit(J("用紙2"), &message));
  ASSERT_TRUE(editor.Commit(J("用紙3"), &message));
  ASSERT_EQ(count_, 1);
  EXPECT_EQ(old_[0], J("用紙1"));
  EXPECT_EQ(new_[0], J("用紙3"));
  editor.SizeTyped(true, "300");
  ASSERT_TRUE(editor.Commit(J("用紙3"), &message));
  EXPECT_EQ(count_, 1);  // a size alone is no rename

  ASSERT_TRUE(editor.MoveUp(J("用紙3"), &message));
  EXPECT_EQ(store_->PaperList[19]->Name, J("用紙3"));
  editor.Delete();
  EXPECT_EQ(store_->PaperList.size(), 20u);
  editor.Cancel();
  ASSERT_EQ(store_->PaperList.size(), 21u);
  EXPECT_EQ(store_->PaperList[20]->Name, J("用紙1"));
  EXPECT_EQ(store_->PaperList[20]->Height, 420);
  CPaperSizeManager reread(file_);
  ASSERT_EQ(reread.PaperList.size(), 21u);

  // Forty entries fill the list.
  PaperSizeEditor full(&reread, "", false, nullptr);
  for (int i = 0; full.Count() < kPaperListMax; ++i) AddEntry(full, J("紙") + std::to_string(i));
  EXPECT_FALSE(full.New("", &message));
  EXPECT_EQ(message, J("登録件数が一杯です。"));
}

}  // namespace
