// The text and CSV writers over hand-made region records: what each
// encoding writes for text regions, tables and pages, and their codes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <deque>
#include <string>
#include <vector>

#include "linked_files.h"
#include "platform/codepage.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "zq/zqtxt.h"

namespace {

// Owns the records of one page.
class Page {
 public:
  // A chain of the text's characters; '\n' becomes a line-end record.
  _TYR_CandInf* Chain(const std::string& utf8) {
    const std::u16string text = platform::Utf8ToUtf16(utf8);
    auto& chain = chains_.emplace_back(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      std::memset(&chain[i], 0, sizeof chain[i]);
      chain[i].cand[0].code = text[i] == u'\n' ? 13 : platform::UnicodeToCp932Code(text[i]);
      chain[i].next = i + 1 < text.size() ? &chain[i + 1] : nullptr;
    }
    return chain.empty() ? nullptr : chain.data();
  }
  _APL_REGN* Region(int16_t kind, void* recog = nullptr) {
    _APL_REGN& r = regions_.emplace_back();
    std::memset(&r, 0, sizeof r);
    r.attr.kind = kind;
    r.recogPr = recog;
    if (!regions_.empty() && regions_.size() > 1) regions_[regions_.size() - 2].next = &r;
    return &r;
  }
  // A table of rows x columns; an empty text leaves the cell without a
  // chain, "-" marks a cell merged away.
  _APL_REGN* Table(int rows, int columns, const std::vector<std::string>& texts) {
    auto& cells = cells_.emplace_back(static_cast<size_t>(rows * columns));
    for (int i = 0; i < rows * columns; ++i) {
      std::memset(&cells[i], 0, sizeof cells[i]);
      const bool merged = texts[i] == "-";
      cells[i].rect = {0, 0, int16_t(merged ? 0 : 10), int16_t(merged ? 0 : 10)};
      if (!merged && !texts[i].empty()) cells[i].recogPr = Chain(texts[i]);
    }
    _APL_TABLE& t = tables_.emplace_back();
    std::memset(&t, 0, sizeof t);
    t.rows = int16_t(rows);
    t.columns = int16_t(columns);
    t.cellPr = cells.data();
    _APL_REGN* r = Region(APL_KIND_TABLE);
    r->extInf.tablePr = &t;
    return r;
  }
  _APL_REGN* First() { return &regions_.front(); }

 private:
  std::deque<std::vector<_TYR_CandInf>> chains_;
  std::deque<std::vector<_APL_CELL>> cells_;
  std::deque<_APL_TABLE> tables_;
  std::deque<_APL_REGN> regions_;
};

// Two lines of text, a picture, a table with a merged-away cell and a
// comma, then a vertical text region.
void FillPage(Page* page) {
  page->Region(APL_KIND_TEXT, page->Chain("請求書の金額\nTotal due\n"));
  page->Region(APL_KIND_PICTURE);
  page->Table(2, 3, {"品名", "数量", "-", "りんご", "1,200", "赤い\n大きい"});
  page->Region(0, page->Chain("縦書き\n二行目"));
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqtxt-"); }
  void TearDown() override { platform::DeleteTree(folder_); }
  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, &bytes));
    return bytes;
  }
  std::string folder_;
};

TEST_F(WriterTest, TextGivesRegionsInListOrderInEitherEncoding) {
  const std::string expected =
      "請求書の金額\nTotal due\n\n品名\t数量\t\nりんご\t1,200\t赤い大きい\n\n縦書き\n二行目\n"
      "\f請求書の金額\nTotal due\n\n品名\t数量\t\nりんご\t1,200\t赤い大きい\n\n縦書き\n二行目\n";
  for (int variant : {0, 1}) {
    const std::string path = folder_ + "/out" + std::to_string(variant) + ".txt";
    Page page;
    FillPage(&page);
    ASSERT_EQ(TyrSaveTextInit(7, path.c_str(), variant), 0);
    EXPECT_EQ(TyrSaveTextFile(7, page.First()), 0);
    EXPECT_EQ(TyrSaveTextFile(7, page.First()), 0);
    EXPECT_EQ(TyrSaveTextTerminate(7), 0);
    if (variant == 0) {
      EXPECT_EQ(Read(path), expected);
    } else {
      std::string crlf;
      for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      EXPECT_EQ(Read(path), platform::Utf8ToCp932(crlf));
    }
  }
}

