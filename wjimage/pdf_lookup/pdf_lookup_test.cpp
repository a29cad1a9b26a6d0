// The page rasteriser is looked up at each PDF open until it is found: a
// rasteriser that appears beside the program after a first failed open is
// used by the next one, and a page it refuses is a page that cannot be
// decoded. Runs alone in its own folder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include "wjimage/cdib.h"

namespace fs = std::filesystem;

TEST(PdfRasteriser, LookedUpAgainUntilFound) {
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  fs::path dir = fs::path(self).parent_path();
  fs::path beside = dir / "libpagerast.so";
  fs::remove(beside);
  std::string pdf = (dir / "lookup.pdf").string();
  std::ofstream(pdf) << "%PDF-1.4\n";
  CDIB dib;
  EXPECT_EQ(dib.GetTotalPage(pdf.data()), 0u);
  EXPECT_EQ(dib.LoadDIBObject(pdf.data(), 1), 0);
  fs::copy_file(PAGERAST_STUB_PATH, beside, fs::copy_options::overwrite_existing);
  EXPECT_EQ(dib.GetTotalPage(pdf.data()), 3u);
  EXPECT_EQ(dib.LoadDIBObject(pdf.data(), 1), 0);  // the stand-in renders nothing
  // A page the rasteriser refuses cannot be decoded (2003), through the
  // own readers and through Load alike; the file is no other format.
  EXPECT_EQ(dib.GetErrorInformation(), 2003u);
  EXPECT_EQ(dib.Load(pdf.data(), 2, 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2003u);
  fs::remove(beside);
  fs::remove(pdf);
}
