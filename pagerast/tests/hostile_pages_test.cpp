// Files made to cost time, memory or disk: images drawn over and over,
// images that fail to decode drawn over and over, content that inflates
// beyond its budget, a Flate bomb in a small image, a Kids array naming one
// page many times, images larger than the page's canvas needs, JPEG
// images larger than they are drawn or than their data can fill or with
// scans repeated, and pages that share heavy content. Each fails fast or
// is drawn within its bounds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <jpeglib.h>

#include "jpeg_test_streams.h"
#include "page_by_page.h"
#include "page_image.h"
#include "pdf_document.h"
#include "pdf_fixture.h"
#include "pdf_page.h"
#include "xobject_image.h"

namespace pagerast_test {
namespace {

// One page drawing the named images with the given content (Flate-coded
// when it is long); the pages of the tree are `kids` (page 3 by default).
std::string Document(const std::string& content, const std::map<std::string, std::string>& images,
                     const std::string& kids = "[3 0 R]", int count = 1, const std::string& pageExtra = "") {
  PdfBuilder pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids " + kids + " /Count " + std::to_string(count) + " /MediaBox [0 0 64 48] >>");
  pdf.Add("");
  const std::string coded = content.size() > 4096 ? Deflate(content) : content;
  pdf.AddStream("<< /Length " + std::to_string(coded.size()) +
                    (coded.size() == content.size() ? std::string() : " /Filter /FlateDecode") + " >>",
                coded);
  pdf.Add("<< /Producer (hostile pages test) >>");
  std::string xobjects;
  for (const auto& [name, stream] : images) xobjects += "/" + name + " " + std::to_string(pdf.Add(stream)) + " 0 R ";
  pdf.Set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << " + xobjects + ">> >> " +
                 pageExtra + " >>");
  return pdf.Build("/Root 1 0 R /Info 5 0 R");
}

std::string Image(int w, int h, const std::string& data, const std::string& extra = "") {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
         " /ColorSpace /DeviceGray /BitsPerComponent 1 " + extra + " /Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream";
}

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

int g_deliveries = 0;

// Limits lowered for one test and put back afterwards.
class HostilePagesTest : public ScratchTest {
 protected:
  // Page-by-page charges kept from earlier tests would spend these files'
  // bounds.
  void SetUp() override {
    ScratchTest::SetUp();
    ForgetKeptFiles();
  }
  void TearDown() override {
    g_pagerastMaxPageWork = work;
    g_pagerastMaxCanvasPixels = canvas;
    g_pagerastMaxContentTokens = tokens;
    g_pagerastMaxImagePixels = imagePixels;
    g_pagerastDocumentWorkPerByte = perByte;
    ScratchTest::TearDown();
  }
  PageImage Get(const std::string& bytes, int page = 1) { return PageImage::Get(Write("h.pdf", bytes), page); }
  const int64_t work = g_pagerastMaxPageWork, canvas = g_pagerastMaxCanvasPixels, tokens = g_pagerastMaxContentTokens,
                imagePixels = g_pagerastMaxImagePixels, perByte = g_pagerastDocumentWorkPerByte;
};

const std::string kRows = std::string(8 * 48, '\x0F');  // 64 x 48, left half of each byte black

TEST_F(HostilePagesTest, AnImageIsDecodedOncePerPage) {
  const std::map<std::string, std::string> images{{"A", Image(64, 48, kRows)}, {"B", Image(64, 48, kRows)}};
  const int64_t before = g_pagerastImagesDecoded;
  const PageImage page = Get(Document(Repeat("q 64 0 0 48 0 0 cm /A Do Q q 32 0 0 24 0 0 cm /B Do Q\n", 300), images));
  ASSERT_TRUE(page.ok);
  // Each image once, and A once more after its first copy became the canvas.
  EXPECT_EQ(g_pagerastImagesDecoded - before, 3);
  EXPECT_EQ(page.Pixel(2, 0), 0u);            // A
  EXPECT_EQ(page.Pixel(2, 47), 0xFFFFFFu);    // B at half size over it
}

TEST_F(HostilePagesTest, WorkBeyondThePageBoundsFailsThePage) {
  const std::map<std::string, std::string> images{{"A", Image(64, 48, kRows)}};
  // Millions of Do operators in a small Flate stream: the decoded content
  // passes its bound long before they run.
  EXPECT_FALSE(Get(Document(Repeat("/A Do\n", 6 << 20), images)).ok);
  // Tokens beyond the bound.
  g_pagerastMaxContentTokens = 1000;
  EXPECT_TRUE(Get(Document("64 0 0 48 0 0 cm /A Do\n" + Repeat("0 ", 900), images)).ok);
  EXPECT_FALSE(Get(Document("64 0 0 48 0 0 cm /A Do\n" + Repeat("0 ", 1000), images)).ok);
  g_pagerastMaxContentTokens = tokens;
  // Drawing one image over and over passes the pixels a page may take.
  const std::string many = "q 64 0 0 48 0 0 cm " + Repeat("/A Do ", 20000) + "Q";
  g_pagerastMaxPageWork = 64 * 48 * 100;
  EXPECT_FALSE(Get(Document(many, images)).ok);
  g_pagerastMaxPageWork = work;
  EXPECT_TRUE(Get(Document(many, images)).ok);
}

TEST_F(HostilePagesTest, InflatingStopsAtTheRowsAnImageNeeds) {
  // 64 x 48 one-bit samples need 384 bytes; the data inflates to 32 MB.
  const std::string bomb = Deflate(kRows + std::string(32 << 20, '\0'));
  const std::string bytes = Document("q 64 0 0 48 0 0 cm /A Do Q", {{"A", Image(64, 48, bomb, "/Filter /FlateDecode")}});
  const PageImage page = Get(bytes);
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.Pixel(0, 0), 0u);
  EXPECT_EQ(page.Pixel(4, 0), 0xFFFFFFu);
  // The image's work file holds its rows and nothing more; a PNG
  // predictor's tag bytes are not counted.
  CPDF context;
  ASSERT_TRUE(context.Document().Open(Write("bomb.pdf", bytes)));
  CPDFXObjectImage image;
  std::string body;
  ASSERT_TRUE(context.Document().ReadObject(CPDFReference(6, 0), body));
  ASSERT_TRUE(image.Load(body, context.Document().m_file.GetPosition()));
  EXPECT_TRUE(image.m_overLimit);
  EXPECT_EQ(ReadFile(image.GetWorkFileName()).size(), kRows.size());
}

