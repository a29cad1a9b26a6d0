// The engine's results in the driver's hands: every region list, candidate
// list, chain and table structure the driver takes or makes is freed
// exactly once, also when the page or the engine fails; engine exceptions
// end as the page's code; the engine-driven conversion restores the
// layout mode.
#include <mutex>
#include <thread>

#include "driver_fixture.h"
#include "job_table.h"
#include "table_builder.h"

namespace {

using EngineResultsTest = DriverTest;

// The same size as the default Page(), so the area covers the whole page unless a test makes a
// smaller one.
const _TYR_RECT kArea{0, 0, 640, 480};

// Relies on the writer putting the text on the line right after its header; a region or cell
// without text gives an empty string. The bound i + 1 keeps that read inside the vector and also
// copes with an empty one.
std::vector<std::string> Texts(const std::vector<std::string>& lines) {
  std::vector<std::string> texts;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("#region kind=1", 0) == 0 || lines[i].rfind("#cell", 0) == 0) texts.push_back(lines[i + 1]);
  return texts;
}

// Covers horizontal and vertical text, text without candidates and a table in one page, then
// compares what was made with what was freed.
TEST_F(EngineResultsTest, FlatPageFreesEveryListItMade) {
  TableBuilder tables;
  // Three lines each way make a grid of two by two, so four cells carry a chain.
  TYR_TABLECTL* table = tables.Make(0, 100, {0, 50, 100}, {0, 20, 40});
  for (TYR_Cell* cell : tables.cellsInOrder) cell->candidates = engine_.FlatChain(u"セル");
  FlatRegions regions;
  regions.Add(0, 0, 100, 20, 0, engine_.FlatChain(u"横書き"));
  regions.Add(200, 0, 20, 100, 1, engine_.FlatChain(u"縦"));
  regions.Add(300, 0, 20, 20, 0);  // text without candidates
  regions.Add(0, 100, 100, 40, 3, table);

  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  // The output is read only after the job has been terminated.
  ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, regions.First(), 0), 0);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  EXPECT_EQ(Texts(Lines()), (std::vector<std::string>{"横書き", "縦", "", "セル", "セル", "セル", "セル"}));
  // Two text regions and four cells make six; the region without candidates adds none.
  EXPECT_EQ(engine_.Made(FakeEngine::kEngineList), 6);
  EXPECT_EQ(engine_.Made(FakeEngine::kChain), 6);
  engine_.ExpectBalanced();
}

// The same regions serve all three pages, so a failed page must leave the caller's lists usable.
TEST_F(EngineResultsTest, EngineExceptionsInAPageEndAsItsCodeAndTheJobGoesOn) {
  FlatRegions regions;
  regions.Add(0, 0, 100, 20, 0, engine_.FlatChain(u"一"));
  regions.Add(0, 30, 100, 20, 0, engine_.FlatChain(u"二"));
  const int handle = StartText();
  BITMAPINFOHEADER page = Page();

  engine_.chainError = 0x7FFFFFFF;  // while the chain is made: the engine list is freed
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, regions.First(), 0), ZQCNV_ERR_FOREIGN);
  engine_.chainError = 0;
  // Fails later than the first case: the driver now holds a finished chain in a record and must
  // free that as well.
  engine_.getFontSizeError = 0x1234;  // after the first record holds its chain
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, regions.First(), 1), ZQCNV_ERR_FOREIGN);
  // A failed page must not leave its engine bound to the thread.
  EXPECT_EQ(zqcnv::ThreadEngine(), nullptr);
  engine_.ExpectBalanced();

  engine_.getFontSizeError = 0;
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, regions.First(), 2), 0);
  // The document holds the page that converted; the pages that did not
  // were reported when they failed.
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  EXPECT_EQ(Lines("out.txt", "#page").size(), 1u);
  engine_.ExpectBalanced();
}