TEST_F(WriterTest, CsvGivesTableRowsAndTextLinesAsRecords) {
  const std::string path = folder_ + "/out.csv";
  Page page;
  FillPage(&page);
  page.Table(1, 2, {"say \"hi\"", "Total\ndue"});
  ASSERT_EQ(TyrSaveCsvInit(3, path.c_str()), 0);
  EXPECT_EQ(TyrSaveCsvSave(3, page.First()), 0);
  EXPECT_EQ(TyrSaveCsvTerminate(3), 0);
  EXPECT_EQ(Read(path),
            "請求書の金額\r\nTotal due\r\n品名,数量,\r\nりんご,\"1,200\",赤い大きい\r\n縦書き\r\n二行目\r\n"
            "\"say \"\"hi\"\"\",Total due\r\n");
}

TEST_F(WriterTest, JobsAndArgumentsAreChecked) {
  const std::string path = folder_ + "/a.txt";
  Page page;
  page.Region(APL_KIND_PICTURE);
  EXPECT_EQ(TyrSaveTextFile(1, page.First()), ZQTXT_ENOJOB);
  EXPECT_EQ(TyrSaveTextTerminate(1), ZQTXT_ENOJOB);
  EXPECT_EQ(TyrSaveTextInit(1, path.c_str(), 2), ZQTXT_EARGUMENT);
  EXPECT_EQ(TyrSaveTextInit(1, nullptr, 0), ZQTXT_EARGUMENT);
  EXPECT_EQ(TyrSaveTextInit(1, (folder_ + "/missing/a.txt").c_str(), 0), ZQTXT_EFILE);
  EXPECT_EQ(TyrSaveCsvInit(1, (folder_ + "/missing/a.csv").c_str()), ZQTXT_EFILE);
  ASSERT_EQ(TyrSaveTextInit(1, path.c_str(), 0), 0);
  EXPECT_EQ(TyrSaveTextInit(1, path.c_str(), 0), ZQTXT_EOPEN);
  EXPECT_EQ(TyrSaveTextFile(1, nullptr), ZQTXT_EARGUMENT);
  EXPECT_EQ(TyrSaveTextFile(1, page.First()), 0);  // a page of pictures only
  EXPECT_EQ(TyrSaveTextTerminate(1), 0);
  EXPECT_EQ(Read(path), "");
  EXPECT_EQ(TyrSaveCsvSave(1, page.First()), ZQTXT_ENOJOB);
}

// The three writers' jobs over one interface: start, page, finish.
struct WriterKind {
  const char* name;
  int (*init)(int handle, const char* path);
  int (*page)(int handle, _APL_REGN* first);
  int (*term)(int handle);
};
const WriterKind kWriters[] = {
    {"text", [](int h, const char* p) { return TyrSaveTextInit(h, p, 0); }, TyrSaveTextFile, TyrSaveTextTerminate},
    {"text variant", [](int h, const char* p) { return TyrSaveTextInit(h, p, 1); }, TyrSaveTextFile,
     TyrSaveTextTerminate},
    {"CSV", TyrSaveCsvInit, TyrSaveCsvSave, TyrSaveCsvTerminate},
};

