// A whole scan job over the simulated scanner: preset job 0 makes one
// searchable PDF of the fed sheets in the save folder; faults mid-job keep
// the pages already scanned and leave no temporary file behind.
#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"

#include "app/app_utils.h"
#include "app/run_folder.h"
#include "job/console_progress.h"
#include "job/tests/job_fixture.h"
#include "device/status_level.h"
#include "ocr/ocr_ctrl.h"
#include "ocr/ocr_library.h"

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
  EXPECT_TRUE(WorkFiles().empty());
  EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
}

// An image job with automatic rotation when the OCR engine cannot be
// loaded: one report about the engine, and every page saved as it came.
TEST_F(JobRunTest, AMissingEngineIsReportedOnceAndThePagesAreSaved) {
  if (!RenderSheet("a.png", "upright")) GTEST_SKIP() << "no ImageMagick to print sheets";
  for (int i = 0; i < 3; ++i) Feed("a.png");
  static const OcrLibrary missing = LoadOcrLibrary(Path("no-such-folder"), nullptr);
  SetOcrLibrary(&missing);
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->AceFoldarPath = Path("docs");
  profiles_->GetCurrentInfo(0)->Rotation = 4;
  const int result = RunJob(0);
  SetOcrLibrary(nullptr);
  EXPECT_EQ(result, LAUNCH_RETURN_OK);
  EXPECT_EQ(window_.Errors(), std::vector<int32_t>{OCR_STS_ENGINE_MISSING});
  EXPECT_EQ(FilesIn(Path("docs")).size(), 3u);
  EXPECT_NE(GetScanErrorText(OCR_STS_ENGINE_MISSING, nullptr).find("OCRエンジン"), std::string::npos);
}

// A JPEG job that meets a fault on its second sheet keeps the first page,
// reports the device's message and leaves nothing in the work folders.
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
    EXPECT_TRUE(WorkFiles().empty());
  }
}

// What a failed save leaves: the pages in a work folder of that run only,
// named in a message, and the job's stored sequence number where it was.
struct KeptPages {
  std::string folder;
  std::vector<std::string> files;
};

class SaveFailureTest : public JobRunTest {
 protected:
  // Scans two sheets with numbered JPEG names through job 0 as set up.
  int RunNumberedJob(const std::function<void(CLaunchJobInfo*)>& setUp) {
    messages_.texts.clear();
    Feed("a.png");
    Feed("b.png");
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = FILE_FORMAT_JPEG;
    job->PrefixType = 1;
    job->PrefixNumberDigit = 3;
    job->PrefixNumberStart = 5;
    job->UpdateFileName = 0;
    job->AceFoldarPath = Path("docs");
    jobs_->SaveJob(0);
    setUp(job);
    return RunJob(0);
  }
  std::string StoredNumber() { return platform::GetProfileString(jobs_->FileName, "ProgramData0", "PrefixNumberStart"); }
  // The run folder a message names, with its files.
  KeptPages Kept() {
    KeptPages kept;
    const std::string runs = Path("state/lumidesk/scans/");
    for (const std::string& text : messages_.texts) {
      const size_t at = text.find(runs);
      if (at != std::string::npos) kept.folder = text.substr(at);
    }
    if (!kept.folder.empty()) kept.files = FilesIn(kept.folder);
    std::sort(kept.files.begin(), kept.files.end());
    return kept;
  }
};

