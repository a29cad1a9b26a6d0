// The shared engine and document of the OCR control: the settings it hands
// over, the reference counts and a missing library.
#include <unistd.h>

#include <cstdlib>

#include "fake_ocr.h"
#include "platform/codepage.h"
#include "platform/folders.h"

namespace {

template <class T>
T At(const uint8_t* p, size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

TEST_F(OcrTest, ProcessModeAndConversionSettingsAreTheControlsOwn) {
  ASSERT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/temp0.pdf", 73), 0);
  // The process mode: the defaults with the control's fields over them.
  const auto* m = reinterpret_cast<const uint8_t*>(&fake_.setMode);
  struct Field {
    size_t offset, width;
    int64_t value;
  };
  const Field mode[] = {
      {0, 4, 36}, {4, 4, 70}, {8, 4, 2},   // size, mode, the field after the mode
      {12, 1, 0}, {13, 1, 1},              // the two leading flag bytes
      {14, 1, 1}, {15, 1, 0}, {16, 1, 0},  // LowResolution, SpeedMode, Italic
      {17, 1, 0}, {18, 1, 0},              // Ruby, CancelLine
      {20, 4, 5}, {24, 4, 7}, {28, 4, 8}, {32, 4, 9},  // the rest as the defaults give it
  };
  for (const Field& f : mode) {
    const int64_t v = f.width == 4 ? At<int32_t>(m, f.offset) : At<uint8_t>(m, f.offset);
    EXPECT_EQ(v, f.value) << "process mode byte " << f.offset;
  }
  // The conversion settings: 88 bytes, all 0 but five fields.
  ASSERT_EQ(fake_.convInfo.size(), 88u);
  const Field info[] = {{68, 4, 2}, {78, 2, 2}, {80, 2, 2}, {82, 2, 2}, {84, 2, 2}};
  std::vector<uint8_t> rest = fake_.convInfo;
  for (const Field& f : info) {
    const int64_t v = f.width == 4 ? At<int32_t>(fake_.convInfo.data(), f.offset)
                                   : At<int16_t>(fake_.convInfo.data(), f.offset);
    EXPECT_EQ(v, f.value) << "conversion settings byte " << f.offset;
    std::memset(rest.data() + f.offset, 0, f.width);
  }
  EXPECT_EQ(rest, std::vector<uint8_t>(88, 0));
  // Format 10, no password, the path in UTF-16 and the quality.
  EXPECT_EQ(fake_.convertFormat, OCR_CONVERT_FORMAT);
  EXPECT_EQ(fake_.password, nullptr);
  EXPECT_EQ(fake_.convertPath, platform::Utf8ToUtf16(folder_ + "/temp0.pdf"));
  EXPECT_EQ(fake_.quality, 73);
  // Opening the document made the engine when there was none.
  EXPECT_EQ(COcrCtrl::Engine(), &g_fakeEngine);
  EXPECT_EQ(COcrCtrl::EngineUsers(), 1);
}

TEST_F(OcrTest, SecondInitSavePdfOpensNothing) {
  ASSERT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/a.pdf", 80), 0);
  fake_.initConvertRc = 0x10003;  // would fail if it were called
  EXPECT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/b.pdf", 10), 0);
  EXPECT_EQ(fake_.initConvertCalls, 1);
  EXPECT_EQ(fake_.convertPath, platform::Utf8ToUtf16(folder_ + "/a.pdf"));
  EXPECT_EQ(fake_.quality, 80);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 2);
  // The first close only counts; the last closes the document.
  EXPECT_EQ(COcrCtrl::TerminateSavePDF(&context_), 0);
  EXPECT_EQ(fake_.terminateCalls, 0);
  EXPECT_EQ(COcrCtrl::ConvertHandle(), 5);
  EXPECT_EQ(COcrCtrl::TerminateSavePDF(&context_), 0);
  EXPECT_EQ(fake_.terminateCalls, 1);
  EXPECT_EQ(COcrCtrl::ConvertHandle(), -1);
  // Below zero nothing is closed again.
  EXPECT_EQ(COcrCtrl::TerminateSavePDF(&context_), 0);
  EXPECT_EQ(fake_.terminateCalls, 1);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
}

TEST_F(OcrTest, NestedUsersShareOneEngine) {
  ASSERT_EQ(COcrCtrl::Init(&context_), 0);
  ASSERT_EQ(COcrCtrl::Init(&context_), 0);
  QD_IM_IMAGE* page = Page(16, 4, 8);
  fake_.rotateRc = 256;
  ASSERT_EQ(COcrCtrl::AutoRotate(&context_, page, 1), 0);  // a third user for the page
  ASSERT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/a.pdf", 80), 0);
  EXPECT_EQ(fake_.getEngineCalls, 1);
  EXPECT_EQ(COcrCtrl::EngineUsers(), 2);
  EXPECT_EQ(COcrCtrl::Terminate(&context_), 0);
  EXPECT_EQ(fake_.releaseCalls, 0);
  EXPECT_EQ(COcrCtrl::Terminate(&context_), 0);
  EXPECT_EQ(fake_.releaseCalls, 1);
  EXPECT_EQ(COcrCtrl::Engine(), nullptr);
  EXPECT_EQ(COcrCtrl::Terminate(&context_), 0);  // below zero: back to 0
  EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
  EXPECT_EQ(fake_.releaseCalls, 1);
}

TEST_F(OcrTest, FailedStartsCountBackAndReport) {
  struct Case {
    int FakeOcr::*rc;
    int32_t status;
    const char* log;
  } cases[] = {
      {&FakeOcr::defModeRc, OCR_STS_DEF_PROCESS_MODE, "COcrCtrl::Init() TYRGetDefProcessMode() error. code:00000002"},
      {&FakeOcr::setModeRc, OCR_STS_SET_PROCESS_MODE, "COcrCtrl::Init() TYRSetProcessMode() error. code:00000002"},
      {&FakeOcr::getEngineRc, OCR_STS_GET_ENGINE, "COcrCtrl::Init() TYRGetEngine() error. code:00000002"},
  };
  for (const Case& c : cases) {
    fake_ = FakeOcr{};
    reports_.codes.clear();
    fake_.*c.rc = 2;
    EXPECT_EQ(COcrCtrl::Init(&context_), c.status);
    EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
    EXPECT_EQ(COcrCtrl::Engine(), nullptr);
    EXPECT_EQ(reports_.codes, std::vector<uint32_t>{static_cast<uint32_t>(c.status)});
    EXPECT_NE(Log().find(c.log), std::string::npos) << c.log;
  }
  // The document's steps: a failure after the open closes it again.
  struct DocCase {
    int FakeOcr::*rc;
    int32_t status;
    int closes;
  } docs[] = {
      {&FakeOcr::initConvertRc, OCR_STS_INIT_CONVERT, 0},
      {&FakeOcr::convInfoRc, OCR_STS_CONV_INFO, 1},
      {&FakeOcr::qualityRc, OCR_STS_PDF_QUALITY, 1},
  };
  for (const DocCase& c : docs) {
    fake_ = FakeOcr{};
    fake_.*c.rc = 0x1001001;
    EXPECT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/a.pdf", 80), c.status);
    EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
    EXPECT_EQ(COcrCtrl::ConvertHandle(), -1);
    EXPECT_EQ(fake_.terminateCalls, c.closes);
  }
  // A path that is not UTF-8 is refused before anything is opened.
  fake_ = FakeOcr{};
  EXPECT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/\xff.pdf", 80), OCR_STS_PATH);
  EXPECT_EQ(fake_.initConvertCalls, 0);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
}

// Without the libraries every step fails with its status and a clear log
// line; nothing crashes.
TEST_F(OcrTest, MissingLibrariesGiveTheStatusOfEachStep) {
  std::string missing;
  const OcrLibrary absent = LoadOcrLibrary(folder_, &missing);
  EXPECT_NE(missing.find(folder_ + "/libtyrocr.so: cannot be loaded"), std::string::npos) << missing;
  EXPECT_NE(missing.find(folder_ + "/libzqcnvfn.so: cannot be loaded"), std::string::npos) << missing;
  // A relative folder is never searched.
  LoadOcrLibrary("lib", &missing);
  EXPECT_NE(missing.find("the program's folder is unknown"), std::string::npos);

  SetOcrLibrary(&absent);
  EXPECT_EQ(COcrCtrl::Init(&context_), OCR_STS_DEF_PROCESS_MODE);
  EXPECT_NE(Log().find("TYRGetDefProcessMode() error. code:ffffffff"), std::string::npos);
  EXPECT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/a.pdf", 80), OCR_STS_INIT_CONVERT);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
  QD_IM_IMAGE* page = Page(8, 8, 8);
  const std::vector<uint8_t> before = Pixels(page);
  EXPECT_EQ(COcrCtrl::AutoRotate(&context_, page, 1), OCR_STS_DEF_PROCESS_MODE);
  EXPECT_EQ(Pixels(page), before);
  EXPECT_EQ(SaveSinglePagePdf(&context_, page, folder_ + "/b.pdf", 1, 0, 80), OCR_STS_INIT_CONVERT);
}

// The process's own table comes from the program's folder only; what is
// not there is logged once by its full path.
TEST_F(OcrTest, ProgramFolderIsTheOnlyPlaceLooked) {
  const std::string bin = platform::GetProgramFolder();
  ASSERT_NE(access((bin + "/libtyrocr.so").c_str(), F_OK), 0) << "the engine lies beside the tests";
  SetOcrLibrary(nullptr);
  EXPECT_EQ(COcrCtrl::Init(&context_), OCR_STS_DEF_PROCESS_MODE);
  EXPECT_NE(Log().find("COcrCtrl: OCR library missing: " + bin + "/libtyrocr.so: cannot be loaded"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find(bin + "/libzqcnvfn.so: cannot be loaded"), std::string::npos);
}

// The real libraries of the build, when they are there: both load, and the
// engine half names what it does not serve yet.
TEST(OcrLibraryTest, BuildLibrariesLoadByAbsolutePath) {
  const std::string lib = std::string(std::getenv("TYR_BINARY_DIR")) + "/lib";
  if (access((lib + "/libtyrocr.so").c_str(), R_OK) != 0 || access((lib + "/libzqcnvfn.so").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the engine and the driver are not built";
  std::string missing;
  const OcrLibrary real = LoadOcrLibrary(lib, &missing);
  EXPECT_EQ(missing.find("cannot be loaded"), std::string::npos) << missing;
  EXPECT_EQ(missing.find("libzqcnvfn.so"), std::string::npos) << missing;
  tagTYRProcMode mode{};
  mode.size = 36;
  EXPECT_EQ(real.GetDefProcessMode(&mode), 0);
  EXPECT_EQ(mode.sizeClass, 3);
  if (!missing.empty()) std::printf("not yet served:\n%s", missing.c_str());
}

}  // namespace