TEST_F(HostilePagesTest, AKidsArrayNamingOnePageManyTimesHoldsItOnce) {
  // A large page object named 50,000 times: read once a walk, counted once.
  const std::string kids = "[" + Repeat("3 0 R ", 50000) + "]";
  const std::string pad = "/Pad (" + std::string(200000, 'p') + ")";
  const std::string path = Write("kids.pdf", Document("q 64 0 0 48 0 0 cm /A Do Q", {{"A", Image(64, 48, kRows)}},
                                                      kids, 50000, pad));
  EXPECT_EQ(GetTotalPage(path.c_str()), 1);
  EXPECT_TRUE(PageImage::Get(path, 1).ok);
  EXPECT_FALSE(PageImage::Get(path, 2).ok);
  g_deliveries = 0;
  EXPECT_EQ(Pagerast(path.c_str(), nullptr, dir.c_str(), nullptr, [](int, void*, int, int) {
              ++g_deliveries;
              return 0;
            }),
            1);
  EXPECT_EQ(g_deliveries, 1);
}

TEST_F(HostilePagesTest, ImagesAreBoundedByTheCanvas) {
  g_pagerastMaxCanvasPixels = 64 * 48;
  const std::map<std::string, std::string> images{{"A", Image(64, 48, kRows)},
                                                  {"Big", Image(65, 48, std::string(9 * 48, '\0'))},
                                                  {"Huge", Image(2100, 2100, Deflate(std::string(263 * 2100, '\0')),
                                                                 "/Filter /FlateDecode")}};
  // The first image makes the canvas: one beyond its bound fails the page
  // before it is decoded.
  EXPECT_FALSE(Get(Document("q 64 0 0 48 0 0 cm /Big Do Q", images)).ok);
  // A later one is refused beyond a few times the canvas (it would only be
  // scaled down) and the page is drawn without it.
  const PageImage page = Get(Document("q 64 0 0 48 0 0 cm /A Do /Huge Do Q", images));
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.Pixel(0, 0), 0u);
  EXPECT_EQ(page.Pixel(4, 0), 0xFFFFFFu);
}

