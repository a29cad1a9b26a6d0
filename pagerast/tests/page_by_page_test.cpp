// Pages asked for one call at a time: the file is parsed once while its
// pages are asked for (alternating with another file, asked for again,
// touched), a file changed on disk is parsed anew and shows its new pages,
// a parse too large is not kept, each thread keeps its own, and the work
// files of a run that was killed go with the next process.
#include "page_by_page.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "page_image.h"
#include "pdf_fixture.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/stale_files.h"
#include "tree_doc.h"

namespace pagerast_test {
namespace {

// One page through PDFGetDIB into the calling thread's own result.
PageImage GetOnThisThread(const std::string& path, int page) {
  static thread_local PageImage* target;
  PageImage result;
  target = &result;
  const int r = PDFGetDIB(path.c_str(), page, [](int number, void* handle, int, int) {
    *target = PageImage::FromDib(static_cast<const BITMAPINFOHEADER*>(GlobalLock(handle)));
    GlobalUnlock(handle);
    target->page = number;
    return 0;
  });
  result.ok = r == 1 && result.ok;
  return result;
}

class PageByPageTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ForgetKeptFiles();
  }
  void TearDown() override {
    g_pagerastKeptBytes = keptBytes;
    ForgetKeptFiles();
    ScratchTest::TearDown();
  }
  // Each page of the tree document as drawn from a file of its own.
  std::vector<PageImage> Expected(const std::string& bytes) {
    const std::string path = Write("expected-" + std::to_string(++expected) + ".pdf", bytes);
    std::vector<PageImage> pages;
    for (int p = 1; p <= GetTotalPage(path.c_str()); ++p) pages.push_back(PageImage::Get(path, p));
    return pages;
  }
  static int64_t Parsed() { return g_pagerastDocumentsParsed.load(); }
  static void Touch(const std::string& path, int seconds) {
    const timespec times[2] = {{1700000000 + seconds, 0}, {1700000000 + seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  const int64_t keptBytes = g_pagerastKeptBytes;
  int expected = 0;
};

// The engine's order (the count, then the page) over every page, a file
// alternating with a copy of it, pages asked for again and the file
// touched between calls: two parses in all, and every page is the page.
TEST_F(PageByPageTest, AFileIsParsedOnceWhileItsPagesAreAskedFor) {
  const std::string bytes = TreeDoc().Build(kTreeTrailer);
  const std::vector<PageImage> pages = Expected(bytes);
  ASSERT_EQ(pages.size(), 5u);
  const std::string a = Write("a.pdf", bytes), b = Write("b.pdf", bytes);
  ForgetKeptFiles();
  const int64_t before = Parsed();
  auto check = [&](const std::string& path, int p) {
    EXPECT_EQ(GetTotalPage(path.c_str()), 5);
    const PageImage page = PageImage::Get(path, p);
    ASSERT_TRUE(page.ok) << path << " " << p;
    EXPECT_TRUE(page.SamePixels(pages[static_cast<size_t>(p - 1)])) << path << " " << p;
    EXPECT_EQ(page.page, p);
  };
  for (int p = 1; p <= 5; ++p) check(a, p);
  for (int p = 5; p >= 1; --p) check(b, p), check(a, p);
  Touch(a, 1);
  for (int p : {3, 3, 1, 5}) check(a, p);
  EXPECT_EQ(Parsed() - before, 2);
  // One file more than are kept: the first is parsed again.
  std::vector<std::string> more;
  for (size_t k = 0; k < kKeptFiles; ++k) check(more.emplace_back(Write("m" + std::to_string(k) + ".pdf", bytes)), 2);
  const int64_t cycled = Parsed();
  check(a, 4);
  EXPECT_EQ(Parsed() - cycled, 1);
}

// Between calls the file is rewritten in place with its pages in another
// order (the same size, at once), replaced by a shorter document, or cut
// short: each call shows the file as it is then, and nothing reads past it.
TEST_F(PageByPageTest, AFileChangedOnDiskIsReadAnew) {
  const std::string bytes = TreeDoc().Build(kTreeTrailer);
  PdfBuilder turned = TreeDoc();
  turned.Set(3, "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 6 0 R 5 0 R] /Count 3 >>");
  const std::string turnedBytes = turned.Build(kTreeTrailer);
  ASSERT_EQ(turnedBytes.size(), bytes.size());
  PdfBuilder shorter = TreeDoc();
  shorter.Set(2, "<< /Type /Pages /Kids [4 0 R] /Count 2 /MediaBox [0 0 8 2] >>");
  const std::string shorterBytes = shorter.Build(kTreeTrailer);
  const std::vector<PageImage> pages = Expected(bytes), turnedPages = Expected(turnedBytes),
                               shorterPages = Expected(shorterBytes);
  ASSERT_FALSE(turnedPages[0].SamePixels(pages[0]));

  const std::string path = Write("doc.pdf", bytes);
  ASSERT_TRUE(PageImage::Get(path, 2).SamePixels(pages[1]));
  Write("doc.pdf", turnedBytes);
  EXPECT_TRUE(PageImage::Get(path, 1).SamePixels(turnedPages[0]));
  EXPECT_TRUE(PageImage::Get(path, 3).SamePixels(turnedPages[2]));
  // Replaced: another file under the name.
  const std::string other = Write("other.pdf", shorterBytes);
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(GetTotalPage(path.c_str()), 2);
  EXPECT_TRUE(PageImage::Get(path, 2).SamePixels(shorterPages[1]));
  EXPECT_FALSE(PageImage::Get(path, 5).ok);
  // Cut short after its pages: the cross-reference table is gone.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(shorterBytes.size() / 2)), 0);
  EXPECT_EQ(GetTotalPage(path.c_str()), 0);
  EXPECT_FALSE(PageImage::Get(path, 1).ok);
}

// A parse larger than what is kept is made again for each call; pages
// come all the same.
TEST_F(PageByPageTest, AParseLargerThanTheBoundIsNotKept) {
  const std::string bytes = TreeDoc().Build(kTreeTrailer);
  const std::vector<PageImage> pages = Expected(bytes);
  const std::string path = Write("doc.pdf", bytes);
  g_pagerastKeptBytes = 1000;
  const int64_t before = Parsed();
  for (int p = 1; p <= 5; ++p) EXPECT_TRUE(PageImage::Get(path, p).SamePixels(pages[static_cast<size_t>(p - 1)]));
  EXPECT_EQ(Parsed() - before, 5);
}

// Files taken in turn, one more than are kept: each call parses its file
// again, and that parse is charged to the document (the copies share it);
// while the files are kept, asking again charges nothing.
TEST_F(PageByPageTest, EveryParseIsChargedToTheDocument) {
  const std::string bytes = TreeDoc().Build(kTreeTrailer);
  std::vector<std::string> files;
  for (size_t k = 0; k <= kKeptFiles; ++k) files.push_back(Write("c" + std::to_string(k) + ".pdf", bytes));
  ASSERT_EQ(GetTotalPage(files[0].c_str()), 5);
  uint64_t hash = 0;
  {
    CPDFKeptDocument kept(files[0]);
    ASSERT_NE(kept.File(), nullptr);
    hash = kept.File()->hash;
  }
  const int64_t parse = PageByPageCharge(hash);
  EXPECT_GE(parse, kPagerastWorkPerContentByte * static_cast<int64_t>(bytes.size()));
  const int64_t parsedBefore = Parsed();
  for (int round = 0; round < 2; ++round)
    for (size_t k = 1; k <= files.size(); ++k) {
      const int64_t before = PageByPageCharge(hash);
      ASSERT_EQ(GetTotalPage(files[k % files.size()].c_str()), 5);
      EXPECT_EQ(PageByPageCharge(hash) - before, parse) << round << " " << k;
    }
  EXPECT_EQ(Parsed() - parsedBefore, 2 * static_cast<int64_t>(files.size()));
  // The last files asked for are kept: no parse, no charge.
  const int64_t charged = PageByPageCharge(hash);
  for (size_t k = 2; k <= files.size(); ++k) ASSERT_EQ(GetTotalPage(files[k % files.size()].c_str()), 5);
  EXPECT_EQ(PageByPageCharge(hash), charged);
  // A page drawn adds its parse and its drawing.
  EXPECT_TRUE(PageImage::Get(files[1], 2).ok);
  EXPECT_GT(PageByPageCharge(hash) - charged, parse);
}

// A receiver that asks for another page of the file being drawn gets it
// (from a parse of its own), and threads walking one file at once each
// get every page right.
TEST_F(PageByPageTest, ReceiversAndThreadsGetTheirOwnParse) {
  const std::string bytes = TreeDoc().Build(kTreeTrailer);
  const std::vector<PageImage> pages = Expected(bytes);
  static std::string path;
  path = Write("doc.pdf", bytes);
  static PageImage inner;
  inner = PageImage();
  EXPECT_EQ(PDFGetDIB(path.c_str(), 1,
                      [](int, void*, int, int) {
                        inner = PageImage::Get(path, 4);
                        return 0;
                      }),
            1);
  EXPECT_TRUE(inner.SamePixels(pages[3]));
  EXPECT_TRUE(PageImage::Get(path, 2).SamePixels(pages[1]));
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 3; ++round)
        for (int p = 1; p <= 5; ++p)
          if (GetTotalPage(path.c_str()) == 5 && GetOnThisThread(path, p).SamePixels(pages[static_cast<size_t>(p - 1)]))
            ++right;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(right.load(), 4 * 3 * 5);
}

// Work files of calls that name no work folder go to a folder of the
// process's own: a run killed while drawing leaves it, and the next
// process's first page removes it.
TEST_F(PageByPageTest, AKilledRunsWorkFilesGoWithTheNextProcess) {
  const std::string path = Write("doc.pdf", TreeDoc().Build(kTreeTrailer));
  auto folderOf = [](pid_t pid) {
    const std::string mine = platform::ProcessTag(kPagerastWorkPrefix);
    const std::string own = kPagerastWorkPrefix + std::to_string(getpid()) + "-";
    return platform::JoinPath(platform::GetPrivateTempFolder(),
                              kPagerastWorkPrefix + std::to_string(pid) + "-" + mine.substr(own.size()) + "work");
  };
  const pid_t killed = fork();
  ASSERT_GE(killed, 0);
  if (killed == 0)
    for (;;) PageImage::Get(path, 1 + rand() % 5);
  const std::string folder = folderOf(killed);
  for (int k = 0; k < 600 && !platform::FolderExists(folder); ++k) usleep(50000);
  usleep(100000);
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  ASSERT_TRUE(platform::FolderExists(folder)) << folder;
  const pid_t next = fork();
  ASSERT_GE(next, 0);
  if (next == 0) _exit(PageImage::Get(path, 2).ok ? 0 : 1);
  int status = -1;
  waitpid(next, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(platform::FolderExists(folder));
  platform::RemoveStaleTagged(platform::GetPrivateTempFolder(), kPagerastWorkPrefix);
}

}  // namespace
}  // namespace pagerast_test