TEST_F(SaveFailureTest, PagesThatCannotBeSavedAreKeptInTheirRunsFolderAndTheRunFails) {
  if (!RenderSheet("a.png", "first sheet") || !RenderSheet("b.png", "second sheet"))
    GTEST_SKIP() << "no ImageMagick to print sheets";
  const struct {
    const char* name;
    std::function<void(CLaunchJobInfo*)> setUp;
    int result;
  } cases[] = {
      {"missing save folder (not made)", [this](CLaunchJobInfo* job) { job->AceFoldarPath = Path("docs/gone"); },
       LAUNCH_RETURN_NG},
      {"name taken, overwriting refused", [this](CLaunchJobInfo*) { std::ofstream(Path("docs/無題005.jpg")) << "mine"; },
       LAUNCH_RETURN_CANCEL},
      {"path too long", [](CLaunchJobInfo* job) { job->SaveFileName = std::string(260, 'n'); }, LAUNCH_RETURN_NG},
  };
  std::vector<KeptPages> runs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(RunNumberedJob(c.setUp), c.result);
      EXPECT_EQ(delivered_, 2);
      EXPECT_TRUE(host_.SavedFiles.empty());
      const KeptPages kept = Kept();
      ASSERT_EQ(kept.files.size(), 2u) << kept.folder;
      EXPECT_EQ(kept.files[0], kept.folder + "temp0.jpg");
      EXPECT_EQ(kept.files[1], kept.folder + "temp1.jpg");
      EXPECT_EQ(StoredNumber(), "5");
      EXPECT_EQ(jobs_->GetJob(0)->PrefixNumberStart, 5);
      runs.push_back(kept);
    }
  }
  // No run reuses another's folder, and what each kept is still there.
  for (size_t i = 0; i < runs.size(); ++i) {
    for (size_t j = i + 1; j < runs.size(); ++j) EXPECT_NE(runs[i].folder, runs[j].folder);
    std::vector<std::string> now = FilesIn(runs[i].folder);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, runs[i].files);
  }
}

// A run that saves moves the stored sequence number past its files and
// leaves no work folder behind; one that saves only its first page stores
// the number after that page.
TEST_F(SaveFailureTest, TheStoredSequenceNumberFollowsTheFilesWritten) {
  if (!RenderSheet("a.png", "first sheet") || !RenderSheet("b.png", "second sheet"))
    GTEST_SKIP() << "no ImageMagick to print sheets";
  EXPECT_EQ(RunNumberedJob([](CLaunchJobInfo*) {}), LAUNCH_RETURN_OK);
  EXPECT_EQ(host_.SavedFiles.size(), 2u);
  EXPECT_EQ(StoredNumber(), "7");
  EXPECT_TRUE(WorkFiles().empty());
  EXPECT_EQ(Kept().folder, "");

  // The second name is taken by a read-only file: the page is not saved.
  const int result = RunNumberedJob([this](CLaunchJobInfo* job) {
    const std::string taken = Path("docs/無題006.jpg");
    std::ofstream(taken) << "mine";
    chmod(taken.c_str(), 0444);
    job->UpdateFileName = 1;
  });
  EXPECT_EQ(result, LAUNCH_RETURN_CANCEL);
  EXPECT_EQ(host_.SavedFiles.size(), 1u);
  EXPECT_EQ(StoredNumber(), "6");
  EXPECT_EQ(Kept().files.size(), 1u);
}

// The headless program's progress lines: a sheet that jammed is printed
// as failed, the one before it as read.
TEST_F(JobRunTest, ConsoleReportsAJammedSheetAsFailed) {
  if (!RenderSheet("a.png", "first sheet") || !RenderSheet("b.png", "second sheet"))
    GTEST_SKIP() << "no ImageMagick to print sheets";
  Feed("a.png");
  Feed("b.png", SimSheetFault::Jam);
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->AceFoldarPath = Path("docs");
  std::vector<std::string> lines;
  std::mutex mutex;
  ConsoleProgress console(
      [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
      },
      nullptr);
  ctx_->progressWindow = &console;
  ctx_->errorWindow = &console;
  CJobRunner runner(ctx_, host_, papers_.get(), nullptr);
  EXPECT_EQ(runner.ExecJob_Scan(profiles_->GetCurrentInfo(0), 0, job), LAUNCH_RETURN_NG);
  std::lock_guard<std::mutex> lock(mutex);
  auto printed = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(printed("1枚目 スキャン完了"));
  EXPECT_TRUE(printed("2枚目 スキャン失敗"));
  EXPECT_FALSE(printed("2枚目 スキャン完了"));
}