// Flate data whose zlib check fails: every byte inflates, then the stream
// is refused.
std::string BadCheck(const std::string& data) {
  std::string z = Deflate(data);
  for (size_t i = z.size() - 4; i < z.size(); ++i) z[i] = static_cast<char>(~z[i]);
  return z;
}

TEST_F(HostilePagesTest, AnImageThatFailsToDecodeCostsItsDecodeOnce) {
  // 1024 x 3072 one-bit samples (384 KB) whose check fails: some 3 million
  // units of work each time they are inflated.
  const std::map<std::string, std::string> images{
      {"A", Image(64, 48, kRows)},
      {"Bad", Image(1024, 3072, BadCheck(std::string(128 * 3072, '\0')), "/Filter /FlateDecode")}};
  const std::string page = Document("q 64 0 0 48 0 0 cm /A Do " + Repeat("/Bad Do ", 1000) + "Q", images);
  // A thousand Do operators of it cost one decode: the page is drawn
  // without it well within a bound that a decode for each would pass.
  g_pagerastMaxPageWork = 20 << 20;
  const PageImage drawn = Get(page);
  ASSERT_TRUE(drawn.ok);
  EXPECT_EQ(drawn.Pixel(0, 0), 0u);
  EXPECT_EQ(drawn.Pixel(4, 0), 0xFFFFFFu);
  // Its decode is charged though it gave nothing: a bound below it fails
  // the page.
  g_pagerastMaxPageWork = 2 << 20;
  EXPECT_FALSE(Get(page).ok);
}

std::string JpegImage(int w, int h, const std::string& data, const char* space = "/DeviceRGB",
                      const char* filter = "/DCTDecode") {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
         " /ColorSpace " + space + " /BitsPerComponent 8 /Filter " + filter + " /Length " +
         std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

TEST_F(HostilePagesTest, JpegDataTooShortForItsBlocksIsNotDecoded) {
  // A 16 x 16 JPEG whose frame is made to say 4096 x 4096, and a white
  // 4096 x 4096 page coded arithmetically in a few dozen bytes, also with
  // 40 KB of zeros after its end: none holds a bit for each of its blocks.
  const std::string jpeg = dir + "/small.jpg";
  ASSERT_TRUE(WriteTestJpeg(jpeg, 16, 16));
  std::string forged = ReadFile(jpeg);
  const size_t sof = forged.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  forged[sof + 5] = forged[sof + 7] = 0x10;
  forged[sof + 6] = forged[sof + 8] = 0;
  const std::string arithmetic = jpegtest::WhiteJpeg(4096, 4096, 1, jpegtest::Coding::kArithmetic);
  ASSERT_LT(arithmetic.size(), 512u);
  const std::string padded = arithmetic + std::string(40000, '\0');
  for (const auto& [data, space] :
       {std::pair{forged, "/DeviceRGB"}, std::pair{arithmetic, "/DeviceGray"}, std::pair{padded, "/DeviceGray"}}) {
    const int64_t before = g_pagerastPixelsDecoded;
    const std::map<std::string, std::string> images{{"A", Image(64, 48, kRows)}, {"J", JpegImage(4096, 4096, data, space)}};
    // Alone it makes no page; after another image the page is drawn
    // without it.
    EXPECT_FALSE(Get(Document("q 64 0 0 48 0 0 cm /J Do Q", images)).ok);
    const PageImage page = Get(Document("q 64 0 0 48 0 0 cm /A Do /J Do Q", images));
    ASSERT_TRUE(page.ok);
    EXPECT_EQ(page.Pixel(0, 0), 0u);
    EXPECT_EQ(g_pagerastPixelsDecoded - before, 64 * 48);
  }
  // The same data at its own size is drawn.
  const std::map<std::string, std::string> images{{"J", JpegImage(16, 16, ReadFile(jpeg))}};
  EXPECT_TRUE(Get(Document("q 64 0 0 48 0 0 cm /J Do Q", images)).ok);
}

TEST_F(HostilePagesTest, AFileUnderAKilobyteHasItsPage) {
  // One page of a 640 x 480 image under Flate, in fewer than 1024 bytes.
  PdfBuilder pdf;
  pdf.padding = 0;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 640 480] /Contents 4 0 R /Resources << /XObject << /J 6 0 R "
          ">> >> >>");
  const std::string content = "q 640 0 0 480 0 0 cm /J Do Q";
  pdf.AddStream("<< /Length " + std::to_string(content.size()) + " >>", content);
  pdf.Add("<< >>");
  pdf.Add(Image(640, 480, Deflate(Repeat(std::string(40, '\x0F') + std::string(40, '\0'), 480)),
                "/Filter /FlateDecode"));
  const std::string bytes = pdf.Build("/Root 1 0 R /Info 5 0 R");
  ASSERT_LT(bytes.size(), 1024u);
  const std::string path = Write("small.pdf", bytes);
  EXPECT_EQ(GetTotalPage(path.c_str()), 1);
  const PageImage page = PageImage::Get(path, 1);
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.width, 640);
  EXPECT_EQ(page.Pixel(0, 0), 0u);
  EXPECT_EQ(page.Pixel(4, 0), 0xFFFFFFu);
  EXPECT_EQ(page.Pixel(0, 479), 0u);
}

