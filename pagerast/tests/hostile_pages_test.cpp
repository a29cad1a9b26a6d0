// Files made to cost time, memory or disk: images drawn over and over,
// content that inflates beyond its budget, a Flate bomb in a small image,
// a Kids array naming one page many times, and images larger than the
// page's canvas needs. Each fails fast or is drawn within its bounds.
#include <gtest/gtest.h>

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
  void TearDown() override {
    g_pagerastMaxPageWork = work;
    g_pagerastMaxCanvasPixels = canvas;
    g_pagerastMaxContentTokens = tokens;
    ScratchTest::TearDown();
  }
  PageImage Get(const std::string& bytes, int page = 1) { return PageImage::Get(Write("h.pdf", bytes), page); }
  const int64_t work = g_pagerastMaxPageWork, canvas = g_pagerastMaxCanvasPixels, tokens = g_pagerastMaxContentTokens;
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

}  // namespace
}  // namespace pagerast_test