// Lets the driver do the layout and the reading itself. One page mixes text both ways, a table
// with a merged row and one unreadable cell, and a region of another kind.
TEST_F(EngineResultsTest, DriverRecognisesAPageAndFreesEveryResult) {
  TableBuilder tables;
  // Three rows of two columns, the middle row merged into one cell. That makes five cells on six
  // grid positions.
  TYR_TABLECTL* table = tables.Make(0, 200, {0, 80, 160}, {0, 30, 60, 90}, 1, 1, 0);
  const std::vector<TYR_Cell*>& cells = tables.cellsInOrder;  // 2, 1, 2 cells
  engine_.cellTexts = {{cells[0], u"品名"}, {cells[1], u"小計"}, {cells[2], u"税"}, {cells[3], u"計"}};
  engine_.cellErrors = {{cells[4], 0x200}};  // an ordinary failure leaves that cell empty
  engine_.layout = {{0, 0, 300, 40, 0, u"日本語の文章"},
                    {400, 0, 40, 300, 1, u"縦書き"},
                    {0, 200, 160, 90, 3, u"", table},
                    {300, 300, 50, 50, 2}};

  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  // Set to a known value so that the check after the call shows whether the driver put it back.
  engine_.layoutMode = 7;
  ASSERT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, false, 2, &page), 0);
  EXPECT_EQ(engine_.layoutMode, 7);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);

  // The two empty strings have different causes: the first is the position covered by the merged
  // cell, the last is cells[4], whose reading failed.
  EXPECT_EQ(Texts(Lines()), (std::vector<std::string>{"日本語の文章", "縦書き", "品名", "小計", "税", "", "計", ""}));
  const std::vector<std::string> records = Lines("out.txt", "#region");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_NE(records[3].find("kind=3"), std::string::npos);
  EXPECT_EQ(engine_.Made(FakeEngine::kRegions), 1);
  EXPECT_EQ(engine_.Made(FakeEngine::kTable), 1);
  // The failed cell yields no list, so four of the five cells count.
  EXPECT_EQ(engine_.Made(FakeEngine::kEngineList), 6);  // two regions, four cells
  EXPECT_EQ(engine_.Made(FakeEngine::kChain), 6);
  engine_.ExpectBalanced();
  // Freeing a list isn't enough; the cell's pointer to it must be cleared too.
  for (TYR_Cell* cell : cells) EXPECT_EQ(cell->candidates, nullptr);
}

// Fails the conversion at one stage after another on the same job, so each step also shows that
// the failure before it left the job usable. Every injected error is reset before the next case.
TEST_F(EngineResultsTest, DriverConversionFailuresFreeTheResultsAndRestoreTheLayoutMode) {
  TableBuilder tables;
  TYR_TABLECTL* table = tables.Make(0, 200, {0, 80}, {0, 30, 60});
  engine_.cellTexts = {{tables.cellsInOrder[0], u"一"}};
  // The first cell has been read by the time the second one fails, so its result must be freed as
  // well.
  engine_.cellErrors = {{tables.cellsInOrder[1], 0x7FFFFFFF}};  // ends the page
  engine_.layout = {{0, 0, 300, 40, 0, u"文"}, {0, 200, 80, 60, 3, u"", table}};
  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  EXPECT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, false, 1, &page), 0x7FFFFFFF);
  // This test never sets the mode, so 7 is the value the fake starts with.
  EXPECT_EQ(engine_.layoutMode, 7);
  engine_.ExpectBalanced();

  engine_.cellErrors.clear();
  // The engine is ready to succeed here; only the handle, which this test never opened, is wrong.
  EXPECT_EQ(TYRDoConvertCS(64, engine_.Handle(), &kArea, 0, false, 1, &page), ZQCNV_ERR_NOT_OPEN);
  engine_.layoutError = 0x301;
  // Allowing a picture in place of missing regions doesn't hide a layout failure: its code still
  // comes back.
  EXPECT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, true, 1, &page), 0x301);
  engine_.layoutError = 0;
  // Now the failure comes while a text region is read, after the layout has produced results to
  // free.
  engine_.partImageError = 0x7FFFFFFF;
  EXPECT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, false, 1, &page), 0x7FFFFFFF);
  EXPECT_EQ(engine_.layoutMode, 7);
  engine_.ExpectBalanced();
  EXPECT_EQ(TYRDoConvertCS(handle, nullptr, &kArea, 0, false, 1, &page), ZQCNV_ERR_ENGINE);

  // Memory that ran short in a text region or a cell ends the page as
  // memory, whatever was read before it.
  engine_.partImageError = 1;
  EXPECT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, false, 1, &page), ZQCNV_ERR_MEMORY);
  engine_.ExpectBalanced();
  engine_.partImageError = 0;
  // The text region and the first cell succeed before this error, and the page still has to fail.
  engine_.cellErrors = {{tables.cellsInOrder[1], 1}};
  EXPECT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, false, 1, &page), ZQCNV_ERR_MEMORY);
  EXPECT_EQ(engine_.layoutMode, 7);
  engine_.ExpectBalanced();
  engine_.cellErrors.clear();

  engine_.partImageError = 0x200;  // an ordinary failure: the region goes without text
  EXPECT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, false, 1, &page), 0);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  // Only the last page reached the document: the region without text, the cell that was read, and
  // the second cell, for which no text was set up.
  EXPECT_EQ(Texts(Lines()), (std::vector<std::string>{"", "一", ""}));
  engine_.ExpectBalanced();
}