// A page that no format can write fails the run instead of vanishing, and
// the run's count of transferred pages leaves it out.
TEST_F(JobRunTest, APageWithoutAnOutputFormatFailsTheRun) {
  if (!RenderSheet("a.png", "first sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  Feed("a.png");
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = 12;
  job->AceFoldarPath = Path("docs");
  EXPECT_EQ(RunJob(0), LAUNCH_RETURN_NG);
  EXPECT_TRUE(host_.SavedFiles.empty());
  intptr_t counted = -1;
  for (const RecordingWindow::Message& m : window_.Messages())
    if (m.message == WM_SCAN_TRANSFER_COUNT) counted = m.wParam;
  EXPECT_EQ(counted, 0);  // "0 ページ転送完了"
}

// A PDF job whose second page cannot be converted (memory runs out in the
// conversion) is told that memory is short, ends the run as failed and
// keeps every sheet that left the feeder as an image, named in the
// message; nothing half-made reaches the save folder.
TEST_F(JobRunTest, PagesOfAPdfThatCannotBeMadeAreKeptAsImages) {
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << "the OCR engine cannot serve the PDF output: " << reason;
  sim_->WithScanner([](SimScanner& s) { s.feedCount = 0; });
  for (int n = 0; n < 4; ++n) {
    if (!RenderSheet("p" + std::to_string(n) + ".png", "page " + std::to_string(n)))
      GTEST_SKIP() << "no ImageMagick to print sheets";
    Feed("p" + std::to_string(n) + ".png");
  }
  // The second page cannot be converted: the document with the first one
  // is no whole PDF either.
  OcrLibrary failing = GetOcrLibrary(nullptr);
  static decltype(failing.ExecConvert) real;
  static int calls;
  real = failing.ExecConvert;
  calls = 0;
  failing.ExecConvert = [](int handle, void* engine, const BITMAPINFOHEADER* image, const _TYR_FlatRegn* regions,
                           int page) { return ++calls == 1 ? real(handle, engine, image, regions, page) : 1; };
  SetOcrLibrary(&failing);
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_PDF_MULTI;
  job->Extract = 0;
  job->AceFoldarPath = Path("docs");
  EXPECT_EQ(RunJob(0), LAUNCH_RETURN_NG);
  UseBuildEngine(&reason);
  const uint32_t fed = sim_->WithScanner([](SimScanner& s) { return s.feedCount; });
  EXPECT_GE(fed, 2u);
  EXPECT_LT(fed, 4u);  // the run ended after the failed page
  EXPECT_EQ(static_cast<uint32_t>(delivered_), fed);
  EXPECT_TRUE(host_.SavedFiles.empty());
  EXPECT_TRUE(FilesIn(Path("docs")).empty());
  const std::vector<int32_t> errors = window_.Errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(), QDIM_STS_MEMORY_ERR), errors.end());
  ASSERT_GE(messages_.texts.size(), 2u);
  EXPECT_EQ(messages_.texts[0], "PDFファイル作成に失敗しました。");
  const std::string told = "パソコンのメモリが不足したため、スキャンを中止しました。\r\n"
                           "保存されなかった画像は次のフォルダに残してあります。\r\n";
  ASSERT_EQ(messages_.texts.back().rfind(told, 0), 0u) << messages_.texts.back();
  const std::string folder = messages_.texts.back().substr(told.size());
  std::vector<std::string> pages = FilesIn(folder);
  std::sort(pages.begin(), pages.end());
  std::vector<std::string> expected;
  for (uint32_t n = 1; n <= fed; ++n) expected.push_back(folder + "page000" + std::to_string(n) + ".jpg");
  EXPECT_EQ(pages, expected);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
  // The run's count of pages transferred leaves out those of the document
  // that was not made.
  intptr_t counted = -1;
  for (const RecordingWindow::Message& m : window_.Messages())
    if (m.message == WM_SCAN_TRANSFER_COUNT) counted = m.wParam;
  EXPECT_EQ(counted, 0);
}