// What libjpeg skips or makes up draws no image: a 16384 x 16384 frame
// whose scan goes on after a restart marker with the bytes a bit a block
// needs, which libjpeg skips; and valid all-zero data of a 144-million-pixel
// page under Flate, whose 1,300 packed bytes cannot back a page so large.
// The all-zero data of an ordinary page under Flate is drawn.
TEST_F(HostilePagesTest, JpegDataLibjpegSkipsOrFillsDrawsNothing) {
  const std::string flate = "[/FlateDecode /DCTDecode]";
  const std::string zeros = Deflate(jpegtest::ZeroDataJpeg(12000, 12000));
  ASSERT_LT(zeros.size(), 4096u);
  const std::map<std::string, std::string> images{
      {"A", Image(64, 48, kRows)},
      {"Restart", JpegImage(16384, 16384, jpegtest::SkippedAfterRestart(16384, 16384, 16384 * 16384 / 512 + 4096),
                            "/DeviceGray")},
      {"Zeros", JpegImage(12000, 12000, zeros, "/DeviceGray", flate.c_str())},
      {"Blank", JpegImage(2048, 2048, Deflate(jpegtest::ZeroDataJpeg(2048, 2048)), "/DeviceGray", flate.c_str())}};
  for (const char* name : {"Restart", "Zeros"}) {
    SCOPED_TRACE(name);
    const int64_t before = g_pagerastPixelsDecoded;
    EXPECT_FALSE(Get(Document(std::string("q 64 0 0 48 0 0 cm /") + name + " Do Q", images)).ok);
    const PageImage page = Get(Document(std::string("q 64 0 0 48 0 0 cm /A Do /") + name + " Do Q", images));
    ASSERT_TRUE(page.ok);
    EXPECT_EQ(g_pagerastPixelsDecoded - before, 64 * 48);
  }
  const PageImage blank = Get(Document("q 64 0 0 48 0 0 cm /Blank Do Q", images));
  ASSERT_TRUE(blank.ok);
  EXPECT_EQ(blank.Pixel(10, 10), 0x808080u);
}