TEST_F(EngineResultsTest, AnAreaWithoutRegionsIsOnePictureWhenAllowed) {
  const int handle = StartText();
  BITMAPINFOHEADER page = Page(320, 200);
  // No layout is set up, so the engine finds no regions. Without permission for a picture the call
  // returns 0x100 and adds no record.
  EXPECT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, false, 0, &page), 0x100);
  EXPECT_EQ(TYRDoConvertCS(handle, engine_.Handle(), &kArea, 0, true, 0, &page), 0);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  const std::vector<std::string> records = Lines("out.txt", "#region");
  ASSERT_EQ(records.size(), 1u);
  // The picture takes the size of the page image, 320 by 200, not that of the larger area. The
  // resolution follows from 11811 pels per metre: 11811 x 0.0254 is about 300 per inch.
  EXPECT_EQ(records[0].rfind("#region kind=3 rect=0,0,320,200 res=300,300", 0), 0u) << records[0];
  engine_.ExpectBalanced();
}

// These entry points report failure by throwing TYRCnvException instead of returning a code. The
// records show how region kinds are mapped: 0 is written as kind 1 and 2 as kind 3.
TEST_F(EngineResultsTest, ClassRegionsWithoutResultsBecomeEmptyRecords) {
  std::deque<TYR::tagTYRRegn> regions(2);
  regions[0].Set(10, 20, 100, 30);
  regions[0].kind = 0;
  // The list is linked by address, so the regions must stay where they are until both calls are
  // done.
  regions[0].next = &regions[1];
  regions[1].Set(10, 60, 100, 30);
  regions[1].kind = 2;
  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  EXPECT_NO_THROW(TYR::ConvertExec(handle, engine_.Handle(), &page, &regions[0], 0));
  try {
    TYR::ConvertExec(handle, nullptr, &page, &regions[0], 0);
    // Reached only if the call returns normally; without it, a missing exception would pass
    // unnoticed.
    ADD_FAILURE() << "no engine accepted";
  } catch (const TYRCnvException& e) {
    EXPECT_EQ(e.No(), ZQCNV_ERR_ENGINE);
    EXPECT_EQ(std::u16string(e.ToString()), u"OCRエンジンのハンドルが不正です。");
  }
  EXPECT_NO_THROW(TYR::ConvertTerm(handle, nullptr));  // the refused page was reported; the document holds the other
  const std::vector<std::string> records = Lines("out.txt", "#region");
  // Two records in all, so the refused page added nothing.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].rfind("#region kind=1 rect=10,20,100,30", 0), 0u) << records[0];
  EXPECT_EQ(records[1].rfind("#region kind=3 rect=10,60,100,30", 0), 0u) << records[1];
}

}  // namespace

namespace {

// Jobs on different threads with different engines: each page's records
// are made with the engine of its own thread.
TEST_F(EngineResultsTest, ThreadsConvertTheirOwnJobsWithTheirOwnEngines) {
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> results(kThreads, -1);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is shared by reference
    // and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      const std::string name = "thread" + std::to_string(t) + ".txt";
      int handle = -1;
      int r = TYRInitConvert(&handle, Path16(name).c_str(), ZQCNV_FORMAT_TEXT, nullptr);
      BITMAPINFOHEADER page = Page();
      // Stops at the first failure, so r keeps the code of the page that went wrong.
      for (int p = 0; p < 20 && r == 0; ++p) {
        FlatRegions regions;
        // The full-width digit marks the thread: for t = 2 the text is 第２部. Text that strayed into
        // another job's file would show.
        std::u16string text = u"第" + std::u16string(1, char16_t(u'０' + t)) + u"部";
        _TYR_CandInfW* chain;
        {
          static std::mutex chains;  // the fake's record store is shared
          // The lock covers only the making of the input. The conversion itself runs outside it,
          // so pages of different jobs can overlap.
          std::lock_guard<std::mutex> lock(chains);
          chain = engine_.FlatChain(text);
        }
        regions.Add(0, 0, 100, 20, 0, chain);
        r = TYRExecConvert(handle, engine_.Handle(t), &page, regions.First(), p);
      }
      if (r == 0) r = TYRTerminateConvert(handle, nullptr);
      // Each thread writes its own element, and the main thread reads them only after the joins,
      // so no lock is needed.
      results[t] = r;
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], 0) << t;
    const std::string name = "thread" + std::to_string(t) + ".txt";
    const std::vector<std::string> texts = Texts(Lines(name));
    // One text for each of the 20 pages; the check also protects the access to texts[19] below.
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts[19], platform::Utf16ToUtf8(u"第" + std::u16string(1, char16_t(u'０' + t)) + u"部"));
  }
  // A thread that had used another job's engine would show two engines here. The count below
  // confirms that exactly the four worker threads called one.
  for (const auto& [thread, engines] : engine_.EnginesByThread()) EXPECT_EQ(engines.size(), 1u);
  EXPECT_EQ(engine_.EnginesByThread().size(), size_t(kThreads));
  engine_.ExpectBalanced();
}

}  // namespace