// A page of the open document whose image cannot be kept in the run's
// folder stops the run, since a later failure of the document would lose
// it. When that page is the last sheet's, the document is whole with every
// sheet and the run succeeded: it says nothing of a stopped scan. When
// sheets follow, the run was stopped, and says so.
TEST_F(JobRunTest, AnUnkeptPageOfAWholeDocumentFailsTheRunOnlyWhenItStoppedIt) {
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << "the OCR engine cannot serve the PDF output: " << reason;
  for (int n = 0; n < 3; ++n)
    if (!RenderSheet("p" + std::to_string(n) + ".png", "page " + std::to_string(n)))
      GTEST_SKIP() << "no ImageMagick to print sheets";
  struct Case {
    int sheets, unkept;  // the page whose image cannot be kept
    int result;
  } cases[] = {{2, 2, LAUNCH_RETURN_OK}, {3, 2, LAUNCH_RETURN_NG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheets);
    sim_->WithScanner([](SimScanner& s) { s.feedCount = 0; });
    for (int n = 0; n < c.sheets; ++n) Feed("p" + std::to_string(n) + ".png");
    // While the page before it is converted, the name of that page's image
    // is taken by a folder.
    OcrLibrary blocking = GetOcrLibrary(nullptr);
    static decltype(blocking.ExecConvert) real;
    static int unkept;
    real = blocking.ExecConvert, unkept = c.unkept;
    blocking.ExecConvert = [](int handle, void* engine, const BITMAPINFOHEADER* image, const _TYR_FlatRegn* regions,
                              int page) {
      if (page + 2 == unkept) {
        char name[32];
        std::snprintf(name, sizeof name, "page%04d.jpg", unkept);
        mkdir((CurrentRunFolder() + name).c_str(), 0700);
      }
      return real(handle, engine, image, regions, page);
    };
    SetOcrLibrary(&blocking);
    messages_.texts.clear();
    host_.SavedFiles.clear();
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = FILE_FORMAT_PDF_MULTI;
    job->Extract = 0;
    job->AceFoldarPath = Path("docs");
    const int result = RunJob(0);
    UseBuildEngine(&reason);
    // On a busy machine the scan may keep that page's image, or feed the
    // last sheet, before the conversion takes the image's name: then the
    // run may end whole, and says so only with a document of every sheet.
    if (c.result == LAUNCH_RETURN_OK) EXPECT_EQ(result, LAUNCH_RETURN_OK);
    const std::string told = messages_.texts.empty() ? "" : messages_.texts.back();
    if (result == LAUNCH_RETURN_OK) {
      EXPECT_EQ(told.find("スキャンを中止しました"), std::string::npos) << told;
      ASSERT_EQ(host_.SavedFiles.size(), 1u);
      EXPECT_NE(Capture("pdfinfo '" + host_.SavedFiles[0] + "'").find("Pages:           " + std::to_string(c.sheets)),
                std::string::npos);
    } else {
      EXPECT_EQ(result, LAUNCH_RETURN_NG);
      EXPECT_NE(told.find("スキャンを中止しました"), std::string::npos) << told;
    }
    for (const std::string& file : FilesIn(Path("docs"))) ::unlink(file.c_str());
  }
}

// A state folder that cannot be written (its place is taken) puts the
// runs into the temporary folder: pages kept there are named with the
// warning that a restart may empty it, and the log says so.
TEST_F(JobRunTest, PagesKeptInTheTemporaryFolderAreToldToBeMoved) {
  if (!RenderSheet("a.png", "first sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  ASSERT_TRUE(platform::WriteFileAtomic(Path("state/lumidesk"), "not a folder"));
  Feed("a.png");
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->AceFoldarPath = Path("docs/gone");  // not made: the page is kept
  EXPECT_EQ(RunJob(0), LAUNCH_RETURN_NG);
  ASSERT_FALSE(messages_.texts.empty());
  const std::string& text = messages_.texts.back();
  std::string temp = platform::GetPrivateTempFolder();
  const std::string kept = "ファイルの保存に失敗しました。\r\n保存できたファイルはありません。\r\n"
                           "保存されなかった画像は次のフォルダに残してあります。\r\n" + temp + "/scans/kept-";
  EXPECT_EQ(text.rfind(kept, 0), 0u) << text;
  EXPECT_NE(text.find("\r\n（状態フォルダ " + Path("state/lumidesk") + " に書き込めないため、一時フォルダに置いています。"),
            std::string::npos)
      << text;
  std::string log;
  for (const std::string& file : FilesIn(temp))
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".log") == 0) log += Capture("cat '" + file + "'");
  EXPECT_NE(platform::Cp932ToUtf8(log).find("状態フォルダに書き込めないため"), std::string::npos) << log;
}

