// Stores and page operations over a user's existing file: a call that fails
// (here on a file size limit, which fails writes as a full disk does)
// leaves the file byte for byte as it was and no work file beside it; a
// call that succeeds keeps the file's permissions and a link to it.
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "file_fixture.h"
#include "folder_names.h"
#include "platform/stale_files.h"
#include "work_file_tags.h"
#include "test_images.h"
#include "wjimage/cdib.h"

namespace {
using namespace wjtest;

constexpr unsigned long kDiskFull = 1013;

class FileUpdate : public FileFixture {
 protected:
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  static unsigned long Pages(const std::string& path) { return CDIB().GetTotalPage(C(path)); }
  // An object holding a new image of the depth and size.
  static void Select(CDIB& dib, int bits, int width, int height, unsigned seed = 3) {
    _RESOLUTION r{200, 200, 2};
    dib.EnableErrorMessage(0);
    dib.SetDIBPointer(bits == 1 ? BitmapDib(ScannedPage(width, height, seed)) : MakeImage(bits, width, height, false, seed),
                      r);
  }
};

struct StoreCase {
  const char* name;  // also the file's extension
  int code;          // StoreFile's format code
  int bits;
  bool appends;
};
const StoreCase kStores[] = {
    {"tif", 1, 24, true},  {"bmp", 2, 24, false}, {"pcx", 3, 24, false}, {"dcx", 4, 24, true},
    {"jpg", 5, 24, false}, {"fax", 6, 1, true},   {"png", 42, 24, false},
};

TEST_F(FileUpdate, AStoreOnAFullDiskKeepsTheFileItWouldChange) {
  for (const StoreCase& c : kStores) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("user.") + c.name, path = Path(name);
    CDIB dib;
    Select(dib, c.bits, 640, 30);
    ASSERT_EQ(dib.StoreFile(C(path), c.code), 1);
    chmod(path.c_str(), 0640);
    const std::string before = Slurp(path);
    const unsigned long pages = c.appends ? Pages(path) : 0;
    Select(dib, c.bits, 640, 200, 5);  // a larger page than the file holds
    dib.GetErrorInformation();
    int ok;
    {
      FileSizeLimit limit(before.size() + 200);
      ok = dib.StoreFile(C(path), c.code);
    }
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(dib.GetErrorInformation(), kDiskFull);
    EXPECT_TRUE(Slurp(path) == before);
    EXPECT_EQ(testfolders::FolderNames(dir_), std::set<std::string>{name});
    // With room, the page is stored and the file keeps its permissions.
    ASSERT_EQ(dib.StoreFile(C(path), c.code), 1);
    EXPECT_EQ(Mode(path), 0640u);
    if (c.appends) EXPECT_EQ(Pages(path), pages + 1);
    EXPECT_EQ(testfolders::FolderNames(dir_).size(), 1u);
    std::remove(path.c_str());
  }
}

TEST_F(FileUpdate, AStoreThroughALinkWritesTheFileItNames) {
  // The file's own permissions stay, less the set-id and sticky bits; a new
  // file gets 0666 less the process's mask, which the store leaves alone.
  // The hosted control's saves (here its PNG writer) alike.
  ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
  const mode_t mask = umask(027);
  std::vector<StoreCase> cases(std::begin(kStores), std::end(kStores));
  cases.push_back({"control.png", 42, 24, false});
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool control = &c == &cases.back();
    const std::string real = Path(std::string("real/page.") + c.name);
    const std::string link = Path(std::string("link.") + c.name);
    CDIB dib;
    Select(dib, c.bits, 640, 20);
    auto store = [&](const std::string& path) {
      return control ? dib.Save(C(path), c.code, 0, 1) : dib.StoreFile(C(path), c.code);
    };
    ASSERT_EQ(store(real), 1);
    EXPECT_EQ(Mode(real), 0640u);
    ASSERT_EQ(chmod(real.c_str(), 04751), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    const unsigned long pages = c.appends ? Pages(real) : 0;
    Select(dib, c.bits, 640, 50, 9);
    ASSERT_EQ(store(link), 1);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    if (!c.appends) EXPECT_EQ(Mode(real), 0751u);
    if (c.code == 42) {  // the library reads no PNG itself: the header's height
      const std::string png = Slurp(real);
      ASSERT_GT(png.size(), 24u);
      EXPECT_EQ(static_cast<uint8_t>(png[22]) << 8 | static_cast<uint8_t>(png[23]), 50);
      continue;
    }
    CDIB back;
    back.EnableErrorMessage(0);
    ASSERT_EQ(back.LoadDIBObject(C(real), c.appends ? static_cast<int>(pages + 1) : 1), 1);
    EXPECT_EQ(std::labs(back.GetSrcDIBPointer()->biHeight), 50);
  }
  EXPECT_EQ(umask(mask), 027u);
  EXPECT_EQ(testfolders::FolderNames(Path("real")).size(), cases.size());  // no work file left in either folder
  EXPECT_EQ(testfolders::FolderNames(dir_).size(), cases.size() + 1);
}

