// Counting, finding and delivering pages through the flat functions and
// CPagerast, with listeners and callbacks.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "pagerast/pagerast.h"
#include "pdf_document.h"
#include "platform/stale_files.h"
#include "platform/codepage.h"
#include "platform/global_memory.h"
#include "tree_doc.h"
#include "wjimage/dib.h"

namespace pagerast_test {
namespace {

// Holds plain copies of what a page's handle showed, so a test can check them after the handle has
// been freed.
struct Delivery {
  int page;
  int topByte;  // first pixel row of the page as bits, white = 1
  int xres, yres;
  int width, height;
};
std::vector<Delivery> g_deliveries;
// What Receive returns: 0 leaves the handle to the caller to free, 1 takes it over. These are
// globals because the callback is a plain function with no context argument.
int g_keep = 0;
std::vector<void*> g_kept;

// The top row of an 8-pixel-wide page as a byte (white pixels are 1 bits).
Delivery Describe(int page, void* handle, int xres, int yres) {
  auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(handle));
  Delivery d{page, 0, xres, yres, dib->biWidth, dib->biHeight};
  const BYTE* row = wjimage::DibRowFromTop(dib, 0);
  // Reads three bytes a pixel, so the DIB must be 24-bit, and tests just the first byte of each.
  // The leftmost pixel ends up as the highest bit: a row that is white only at x = 5 gives
  // 00000100, which is 4. A page narrower than 8 pixels gives fewer bits.
  for (int x = 0; x < 8 && x < dib->biWidth; ++x) d.topByte = d.topByte << 1 | (row[x * 3] == 255 ? 1 : 0);
  GlobalUnlock(handle);
  return d;
}

int Receive(int page, void* handle, int xres, int yres) {
  // The description is taken before returning, since with g_keep at 0 the handle may not be used
  // after this call.
  g_deliveries.push_back(Describe(page, handle, xres, yres));
  if (g_keep) g_kept.push_back(handle);
  return g_keep;
}

class DeliveryTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    g_deliveries.clear();
    g_kept.clear();
    g_keep = 0;
  }
  void TearDown() override {
    // Handles that Receive took over are freed here, so a test that sets g_keep must not free them
    // itself.
    for (void* h : g_kept) GlobalFree(h);
    ScratchTest::TearDown();
  }
};

TEST_F(DeliveryTest, TwoLevelTreeCountsAndFindsPages) {
  const std::string path = Write("tree.pdf", TreeDoc().Build(kTreeTrailer));
  EXPECT_EQ(GetTotalPage(path.c_str()), 5);
  EXPECT_EQ(GetTotalPageW(platform::Utf8ToUtf16(path).c_str()), 5);

  ASSERT_EQ(PDFGetDIB(path.c_str(), 4, Receive), 1);
  ASSERT_EQ(g_deliveries.size(), 1u);
  EXPECT_EQ(g_deliveries[0].page, 4);
  EXPECT_EQ(g_deliveries[0].topByte, 4);  // the first page of the second kid
  EXPECT_EQ(g_deliveries[0].xres, 72);
  EXPECT_EQ(g_deliveries[0].width, 8);
  EXPECT_EQ(g_deliveries[0].height, 2);

  // Page numbers start at 1, so 0 and 6 fall just outside this five-page tree. The delivery count,
  // still 1 afterwards, shows that Receive was not called for them.
  EXPECT_EQ(PDFGetDIB(path.c_str(), 0, Receive), 0);
  EXPECT_EQ(PDFGetDIB(path.c_str(), 6, Receive), 0);
  EXPECT_EQ(PDFGetDIB(path.c_str(), 4, nullptr), 0);  // no receiver
  EXPECT_EQ(g_deliveries.size(), 1u);
  // No work file of this thread is left behind (their names begin with
  // the thread's id; other tests may run at the same time).
  char tid[16];
  // Pads to at least four hex digits: a thread id of 47 gives 002F. Even a full 32-bit id needs
  // just eight digits and the end mark.
  std::snprintf(tid, sizeof tid, "%04X", static_cast<unsigned>(syscall(SYS_gettid)));
  const std::string work = platform::ProcessTempFolder(kPagerastWorkPrefix);
  ASSERT_FALSE(work.empty());
  EXPECT_EQ(CountFiles(work, ".strm", tid), 0u);
  EXPECT_EQ(CountFiles(work, ".img", tid), 0u);
}