TEST_F(HostilePagesTest, JpegImagesAreDecodedNoLargerThanTheyAreDrawn) {
  // A 2048 x 1536 picture drawn over a 512 x 384 page, and once more at a
  // quarter of that: decoded once, at a quarter of its size, which serves
  // both blocks.
  const std::string jpeg = dir + "/fields.jpg";
  ASSERT_TRUE(WriteTestJpeg(jpeg, 2048, 1536));
  const std::map<std::string, std::string> images{
      {"A", Image(512, 384, std::string(64 * 384, '\0'))}, {"J", JpegImage(2048, 1536, ReadFile(jpeg))}};
  const int64_t before = g_pagerastPixelsDecoded;
  const PageImage page = Get(Document("q 64 0 0 48 0 0 cm /A Do /J Do Q q 16 0 0 12 0 0 cm /J Do Q", images));
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.width, 512);
  EXPECT_EQ(g_pagerastPixelsDecoded - before, 512 * 384 * 2);
  // What is drawn is the picture scaled: compared with the image library's
  // full decode reduced the same way, field by field.
  const PageImage full = PageImage::FromFile(jpeg);
  // (Points inside the picture's 40-pixel squares, outside the second block.)
  for (int y = 104; y < 384; y += 100)
    for (int x = 154; x < 512; x += 110) {
      const uint32_t want = full.Pixel(x * 4 + 2, y * 4 + 2), got = page.Pixel(x, y);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 24)
            << x << "," << y;
    }
}

TEST_F(HostilePagesTest, JpegScansAreChargedToThePageAndBoundedByPasses) {
  // A white 1024 x 1024 page whose first AC scan is repeated: 200 times
  // passes the 64 passes over its blocks that any image may make, and the
  // image is not drawn; 20 times it is drawn, its scans' work charged to
  // the page, so that a page bound between it and the page's own scans
  // fails the page.
  const std::string progressive = jpegtest::WhiteJpeg(1024, 1024, 1, jpegtest::Coding::kProgressive);
  const std::string few = jpegtest::RepeatFirstAcScan(progressive, 20);
  const std::string many = jpegtest::RepeatFirstAcScan(progressive, 200);
  const std::string flate = "[/FlateDecode /DCTDecode]";
  const std::map<std::string, std::string> images{
      {"A", Image(64, 48, kRows)},
      {"Own", JpegImage(1024, 1024, progressive, "/DeviceGray")},
      {"Few", JpegImage(1024, 1024, Deflate(few), "/DeviceGray", flate.c_str())},
      {"Many", JpegImage(1024, 1024, Deflate(many), "/DeviceGray", flate.c_str())}};
  const int64_t before = g_pagerastPixelsDecoded;
  EXPECT_FALSE(Get(Document("q 64 0 0 48 0 0 cm /Many Do Q", images)).ok);
  const PageImage page = Get(Document("q 64 0 0 48 0 0 cm /A Do /Many Do Q", images));
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.Pixel(0, 0), 0u);
  EXPECT_EQ(g_pagerastPixelsDecoded - before, 64 * 48);
  const PageImage drawn = Get(Document("q 64 0 0 48 0 0 cm /Few Do Q", images));
  ASSERT_TRUE(drawn.ok);
  EXPECT_EQ(drawn.Pixel(10, 10), 0xFFFFFFu);
  // The page's own scans visit its 16,384 blocks 6 times, the 20 repeats
  // 26 times, at 8 units a visit (beside three million for its pixels
  // written, decoded and drawn).
  g_pagerastMaxPageWork = 5 << 20;
  EXPECT_TRUE(Get(Document("q 64 0 0 48 0 0 cm /Own Do Q", images)).ok);
  EXPECT_FALSE(Get(Document("q 64 0 0 48 0 0 cm /Few Do Q", images)).ok);
}

