// A text file longer than a page becomes a fax file of several pages in
// the default Mincho face (the packaged IPA face), and the OCR engine reads
// the pages' text back: the character error rate over all pages stays
// under 1 %.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"
#include "platform/codepage.h"
#include "wjimage/cdib.h"

using namespace renderedpage;

TEST(TextFaxReadBack, SeveralPagesReadBackByTheEngine) {
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  char dir[] = "/tmp/wjtextfaxXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir, textPath = folder + "/note.txt", faxPath = folder + "/note.tif";
  const std::vector<std::string> lines = ProseLines(30, 24);
  std::string text;
  for (const std::string& line : lines) text += platform::Utf8ToCp932(line) + "\r\n";
  std::ofstream(textPath, std::ios::binary) << text;

  CDIB dib;
  _TEXT_FORMAT format{};
  format.linesPerPage = 12;
  ASSERT_EQ(dib.TextConvTiff_f(const_cast<char*>(textPath.c_str()), const_cast<char*>(faxPath.c_str()), format), 1)
      << dib.GetErrorInformation();
  const unsigned long pages = dib.GetTotalPage(const_cast<char*>(faxPath.c_str()));
  EXPECT_EQ(pages, 3u);

  std::u16string read;
  for (unsigned long p = 1; p <= pages; ++p) {
    ASSERT_EQ(dib.LoadDIBObject(const_cast<char*>(faxPath.c_str()), static_cast<int>(p)), 1);
    const std::string bmp = folder + "/page" + std::to_string(p) + ".bmp";
    ASSERT_EQ(dib.StoreBMPFile(const_cast<char*>(bmp.c_str())), 1);
    FlatReading r;
    std::thread([&] { r = ReadThroughFlat(bmp); }).join();
    ASSERT_TRUE(r.error.empty()) << r.error;
    read += r.text;
  }
  RunTool({"rm", "-rf", folder});
  const std::u16string expected = Joined(lines);
  const int errors = EditDistance(expected, read);
  const double rate = 100.0 * errors / static_cast<double>(expected.size());
  std::printf("fax pages read back: %d errors in %zu characters (CER %.2f %%)\n", errors, expected.size(), rate);
  EXPECT_LT(rate, 1.0) << Utf8(read);
}
