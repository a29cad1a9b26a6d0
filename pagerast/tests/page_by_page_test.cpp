// Pages asked for one call at a time: the file is parsed once while its
// pages are asked for (alternating with another file, asked for again,
// touched), a file changed on disk is parsed anew and shows its new pages,
// a parse too large is not kept, reading a file again is charged, files
// made to share a hash anyone can compute stay two documents, each thread
// keeps its own and gets its own pages, the work files of a run that was
// killed go with the next process, and pages come after the temporary
// folder was removed.
#include "page_by_page.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "keyed_hash.h"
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
  EXPECT_EQ(Parsed() - parsedBefore, 2 * static_cast<int64_t>(files.size()));
  EXPECT_EQ(PageByPageCharge(hash), charged);
  // A page drawn adds its parse and its drawing.
  EXPECT_TRUE(PageImage::Get(files[1], 2).ok);
  EXPECT_GT(PageByPageCharge(hash) - charged, parse);
}

// A kept file whose times cannot tell a change (just written here) is
// read again at each call, charged to its document: past the bound of its
// readings it is neither read again nor parsed anew, and the calls fail.
TEST_F(PageByPageTest, ReadingAFileAgainIsWithinItsDocumentsBound) {
  const std::string bytes = TreeDoc().Build(kTreeTrailer);
  const std::string path = Write("doc.pdf", bytes);
  {
    CPDFKeptDocument kept(path);
    ASSERT_NE(kept.File(), nullptr);
  }
  const int64_t work = g_pagerastMaxPageWork, perByte = g_pagerastDocumentWorkPerByte;
  // A bound of 40 readings of the file.
  g_pagerastMaxPageWork = 0;
  g_pagerastDocumentWorkPerByte = 40 * kPagerastWorkPerHashedByte;
  const int64_t parsed = Parsed();
  int answered = 0;
  for (int k = 0; k < 100; ++k) answered += GetTotalPage(path.c_str()) == 5 ? 1 : 0;
  EXPECT_EQ(Parsed(), parsed);
  EXPECT_EQ(answered, 40);
  g_pagerastMaxPageWork = work;
  g_pagerastDocumentWorkPerByte = perByte;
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

// The keyed hash gives the published SipHash-2-4 values (key 0..15,
// messages 0..n-1) whatever pieces the bytes come in.
TEST(KeyedHash, GivesThePublishedValuesInAnyPieces) {
  unsigned char bytes[64];
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<unsigned char>(i);
  const uint64_t k0 = 0x0706050403020100ull, k1 = 0x0F0E0D0C0B0A0908ull;
  EXPECT_EQ(CKeyedHash(k0, k1).Value(), 0x726fdb47dd0e0e31ull);
  for (size_t cut : {0, 1, 7, 8, 9, 15}) {
    CKeyedHash pieces(k0, k1);
    pieces.Add(bytes, cut);
    pieces.Add(bytes + cut, 15 - cut);
    EXPECT_EQ(pieces.Value(), 0xa129ca6149be45e5ull) << cut;
  }
  CKeyedHash whole(k0, k1), split(k0, k1);
  whole.Add(bytes, 64);
  for (size_t at = 0; at < 64; at += 5) split.Add(bytes + at, std::min<size_t>(5, 64 - at));
  EXPECT_EQ(split.Value(), whole.Value());
}

// A hash of a file's bytes that anyone can compute (as kept parses were
// once told apart by), and bytes appended to a file that give it the
// value another file has: the last word is solved for.
uint64_t OpenHash(const std::string& bytes) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3ull;
  return h;
}
std::string CollidingWith(const std::string& target, std::string bytes) {
  bytes.append((8 - bytes.size() % 8) % 8, ' ');
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (bytes.size() + 8);
  for (size_t i = 0; i < bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t inverse = 1;  // of the odd multiplier, by Newton's steps
  for (int k = 0; k < 6; ++k) inverse *= 2 - 0xFF51AFD7ED558CCDull * inverse;
  uint64_t x = OpenHash(target);
  x ^= x >> 32;
  const uint64_t w = (x * inverse) ^ h;
  bytes.append(reinterpret_cast<const char*>(&w), 8);
  return bytes;
}

// A light document and a heavy one whose bytes share that open hash: the
// heavy one's pages are those its own bound lets it draw, whether or not
// the light one was walked first, and a same-size rewrite of the light
// file into the heavy one's bytes shows the heavy pages.
TEST_F(PageByPageTest, FilesOfOneOpenHashAreEachTheirOwnDocument) {
  const std::string light = TreeDoc().Build(kTreeTrailer);
  // The heavy pages each draw a 1500 x 1500 image (a few hundred bytes of
  // Flate data).
  PdfBuilder big = TreeDoc();
  const std::string blank = Deflate(std::string(188 * 1500, '\xFF'));
  for (int k = 1; k <= 5; ++k)
    big.Set(14 + k, "<< /Type /XObject /Subtype /Image /Width 1500 /Height 1500 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 1 /Filter /FlateDecode /Length " + std::to_string(blank.size()) +
                        " >>\nstream\n" + blank + "\nendstream");
  const std::string heavy = CollidingWith(light, big.Build(kTreeTrailer) + std::string(64, ' '));
  ASSERT_EQ(OpenHash(heavy), OpenHash(light));
  const std::string heavyPath = Write("heavy.pdf", heavy), lightPath = Write("light.pdf", light);
  // Bounds that let the heavy document draw two pages and a bit.
  const int64_t work = g_pagerastMaxPageWork, perByte = g_pagerastDocumentWorkPerByte;
  ForgetKeptFiles();
  ASSERT_TRUE(PageImage::Get(heavyPath, 1).ok);
  uint64_t hash = 0;
  {
    CPDFKeptDocument kept(heavyPath);
    ASSERT_NE(kept.File(), nullptr);
    hash = kept.File()->hash;
  }
  g_pagerastMaxPageWork = PageByPageCharge(hash) * 6 / 5;
  g_pagerastDocumentWorkPerByte = 0;
  auto walk = [&](const std::string& path) {
    std::string drawn;
    for (int p = 1; p <= 5; ++p) drawn += PageImage::Get(path, p).ok ? '1' : '0';
    return drawn;
  };
  ForgetKeptFiles();
  const std::string alone = walk(heavyPath);
  EXPECT_EQ(alone.substr(0, 2), "11");
  EXPECT_EQ(alone.substr(3), "00");
  ForgetKeptFiles();
  EXPECT_EQ(walk(lightPath), "11111");
  EXPECT_EQ(walk(heavyPath), alone);
  // The light file rewritten at once into the heavy bytes (and the same
  // size): its pages are the heavy ones, within the heavy bound.
  ForgetKeptFiles();
  PdfBuilder padded = TreeDoc();  // the light document, as long as the heavy one less a word
  padded.padding += heavy.size() - 8 - light.size();
  const std::string lightAsLong = CollidingWith(heavy, padded.Build(kTreeTrailer));
  ASSERT_EQ(lightAsLong.size(), heavy.size());
  ASSERT_EQ(OpenHash(lightAsLong), OpenHash(heavy));
  const std::string same = Write("same.pdf", lightAsLong);
  EXPECT_EQ(walk(same), "11111");
  Write("same.pdf", heavy);
  EXPECT_EQ(walk(same), alone);
  g_pagerastMaxPageWork = work;
  g_pagerastDocumentWorkPerByte = perByte;
}

// Two threads walk a file at once, each through a receiver of its own:
// every page goes to the receiver of the call that asked for it.
std::atomic<std::thread::id> g_walker[2];
std::atomic<int> g_right[2], g_astray{0};
const std::vector<PageImage>* g_pages = nullptr;
int Receive(int walker, int number, void* handle) {
  if (std::this_thread::get_id() != g_walker[walker].load()) {
    ++g_astray;
  } else if (number >= 1 && static_cast<size_t>(number) <= g_pages->size()) {
    const PageImage page = PageImage::FromDib(static_cast<const BITMAPINFOHEADER*>(GlobalLock(handle)));
    GlobalUnlock(handle);
    if (page.SamePixels((*g_pages)[static_cast<size_t>(number - 1)])) ++g_right[walker];
  }
  return 0;
}

TEST_F(PageByPageTest, TwoThreadsWalkingAFileEachGetTheirOwnPages) {
  const std::string bytes = TreeDoc().Build(kTreeTrailer);
  const std::vector<PageImage> pages = Expected(bytes);
  const std::string path = Write("doc.pdf", bytes);
  g_pages = &pages;
  g_astray = 0;
  const CallbackhDIB receivers[2] = {[](int n, void* h, int, int) { return Receive(0, n, h); },
                                     [](int n, void* h, int, int) { return Receive(1, n, h); }};
  std::atomic<int> answered{0};
  std::vector<std::thread> walkers;
  for (int w = 0; w < 2; ++w) {
    g_right[w] = 0;
    walkers.emplace_back([&, w] {
      g_walker[w] = std::this_thread::get_id();
      for (int round = 0; round < 4; ++round)
        for (int p = 1; p <= 5; ++p) answered += PDFGetDIB(path.c_str(), p, receivers[w]);
    });
  }
  for (auto& t : walkers) t.join();
  EXPECT_EQ(answered.load(), 2 * 4 * 5);
  EXPECT_EQ(g_astray.load(), 0);
  EXPECT_EQ(g_right[0].load(), 4 * 5);
  EXPECT_EQ(g_right[1].load(), 4 * 5);
}

// The private temporary folder removed under a running process (by a
// cleaner of the temporary folder): the next pages come all the same, and
// nothing is written into the current folder. (In a child whose temporary
// folder is the test's own.)
TEST_F(PageByPageTest, PagesComeAfterThePrivateTemporaryFolderWasRemoved) {
  const std::string path = Write("doc.pdf", TreeDoc().Build(kTreeTrailer));
  const std::string current = dir + "/current";
  ASSERT_TRUE(platform::MakePrivateFolder(current));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ForgetKeptFiles();
    setenv("TMPDIR", dir.c_str(), 1);
    if (chdir(current.c_str()) != 0) _exit(10);
    const std::string temp = platform::GetPrivateTempFolder();
    if (temp.rfind(dir, 0) != 0 || !PageImage::Get(path, 1).ok) _exit(11);
    // Removed between the pages of a kept parse, and before a parse anew.
    for (int p = 2; p <= 5; ++p) {
      platform::DeleteTree(temp);
      if (!PageImage::Get(path, p).ok) _exit(10 + p);
      platform::DeleteTree(temp);
      ForgetKeptFiles();
      if (!PageImage::Get(path, p - 1).ok) _exit(20 + p);
    }
    _exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(CountFiles(current, ""), 0u);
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