// A document of pages: each draws the image `draws` times, from one
// content stream all pages share or from a copy of its own.
std::string SharedPages(int pages, bool shared, int draws = 100) {
  PdfBuilder pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("");
  pdf.Add("<< /Producer (hostile pages test) >>");
  const int image = pdf.Add(Image(64, 48, kRows));
  const std::string content = "q 64 0 0 48 0 0 cm " + Repeat("/A Do ", static_cast<size_t>(draws)) + "Q";
  auto stream = [&] { return pdf.AddStream("<< /Length " + std::to_string(content.size()) + " >>", content); };
  const int common = stream();
  std::string kids;
  for (int k = 0; k < pages; ++k) {
    const int contents = shared ? common : stream();
    kids += std::to_string(pdf.Add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(contents) +
                                   " 0 R /Resources << /XObject << /A " + std::to_string(image) + " 0 R >> >> >>")) +
            " 0 R ";
  }
  pdf.Set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " /MediaBox [0 0 64 48] >>");
  return pdf.Build("/Root 1 0 R /Info 3 0 R");
}

TEST_F(HostilePagesTest, TheWorkOfADocumentsPagesIsBoundedByItsBytes) {
  // Each page is well within its own bound; pages that share their content
  // cost the document each time, pages with content of their own bring the
  // bytes that pay for them.
  g_pagerastMaxPageWork = 1 << 20;
  g_pagerastDocumentWorkPerByte = 2048;
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared);
    const std::string bytes = SharedPages(100, shared);
    const std::string path = Write(shared ? "shared.pdf" : "own.pdf", bytes);
    g_deliveries = 0;
    const int result = Pagerast(path.c_str(), nullptr, dir.c_str(), nullptr, [](int, void*, int, int) {
      ++g_deliveries;
      return 0;
    });
    EXPECT_EQ(result, shared ? 0 : 1);
    if (shared) EXPECT_LT(g_deliveries, 60);
    else EXPECT_EQ(g_deliveries, 100);
    // Drawn one call a page, the file gives the pages its conversion gives.
    auto walk = [&](const std::string& file) {
      int drawn = 0;
      for (int p = 1; p <= 100; ++p) drawn += PageImage::Get(file, p).ok ? 1 : 0;
      return drawn;
    };
    EXPECT_EQ(walk(path), g_deliveries);
    if (shared) {
      // The bound holds whatever the calls: pages of a copy (the same bytes
      // under another name) and of the file touched draw what the
      // conversion draws.
      const std::string copy = Write("copy.pdf", bytes);
      const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      int drawn = 0;
      for (int p = 1; p <= 100; ++p) drawn += PageImage::Get(p % 2 ? copy : path, p).ok ? 1 : 0;
      EXPECT_GE(drawn, g_deliveries - 1);
      EXPECT_LE(drawn, g_deliveries + 1);
    } else {
      // Read whole pass after pass, every page of every pass is drawn (of
      // lighter pages, whose bound paid for 20 passes when it held over
      // all of them).
      const std::string light = Write("light.pdf", SharedPages(100, false, 10));
      for (int k = 0; k < 50; ++k) ASSERT_EQ(walk(light), 100) << k;
    }
  }
}

TEST_F(HostilePagesTest, APageAskedForAgainIsAlwaysDrawn) {
  // A one-page file whose bound pays for a few dozen draws of its page: the page
  // asked for a thousand times is drawn each time, the same.
  g_pagerastMaxPageWork = 1 << 20;
  g_pagerastDocumentWorkPerByte = 2048;
  const std::string path = Write("one.pdf", SharedPages(1, false, 10));
  const PageImage first = PageImage::Get(path, 1);
  ASSERT_TRUE(first.ok);
  for (int k = 0; k < 1000; ++k) {
    const PageImage again = PageImage::Get(path, 1);
    ASSERT_TRUE(again.ok) << k;
    ASSERT_TRUE(again.SamePixels(first)) << k;
  }
}

std::vector<int> g_converted;
std::vector<int> LastPageLess(const std::vector<int>& pages) { return {pages.begin(), pages.end() - 1}; }