TEST_F(FileUpdate, AStoreRemovesTheWorkFileAKilledStoreLeft) {
  const std::string path = Path("page.bmp");
  const std::string dead = Path(worktags::TagOf(".page.bmp.", worktags::GoneProcess()) + "Ab12Cd.tmp");
  const std::string live = Path(platform::ProcessTag(".page.bmp.") + "Ef34Gh.tmp");
  Spit(dead, "half a page");
  Spit(live, "another store's page");
  CDIB dib;
  Select(dib, 24, 40, 20);
  ASSERT_EQ(dib.StoreBMPFile(C(path)), 1);
  EXPECT_EQ(testfolders::FolderNames(dir_), (std::set<std::string>{"page.bmp", live.substr(dir_.size() + 1)}));
}

TEST_F(FileUpdate, APageOperationOverItsSourceIsWholeOrAsItWas) {
  // Three pages: the first small, the others too large for the room left
  // (an output written anew gets 1000 bytes, a file added to 2000 more), so
  // that an operation that adds pages in place fails after the first.
  const std::string src = Path("pages.tif"), other = Path("other.tif"), insert = Path("insert.tif");
  auto build = [&] {
    std::remove(src.c_str());
    CDIB dib;
    for (int i = 0; i < 3; ++i) {
      Select(dib, 1, i == 0 ? 64 : 1200, i == 0 ? 16 : 300, 11 + i);
      ASSERT_EQ(dib.StoreDIBObject(C(src)), 1);
    }
  };
  {
    CDIB dib;
    Select(dib, 1, 1200, 200, 21);
    ASSERT_EQ(dib.StoreDIBObject(C(insert)), 1);
  }
  unsigned long firstThenDeleted[] = {1, 0}, second[] = {2, 0};
  struct Op {
    const char* name;
    std::function<int(CDIB&)> run;
    unsigned long pagesAfter;  // of src, when the operation succeeds
    bool inPlace = false;
  } ops[] = {
      {"insert a file", [&](CDIB& d) { return d.TIFFInsertFile(C(src), 2, C(insert), C(src)); }, 4},
      {"insert the image", [&](CDIB& d) { return d.TIFFInsertDIBObject(C(src), 2, C(src)); }, 4},
      {"delete", [&](CDIB& d) { return d.TIFFDeletePage(C(src), firstThenDeleted, C(src)); }, 2},
      {"eject into the rest", [&](CDIB& d) { return d.TIFFEjectPage(C(src), second, C(other), C(src)); }, 2},
      {"replace", [&](CDIB& d) { return d.TIFFChangePage(C(src), second, C(insert), C(src)); }, 3},
      {"divide", [&](CDIB& d) { return d.TIFFDivideFile(C(src), 3, C(src), C(other)); }, 2},
      {"change resolution", [&](CDIB& d) { return d.TIFFChangeResolution(C(src), _RESOLUTION{100, 100, 2}, C(src)); },
       6, true},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    build();
    std::remove(other.c_str());
    const std::string before = Slurp(src);
    CDIB dib;
    Select(dib, 1, 1200, 200, 31);
    dib.GetErrorInformation();
    int ok;
    {
      FileSizeLimit limit(op.inPlace ? before.size() + 2000 : 1000);
      ok = op.run(dib);
    }
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(dib.GetErrorInformation(), kDiskFull);
    EXPECT_TRUE(Slurp(src) == before);
    EXPECT_EQ(testfolders::FolderNames(dir_), (std::set<std::string>{"insert.tif", "pages.tif"}));
    ASSERT_EQ(op.run(dib), 1);
    EXPECT_EQ(Pages(src), op.pagesAfter);
  }
}

}  // namespace
