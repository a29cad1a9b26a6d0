// Opening files through their cross-reference sections; corrupt files fail
// cleanly.
#include <gtest/gtest.h>

#include "pagerast/pagerast.h"
#include "pdf_document.h"
#include "tree_doc.h"

namespace pagerast_test {
namespace {

class ReaderTest : public ScratchTest {
 protected:
  bool Open(const std::string& bytes) {
    const std::string path = Write("f.pdf", bytes);
    return context.Document().Open(path);
  }
  std::string Body(int number) {
    std::string body;
    return context.Document().ReadObject(CPDFReference(number, 0), body) ? body : "<missing>";
  }
  CPDF context;
};

TEST_F(ReaderTest, HeaderAndSize) {
  const std::string good = TreeDoc().Build(kTreeTrailer);
  EXPECT_TRUE(Open(good));
  EXPECT_EQ(Body(20), "<< /Producer (tree test) >>");
  EXPECT_FALSE(Open(" " + good));  // a byte before "%PDF-"
  // A file shorter than the window the end is looked for in.
  PdfBuilder tiny;
  tiny.padding = 0;
  tiny.Add("<< /Type /Catalog /Pages 2 0 R >>");
  tiny.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  const std::string small = tiny.Build("/Root 1 0 R");
  EXPECT_LT(small.size(), 300u);
  EXPECT_TRUE(Open(small));
  EXPECT_EQ(Body(2), "<< /Type /Pages /Kids [] /Count 0 >>");
  EXPECT_FALSE(Open(small.substr(0, small.size() - 7)));  // no "%%EOF"
}

TEST_F(ReaderTest, ObjectsAreFoundByTheirHeaderAndFreeEntriesNever) {
  std::string bytes = TreeDoc().Build(kTreeTrailer);
  // Swap the numbers of two headers: the table's numbering does not count.
  const size_t a = bytes.find("\n19 0 obj"), b = bytes.find("\n20 0 obj");
  bytes.replace(b + 1, 2, "19");
  bytes.replace(a + 1, 2, "20");
  ASSERT_TRUE(Open(bytes));
  EXPECT_EQ(Body(20).substr(0, 14), "<< /Type /XObj");
  EXPECT_EQ(Body(19), "<< /Producer (tree test) >>");
  EXPECT_EQ(Body(0), "<missing>");
  // Two spaces between number and generation: the object is not read.
  bytes.replace(bytes.find("\n19 0 obj") + 1, 8, "19  0 ob");
  ASSERT_TRUE(Open(bytes));
  EXPECT_EQ(Body(19), "<missing>");
}

// The base document, then an update that drops page 5 from the tree.
std::string WithUpdate(bool padUpdate, bool loop) {
  std::string base = TreeDoc().Build(kTreeTrailer);
  const size_t oldXref = std::stoul(base.substr(base.rfind("startxref\n") + 10));
  std::string update = padUpdate ? "%" + std::string(1100, 'u') + "\n" : "";
  const size_t obj = base.size() + update.size();
  update += "4 0 obj\n<< /Type /Pages /Parent 2 0 R /Kids [8 0 R] /Count 1 >>\nendobj\n";
  const size_t xref = base.size() + update.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", obj);
  update += "xref\n4 1\n" + std::string(entry) + "trailer\n<< /Size 21 " + kTreeTrailer + " /Prev " +
            std::to_string(loop ? xref : oldXref) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return base + update;
}

TEST_F(ReaderTest, IncrementalUpdatesAndTheirFaults) {
  const std::string updated = Write("updated.pdf", WithUpdate(true, false));
  EXPECT_EQ(GetTotalPage(updated.c_str()), 4);  // the newest section wins
  // An update shorter than 1 KB: both "%%EOF" within the last 1024 bytes,
  // the last one counts.
  const std::string near = Write("near.pdf", WithUpdate(false, false));
  EXPECT_EQ(GetTotalPage(near.c_str()), 4);
  // A Prev chain that leads back to a section already read fails.
  const std::string loop = Write("loop.pdf", WithUpdate(true, true));
  EXPECT_EQ(GetTotalPage(loop.c_str()), 0);
}

TEST_F(ReaderTest, CorruptFilesFail) {
  const std::string good = TreeDoc().Build(kTreeTrailer);
  auto without = [&](const std::string& what, const std::string& with) {
    std::string s = good;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
      s.replace(at, what.size(), with);
    return s;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() * 6 / 10)},
      {"no endobj", without("endobj", "")},
      {"no startxref", without("startxref", "startxreg")},
      {"no trailer keyword", without("trailer", "trailex")},
      {"xref offset past the end", without("startxref\n", "startxref\n9")},
      {"no catalog type", without("/Type /Catalog", "/Type /Katalog")},
      {"pages loop back", without("/Kids [8 0 R 9 0 R]", "/Kids [3 0 R 9 0 R]")},
  };
  for (const auto& c : cases) {
    const std::string path = Write("corrupt.pdf", c.bytes);
    int pages = GetTotalPage(path.c_str());
    EXPECT_TRUE(pages == 0 || std::string(c.name) == "pages loop back") << c.name;
    if (std::string(c.name) == "pages loop back") EXPECT_EQ(pages, 3) << "the count stops at the loop";
    EXPECT_EQ(PDFGetDIB(path.c_str(), 5, [](int, void*, int, int) { return 0; }), 0) << c.name;
  }
}

}  // namespace
}  // namespace pagerast_test