TEST_F(HostilePagesTest, PagesAskedForAgainDrawOnlyWhatTheConversionDraws) {
  // Pages sharing heavy content: the conversion stops part way. Each page
  // asked for twice in a row, from the file or from a copy, draws the
  // pages the conversion draws, each twice and the same, and refuses the
  // rest; the document read whole again after that draws them again and
  // still refuses the rest.
  g_pagerastMaxPageWork = 1 << 20;
  g_pagerastDocumentWorkPerByte = 2048;
  const std::string bytes = SharedPages(100, true);
  const std::string path = Write("shared.pdf", bytes), copy = Write("copy.pdf", bytes);
  g_converted.clear();
  Pagerast(path.c_str(), nullptr, dir.c_str(), nullptr, [](int page, void*, int, int) {
    g_converted.push_back(page);
    return 0;
  });
  ASSERT_GT(g_converted.size(), 1u);
  ASSERT_LT(g_converted.size(), 60u);
  const struct {
    const char* order;
    std::string second;  // the file each page's second call asks
  } orders[] = {{"twice", path}, {"with a copy", copy}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.order);
    ForgetKeptFiles();
    std::vector<int> drawn;
    for (int p = 1; p <= 100; ++p) {
      const PageImage first = PageImage::Get(path, p), again = PageImage::Get(order.second, p);
      EXPECT_EQ(first.ok, again.ok) << p;
      if (!first.ok) continue;
      EXPECT_EQ(first.page, p);
      EXPECT_TRUE(again.SamePixels(first)) << p;
      drawn.push_back(p);
    }
    // The copy's parse is charged too: it may cost the last page.
    if (order.second == path) EXPECT_EQ(drawn, g_converted);
    else EXPECT_TRUE(drawn == g_converted || drawn == LastPageLess(g_converted));
    std::vector<int> again;
    for (int p = 1; p <= 100; ++p)
      if (PageImage::Get(p % 2 ? path : copy, p).ok) again.push_back(p);
    EXPECT_EQ(again, drawn);
  }
  // The file rewritten with heavier pages is another document: the pages
  // drawn from its old bytes are charged again, and it draws what its own
  // conversion draws (its new parse may cost the last page).
  const std::string heavier = SharedPages(100, true, 120);
  const std::vector<int> before = g_converted;
  g_converted.clear();
  Pagerast(Write("heavier.pdf", heavier).c_str(), nullptr, dir.c_str(), nullptr, [](int page, void*, int, int) {
    g_converted.push_back(page);
    return 0;
  });
  ASSERT_LT(g_converted.size(), before.size());
  ASSERT_GT(g_converted.size(), 0u);
  Write("shared.pdf", heavier);
  std::vector<int> drawn;
  for (int p = 1; p <= 100; ++p)
    if (PageImage::Get(path, p).ok) drawn.push_back(p);
  EXPECT_TRUE(drawn == g_converted || drawn == LastPageLess(g_converted)) << drawn.size();
}

TEST_F(HostilePagesTest, FilesTakenInTurnStayWithinTheirBounds) {
  // Forty documents of heavy pages (the same but for two bytes), asked for
  // page by page in turn: each gives the pages its conversion gives, many
  // more files than a thread keeps parses of as they are.
  g_pagerastMaxPageWork = 1 << 20;
  g_pagerastDocumentWorkPerByte = 2048;
  const std::string bytes = SharedPages(20, true);
  const size_t producer = bytes.find("pages test)");
  ASSERT_NE(producer, std::string::npos);
  std::vector<std::string> files;
  for (int k = 0; k < 40; ++k) {
    std::string copy = bytes;
    copy.replace(producer + 7, 3, std::to_string(100 + k));
    files.push_back(Write("turn" + std::to_string(k) + ".pdf", copy));
  }
  g_deliveries = 0;
  Pagerast(files[0].c_str(), nullptr, dir.c_str(), nullptr, [](int, void*, int, int) {
    ++g_deliveries;
    return 0;
  });
  ASSERT_GT(g_deliveries, 0);
  ASSERT_LT(g_deliveries, 20);
  std::vector<int> drawn(files.size());
  for (int p = 1; p <= 20; ++p)
    for (size_t k = 0; k < files.size(); ++k) drawn[k] += PageImage::Get(files[k], p).ok ? 1 : 0;
  for (size_t k = 0; k < files.size(); ++k) {
    EXPECT_GE(drawn[k], 1) << k;
    EXPECT_LE(drawn[k], g_deliveries) << k;
  }
}

}  // namespace
}  // namespace pagerast_test