TEST_F(DeliveryTest, FileWithoutInfoCountsButDeliversNothing) {
  // The trailer here has no /Info entry. Counting does not depend on it, but delivery does.
  const std::string path = Write("noinfo.pdf", TreeDoc().Build("/Root 1 0 R"));
  EXPECT_EQ(GetTotalPage(path.c_str()), 5);
  EXPECT_EQ(PDFGetDIB(path.c_str(), 1, Receive), 0);
  EXPECT_TRUE(g_deliveries.empty());
}

TEST_F(DeliveryTest, KeptHandlesBelongToTheReceiver) {
  const std::string path = Write("tree.pdf", TreeDoc().Build(kTreeTrailer));
  g_keep = 1;
  ASSERT_EQ(PDFGetDIB(path.c_str(), 2, Receive), 1);
  ASSERT_EQ(g_kept.size(), 1u);
  EXPECT_NE(GlobalLock(g_kept[0]), nullptr);  // still alive
  GlobalUnlock(g_kept[0]);
}

class CountingListener : public CPDFListener {
 public:
  int OnProgress(int kind, int value, int page) override {
    events.push_back({kind, value, page});
    // Returns 0, which asks the conversion to stop, just for the event that ends page stopAfter.
    // With stopAfter at 2, {0, 40, 2} still returns 1 and {0, 100, 2} returns 0.
    return !(kind == 0 && value == 100 && page == stopAfter) ? 1 : 0;
  }
  struct Event {
    int kind, value, page;
  };
  std::vector<Event> events;
  // No page has the number -1, so by default the listener lets the conversion run to its end.
  int stopAfter = -1;
};

class KeepingDIBListener : public CDIBListener {
 public:
  explicit KeepingDIBListener(int keep) : keep(keep) {}
  int OnDIB(int page, void* handle, int xres, int yres) override {
    pages.push_back(page);
    // With keep at 0 these pointers are stale once the call returns; they may be locked or freed
    // only when keep is 1.
    handles.push_back(handle);
    return keep;
  }
  int keep;
  std::vector<int> pages;
  std::vector<void*> handles;
};

TEST_F(DeliveryTest, ConversionWalksEveryPageAndListenerCanStop) {
  PdfBuilder pdf = TreeDoc();
  // A flat tree of five pages, so the listener's page numbers run 1..5.
  pdf.Set(2, "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] /Count 5 /MediaBox [0 0 8 2] >>");
  // Page k is object 4 + k, its content 9 + k and its image 14 + k: page 3 is object 7, drawing
  // with objects 12 and 17. The parent becomes object 2, from which the pages inherit the
  // MediaBox.
  for (int k = 1; k <= 5; ++k)
    pdf.Set(4 + k, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(9 + k) +
                       " 0 R /Resources << /XObject << /Im0 " + std::to_string(14 + k) + " 0 R >> >> >>");
  const std::string path = Write("flat.pdf", pdf.Build(kTreeTrailer));
  const std::u16string wpath = platform::Utf8ToUtf16(path), wdir = platform::Utf8ToUtf16(dir);

  CPagerast rast;
  CountingListener progress;
  progress.stopAfter = 2;
  KeepingDIBListener first(0), second(0);
  rast.AddListener(&progress);
  rast.AddDIBListener(&first);
  rast.AddDIBListener(&second);  // ignored: the first stays
  // Stopping early still counts as success: the result is 1 although pages 3 to 5 are not
  // delivered.
  EXPECT_EQ(rast.ConvertToImage(wpath.c_str(), nullptr, wdir.c_str()), 1);
  EXPECT_EQ(first.pages, (std::vector<int>{1, 2}));
  EXPECT_TRUE(second.pages.empty());
  ASSERT_FALSE(progress.events.empty());
  EXPECT_EQ(progress.events[0].kind, 1);
  EXPECT_EQ(progress.events[0].value, 5);

  // A work folder that does not exist: 0 and nobody called.
  CPagerast other;
  KeepingDIBListener none(0);
  other.AddDIBListener(&none);
  const std::u16string missing = wdir + u"/missing";
  EXPECT_EQ(other.ConvertToImage(wpath.c_str(), nullptr, missing.c_str()), 0);
  EXPECT_TRUE(none.pages.empty());
}

