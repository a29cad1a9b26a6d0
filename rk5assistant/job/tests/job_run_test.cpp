// A whole scan job over the simulated scanner: preset job 0 makes one
// searchable PDF of the fed sheets in the save folder; faults mid-job keep
// the pages already scanned and leave no temporary file behind.
#include <regex>

#include "app/app_utils.h"
#include "job/tests/job_fixture.h"
#include "ocr/ocr_ctrl.h"

namespace {

// The preset "A4 テキスト付きPDF" (job 4) is the one that extracts text.
TEST_F(JobRunTest, PresetTextPdfJobMakesOneSearchablePdfOfThreeSheetsInTheSaveFolder) {
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << "the OCR engine cannot serve the PDF output: " << reason;
  const char* texts[3] = {"本日の会議は午後三時から", "新しい電話番号のお知らせ", "請求書の金額をご確認ください"};
  for (int i = 0; i < 3; ++i) {
    if (!RenderSheet("s" + std::to_string(i) + ".png", texts[i])) GTEST_SKIP() << "no ImageMagick to print sheets";
    Feed("s" + std::to_string(i) + ".png");
  }
  CLaunchJobInfo* job = jobs_->GetJob(4);
  ASSERT_EQ(job->FileFormat, FILE_FORMAT_PDF_MULTI);
  ASSERT_EQ(job->Extract, 1);
  ASSERT_EQ(RunJob(4), LAUNCH_RETURN_OK);
  EXPECT_EQ(delivered_, 3);
  ASSERT_EQ(host_.SavedFiles.size(), 1u);
  const std::string pdf = host_.SavedFiles[0];
  // <MyDocuments>/無題 + date prefix "%Y-%m-%d-%H-%M-%S-" + counter "01" + ".pdf".
  EXPECT_EQ(pdf.substr(0, Path("docs/").size()), Path("docs/"));
  const std::string name = pdf.substr(Path("docs/").size());
  EXPECT_TRUE(std::regex_match(name, std::regex("無題\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-01\\.pdf"))) << name;
  EXPECT_EQ(FilesIn(Path("docs")).size(), 1u);
  EXPECT_NE(Capture("pdfinfo '" + pdf + "'").find("Pages:           3"), std::string::npos);
  const std::string text = Capture("pdftotext -enc UTF-8 '" + pdf + "' -");
  // The text layer carries the sheets' words.
  for (const char* word : {"会議", "電話番号", "請求書"}) EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  EXPECT_TRUE(FilesIn(Path("tmp")).empty());
  EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
}

// A JPEG job that meets a fault on its second sheet keeps the first page,
// reports the device's message and leaves nothing in the temporary folder.
TEST_F(JobRunTest, FaultMidJobSavesThePagesScannedBefore) {
  if (!RenderSheet("a.png", "first sheet") || !RenderSheet("b.png", "second sheet"))
    GTEST_SKIP() << "no ImageMagick to print sheets";
  const SimSheetFault faults[] = {SimSheetFault::Jam, SimSheetFault::CoverOpen, SimSheetFault::PulledOut,
                                  SimSheetFault::Timeout};
  for (SimSheetFault fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault));
    window_.Clear();
    sim_->WithScanner([](SimScanner& s) {
      s.SetCoverOpen(false);
    });
    Feed("a.png");
    Feed("b.png", fault);
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = FILE_FORMAT_JPEG;
    job->PrefixType = 1;
    job->AceFoldarPath = Path("docs");
    const int result = RunJob(0);
    EXPECT_EQ(result, LAUNCH_RETURN_NG);
    EXPECT_EQ(delivered_, 1);
    EXPECT_EQ(host_.SavedFiles.size(), 1u);
    EXPECT_FALSE(window_.Errors().empty());
    EXPECT_TRUE(FilesIn(Path("tmp")).empty());
  }
}

}  // namespace