// An output folder on a FAT volume (a USB stick) keeps no permission bits:
// the document is published there all the same.
TEST_F(WriterTest, AnOutputOnAFatVolumeIsPublished) {
  platform::testing::ActAsFatVolume(folder_);
  for (const WriterKind& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string path = folder_ + "/out";
    Page page;
    page.Region(APL_KIND_TEXT, page.Chain("on the stick"));
    ASSERT_EQ(w.init(7, path.c_str()), 0);
    EXPECT_EQ(w.page(7, page.First()), 0);
    EXPECT_EQ(w.term(7), 0);
    EXPECT_NE(Read(path).find("on the stick"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);  // no staging file left
  }
  platform::testing::ActAsFatVolume("");
}

// A folder sync that fails after the document took the output's name (an
// I/O error) fails the job; the whole new document stays.
TEST_F(WriterTest, AFailedFolderSyncFailsTheJobAndKeepsTheDocument) {
  platform::testing::FailFolderSyncs(EIO);
  for (const WriterKind& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string path = folder_ + "/out";
    Page page;
    page.Region(APL_KIND_TEXT, page.Chain("not surely on the disk"));
    ASSERT_EQ(w.init(7, path.c_str()), 0);
    EXPECT_EQ(w.page(7, page.First()), 0);
    EXPECT_EQ(w.term(7), ZQTXT_EFILE);
    EXPECT_NE(Read(path).find("not surely on the disk"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);  // no staging file left
  }
  platform::testing::FailFolderSyncs(0);
}

TEST_F(WriterTest, AnExistingFileIsReplacedOnlyByAWholeNewOne) {
  for (const WriterKind& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string path = folder_ + "/out";
    ASSERT_TRUE(platform::WriteFileAtomic(path, "the user's old file"));
    ASSERT_EQ(w.init(4, path.c_str()), 0);  // a job given no page has no document
    EXPECT_EQ(w.term(4), ZQTXT_EARGUMENT);
    EXPECT_EQ(Read(path), "the user's old file");
    Page page;
    page.Region(APL_KIND_TEXT, page.Chain(std::string(3000, 'x')));
    ASSERT_EQ(w.init(5, path.c_str()), 0);
    EXPECT_EQ(w.page(5, page.First()), 0);
    EXPECT_EQ(Read(path), "the user's old file");  // kept while the job runs
    EXPECT_EQ(w.term(5), 0);
    EXPECT_EQ(Read(path).substr(0, 4), "xxxx");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);  // no staging file left

    // The disk fills up (the file size limit), with the signal ignored and
    // with the process killed by it.
    for (bool killed : {false, true}) {
      ASSERT_TRUE(platform::WriteFileAtomic(path, "the user's old file"));
      const pid_t child = fork();
      if (child == 0) {
        if (!killed) std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (w.init(6, path.c_str()) != 0) _exit(2);
        const int pageResult = w.page(6, page.First());
        const int termResult = w.term(6);
        _exit(pageResult != 0 || termResult == ZQTXT_EFILE ? 0 : 1);
      }
      int status = -1;
      waitpid(child, &status, 0);
      if (killed) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
      }
      EXPECT_EQ(Read(path), "the user's old file");
    }
    platform::DeleteTree(folder_);
    folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqtxt-");
  }
}

// A document written over the user's file keeps its permission bits (a
// private file stays private); a new one takes the umask.
TEST_F(WriterTest, OutputsKeepAReplacedFilesModeAndTakeTheUmaskWhenNew) {
  const mode_t mask = ::umask(027);
  for (const WriterKind& w : kWriters) {
    SCOPED_TRACE(w.name);
    Page page;
    page.Region(APL_KIND_TEXT, page.Chain("a private page"));
    const std::string fresh = folder_ + "/new-" + w.name, replaced = folder_ + "/old-" + w.name;
    ASSERT_TRUE(platform::WriteFileAtomic(replaced, "the user's old file"));
    ASSERT_EQ(::chmod(replaced.c_str(), 0600), 0);
    for (const std::string& path : {fresh, replaced}) {
      ASSERT_EQ(w.init(8, path.c_str()), 0);
      EXPECT_EQ(w.page(8, page.First()), 0);
      EXPECT_EQ(w.term(8), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(replaced.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(Read(replaced).find("private"), std::string::npos);
  }
  ::umask(mask);
}

// An output named through a link (or a link to a link) stays a link: the
// file it leads to takes the document, its staging file beside that file,
// and keeps its mode. A loop of links is refused at the start of the job.
TEST_F(WriterTest, OutputsThroughLinksWriteTheFileTheyNameAndALoopIsRefused) {
  for (const WriterKind& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string folder = platform::CreateUniqueFolder(folder_, "links");
    const linktest::LinkedFile f = linktest::MakeLinkedFile(folder, "out.txt", "the user's", 0600);
    for (const std::string& name : {f.link, f.chain}) {
      Page page;
      page.Region(APL_KIND_TEXT, page.Chain("through a link"));
      ASSERT_EQ(w.init(9, name.c_str()), 0) << name;
      EXPECT_EQ(w.page(9, page.First()), 0);
      EXPECT_EQ(w.term(9), 0);
      EXPECT_NE(Read(f.target).find("through a link"), std::string::npos) << name;
      std::filesystem::resize_file(f.target, 0);
    }
    errno = 0;
    EXPECT_EQ(w.init(9, f.loop.c_str()), ZQTXT_EFILE);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(linktest::ModeOf(f.target), 0600u);
    EXPECT_EQ(linktest::LinkChanges(f), "");
  }
}

}  // namespace