// Page processing that runs out of memory on the third of six sheets fed
// continuously: the four sheets that left the feeder (the fourth was being
// read) are all saved, the third as far as it was processed; the run
// fails, and the message and the error log say what failed, which sheet is
// unfinished and where the files are.
class FailedProcessingTest : public JobRunTest {
 protected:
  int RunSixSheets(int format) {
    sim_->WithScanner([](SimScanner& s) { s.feedCount = 0; });
    for (int i = 0; i < 6; ++i) Feed("a.png");
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = format;
    job->Extract = 0;
    job->PrefixType = 1;
    job->AceFoldarPath = Path("docs");
    profiles_->GetCurrentInfo(0)->TransferMode = 1;
    FailingProcessing::On(3, &window_, 4);
    const int result = RunJob(0);
    FailingProcessing::Off();
    return result;
  }
  // What the run told: its last message and the error log.
  void ExpectToldAbout(size_t files) {
    EXPECT_EQ(window_.Errors(), std::vector<int32_t>{QDIM_STS_MEMORY_ERR});
    ASSERT_FALSE(messages_.texts.empty());
    const std::string& text = messages_.texts.back();
    EXPECT_EQ(text.rfind("パソコンのメモリが不足したため、スキャンを中止しました。\r\n"
                         "3枚目の原稿は画像処理を最後まで行えなかったため、処理の途中の画像のまま出力しました。\r\n"
                         "スキャンした" + std::to_string(files) + "個のファイルは次のフォルダに保存しました。\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(Path("docs")), std::string::npos) << text;
    std::string log;
    for (const std::string& file : FilesIn(Path("state")))
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ".log") == 0) log += Capture("cat '" + file + "'");
    EXPECT_NE(log.find("sheet=3"), std::string::npos) << log;
    EXPECT_NE(log.find(Path("docs")), std::string::npos) << log;
  }
};

TEST_F(FailedProcessingTest, AnImageJobSavesEverySheetThatLeftTheFeeder) {
  if (!RenderSheet("a.png", "one of six sheets")) GTEST_SKIP() << "no ImageMagick to print sheets";
  EXPECT_EQ(RunSixSheets(FILE_FORMAT_JPEG), LAUNCH_RETURN_NG);
  EXPECT_EQ(sim_->WithScanner([](SimScanner& s) { return s.feedCount; }), 4u);
  EXPECT_EQ(delivered_, 4);
  EXPECT_EQ(host_.SavedFiles.size(), 4u);
  EXPECT_EQ(FilesIn(Path("docs")).size(), 4u);
  EXPECT_TRUE(WorkFiles().empty());
  ExpectToldAbout(4);
}

TEST_F(FailedProcessingTest, APdfJobHoldsEverySheetThatLeftTheFeeder) {
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << "the OCR engine cannot serve the PDF output: " << reason;
  if (!RenderSheet("a.png", "one of six sheets")) GTEST_SKIP() << "no ImageMagick to print sheets";
  EXPECT_EQ(RunSixSheets(FILE_FORMAT_PDF_MULTI), LAUNCH_RETURN_NG);
  EXPECT_EQ(delivered_, 4);
  ASSERT_EQ(host_.SavedFiles.size(), 1u);
  EXPECT_NE(Capture("pdfinfo '" + host_.SavedFiles[0] + "'").find("Pages:           4"), std::string::npos);
  EXPECT_TRUE(WorkFiles().empty());
  ExpectToldAbout(1);
}

}  // namespace