TEST_F(DeliveryTest, ListenerAndCallbackShareTheHandle) {
  const std::string path = Write("tree.pdf", TreeDoc().Build(kTreeTrailer));
  const std::u16string wpath = platform::Utf8ToUtf16(path);
  // Both return 0: the handle is freed here. The listener keeps it: it is ours.
  KeepingDIBListener keeper(1);
  CPagerast rast;
  rast.AddDIBListener(&keeper);
  rast.SetCallbackhDIB(Receive);
  // Receive returns 0 and the keeper 1, for the same handle. One receiver keeping it is enough to
  // leave it alive.
  ASSERT_EQ(rast.PDFGetDIB(wpath.c_str(), 5), 1);
  ASSERT_EQ(keeper.handles.size(), 1u);
  EXPECT_EQ(g_deliveries.size(), 1u);
  EXPECT_EQ(g_deliveries[0].topByte, 5);
  EXPECT_NE(GlobalLock(keeper.handles[0]), nullptr);
  GlobalUnlock(keeper.handles[0]);
  // The keeper's handle is not in g_kept, so TearDown would not free it.
  GlobalFree(keeper.handles[0]);
}

TEST_F(DeliveryTest, ConversionToTiffFileAndWorkFileNames) {
  const std::string path = Write("tree.pdf", TreeDoc().Build(kTreeTrailer));
  const std::string out = dir + "/out.tif";
  // Static, so that the lambda can use it without a capture and still convert to a plain function
  // pointer. It outlives the test, hence the clear.
  static std::vector<std::array<int, 3>> progress;
  progress.clear();
  EXPECT_EQ(Pagerast(path.c_str(), out.c_str(), dir.c_str(),
                     [](int kind, int value, int page) { progress.push_back({kind, value, page}); }, nullptr),
            1);
  // Start, then 40 and 100 for each kid of each node, numbered within its node.
  ASSERT_EQ(progress.size(), 1u + 2 * (2 + 3 + 2));
  // Each entry is {kind, value, page}. The 15 events are one start, then two for each of the
  // root's 2 kids, the first kid's 3 pages and the second kid's 2.
  EXPECT_EQ(progress[0], (std::array<int, 3>{1, 5, 0}));
  EXPECT_EQ(progress[1], (std::array<int, 3>{0, 40, 1}));
  EXPECT_EQ(progress[2], (std::array<int, 3>{0, 40, 1}));  // the first page of the first kid
  // This ends the first page, not the first kid, which still has two pages to go.
  EXPECT_EQ(progress[3], (std::array<int, 3>{0, 100, 1}));
  const std::string tiff = ReadFile(out);
  ASSERT_GE(tiff.size(), 8u);
  EXPECT_EQ(tiff.substr(0, 2), "II");
  // The scratch folder was passed as the work folder, so leftover work files would be here.
  EXPECT_EQ(CountFiles(dir, ".strm"), 0u);
  EXPECT_EQ(CountFiles(dir, ".img"), 0u);

  struct Names : CPagerast {
    std::u16string Name(const std::u16string& folder, int page) {
      return GetImageWorkFileName(folder.c_str(), u"/in/scan.pdf", page, u".tif");
    }
  } names;
  const std::u16string folder = platform::Utf8ToUtf16(dir);
  const std::u16string first = names.Name(folder, 1);
  EXPECT_EQ(first, folder + u"/IWF_scan_pdf_0000_0001.tif");
  Write("IWF_scan_pdf_0000_0001.tif", "x");
  // Page 1's file now exists, yet the middle number stays 0000; just the last field follows the
  // page.
  EXPECT_EQ(names.Name(folder, 2), folder + u"/IWF_scan_pdf_0000_0002.tif");
}

}  // namespace
}  // namespace pagerast_test
