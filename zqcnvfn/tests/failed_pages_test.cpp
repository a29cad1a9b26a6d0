// What a job with a failed page leaves, as a caller of the flat interface
// meets it, with the real PDF, text and CSV writers: a finish that reports
// failure leaves the caller's file as it was; a finish that reports
// success has published a readable document of the pages that converted,
// each failed page having been reported when it failed.
#include <algorithm>
#include <functional>

#include "pdf_fixture.h"

namespace {

uint32_t White(int, int) { return 0xFFFFFF; }

constexpr const char* kOld = "the caller's own file";

class FailedPages : public PdfJobTest {
 protected:
  void SetUp() override {
    PdfJobTest::SetUp();
    zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});
  }

  std::string Read(const std::string& name) const {
    std::string bytes;
    platform::ReadWholeFile(Output(name).string(), &bytes);
    return bytes;
  }

  // Whether the output is a readable document of its format, and its text.
  bool Readable(const std::string& name, int format, std::string* text) {
    const std::string path = Output(name).string();
    if (format == ZQCNV_FORMAT_TEXT || format == ZQCNV_FORMAT_CSV) {
      *text = Read(name);
      return *text != kOld;
    }
    std::string report;
    if (!zqtest::QpdfCheck(path, &report)) return false;
    *text = Tool({"pdftotext", "-enc", "UTF-8", path, "-"});
    return true;
  }
};

struct Format {
  const char* name;
  int code;
  bool textRead;  // the output gives its text back
  bool pdf;
};
const Format kFormats[] = {
    {"PDF visible text", ZQCNV_FORMAT_PDF_VISIBLE, true, true},
    {"PDF", ZQCNV_FORMAT_PDF, true, true},
    {"PDF high compression", ZQCNV_FORMAT_PDF_HIGHCOMP, true, true},
    {"PDF high compression, no text", 25, false, true},
    {"text", ZQCNV_FORMAT_TEXT, true, false},
    {"CSV", ZQCNV_FORMAT_CSV, true, false},
};

// Pages that fail in the driver (no page image, a null engine, a 48-bit
// image) are reported when they fail; the finish publishes the pages that
// converted and reports success. A job none of whose pages converted
// reports its page's failure and leaves the caller's file as it was.
TEST_F(FailedPages, TheFinishPublishesTheConvertedPagesOrNothing) {
  auto image = Dib(400, 200, 24, 200, White);
  std::vector<uint8_t> deepBytes = image->Bytes();
  reinterpret_cast<BITMAPINFOHEADER*>(deepBytes.data())->biBitCount = 48;
  GlobalDib deep(deepBytes);
  using Convert = std::function<int(int handle, const _TYR_FlatRegn*, int page)>;
  struct Failure {
    const char* what;
    Convert convert;
    int code;
    bool pdfOnly;  // text and CSV take no page image
  } failures[] = {
      {"no page image",
       [&](int h, const _TYR_FlatRegn* r, int p) { return TYRExecConvert(h, engine_.Handle(), nullptr, r, p); }, 2,
       true},
      {"no engine", [&](int h, const _TYR_FlatRegn* r, int p) { return TYRExecConvert(h, nullptr, Header(image), r, p); },
       ZQCNV_ERR_ENGINE, false},
      {"48-bit image",
       [&](int h, const _TYR_FlatRegn* r, int p) { return TYRExecConvert(h, engine_.Handle(), deep.get(), r, p); },
       ZQCNV_ERR_DEPTH, false},
  };
  for (const Format& format : kFormats) {
    for (const Failure& failure : failures) {
      if (failure.pdfOnly && !format.pdf) continue;
      SCOPED_TRACE(std::string(format.name) + ", " + failure.what);
      const std::string name = "out";
      FlatRegions first, second, third;
      first.Add(20, 20, 360, 40, 0, engine_.FlatChain(u"Alpha"));
      second.Add(20, 20, 360, 40, 0, engine_.FlatChain(u"Bravo"));
      third.Add(20, 20, 360, 40, 0, engine_.FlatChain(u"Charlie"));

      // The last page fails: the document holds the first two.
      ASSERT_TRUE(platform::WriteFileAtomic(Output(name).string(), kOld));
      int handle = Start(name, format.code);
      ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), first.First(), 0), 0);
      ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), second.First(), 1), 0);
      EXPECT_EQ(failure.convert(handle, third.First(), 2), failure.code);
      EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
      std::string text;
      ASSERT_TRUE(Readable(name, format.code, &text)) << Read(name);
      if (format.pdf) EXPECT_EQ(zqtest::GetPdfInfo(Output(name).string()).pages, 2);
      if (format.textRead) {
        EXPECT_NE(text.find("Alpha"), std::string::npos) << text;
        EXPECT_NE(text.find("Bravo"), std::string::npos) << text;
      }
      EXPECT_EQ(text.find("Charlie"), std::string::npos) << text;

      // The only page fails: no document, and the caller's file stays.
      ASSERT_TRUE(platform::WriteFileAtomic(Output(name).string(), kOld));
      handle = Start(name, format.code);
      EXPECT_EQ(failure.convert(handle, first.First(), 0), failure.code);
      EXPECT_EQ(TYRTerminateConvert(handle, nullptr), failure.code);
      EXPECT_EQ(Read(name), kOld);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);  // no staging file left
      engine_.ExpectBalanced();
    }
  }
}

// A page the writer itself refuses (a text region outside the page, which
// the PDF writer does not take) ends the writer's job: whatever the format
// makes of it, the finish's result and the file at the output path agree.
TEST_F(FailedPages, APageTheWriterRefusesLeavesResultAndFileAgreeing) {
  auto image = Dib(400, 200, 24, 200, White);
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string name = "out";
    ASSERT_TRUE(platform::WriteFileAtomic(Output(name).string(), kOld));
    FlatRegions good, bad;
    good.Add(20, 20, 360, 40, 0, engine_.FlatChain(u"Alpha"));
    bad.Add(-5, 20, 360, 40, 0, engine_.FlatChain(u"Bravo"));
    const int handle = Start(name, format.code);
    ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), good.First(), 0), 0);
    const int page = TYRExecConvert(handle, engine_.Handle(), Header(image), bad.First(), 1);
    const int finish = TYRTerminateConvert(handle, nullptr);
    if (finish != 0) {
      EXPECT_NE(page, 0);
      EXPECT_EQ(Read(name), kOld);
    } else {
      std::string text;
      ASSERT_TRUE(Readable(name, format.code, &text));
      if (format.textRead) EXPECT_NE(text.find("Alpha"), std::string::npos) << text;
    }
    if (format.pdf) {
      EXPECT_EQ(page, 103);  // the writer's own refusal ends its job
      EXPECT_EQ(finish, 103);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
    engine_.ExpectBalanced();
  }
}

}  // namespace
