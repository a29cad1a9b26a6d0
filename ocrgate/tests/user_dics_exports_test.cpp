// User patterns and user words through Ocrgate: a taught glyph and an added
// word change what a page reads, survive the engine's end in their files,
// and are read from a file another process wrote.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DrawnPage.h"
#include "OcrgateLib.h"
#include "ocrgate/ocrgate.h"
#include "platform/codepage.h"
#include "zq/tyr_candinf.h"

namespace {
constexpr const char* kBrush = "/usr/share/fonts/truetype/aoyagi-soseki/aoyagi-soseki.ttf";
constexpr int kWidth = 1000, kHeight = 250;

template <class F>
F* Fn(const char* name) {
  return Lib().Fn<F>(name);
}

// A folder of the test's own, removed afterwards.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/ocrgate-dicsXXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~Folder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

uint16_t Sjis(char16_t c) { return static_cast<uint16_t>(platform::UnicodeToCp932Code(c)); }

// The Japanese engine over the page, with the post-processing when asked.
void Open(drawnpage::Page& page, bool post) {
  ASSERT_EQ(Fn<int(int)>("TYRInitJCharRecog")(0), 0);
  if (post) ASSERT_EQ(Fn<int()>("TYRInitJPostProc")(), 0);
  ASSERT_EQ(Fn<int(BITMAPINFOHEADER*, int, int)>("TYRSetOriginalImage")(page.Header(), 300, 300), 0);
}

// Runs `work` in a child process; true when it ended with 0.
template <class W>
bool InChild(W work) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the area reads as printed horizontal text, one Shift-JIS code a
// character (line ends left out).
std::vector<uint16_t> ReadLine(_TYR_RECT area) {
  _TYR_RECOGREQ request{};
  request.kind = TYR_REQ_PRINTED;
  request.area[0] = area.x;
  request.area[1] = area.y;
  request.area[2] = area.width;
  request.area[3] = area.height;
  EXPECT_EQ(Fn<int(_TYR_RECOGREQ*)>("TYRRecognition")(&request), 0);
  std::vector<uint16_t> codes;
  for (const _TYR_CandInf* c = request.result; c != nullptr; c = c->next)
    if (c->cand[0].code != 0 && c->cand[0].code != 10 && c->cand[0].code != 13) codes.push_back(c->cand[0].code);
  if (request.result != nullptr) EXPECT_EQ(Fn<int(_TYR_CandInf*)>("TYRFreeCandInf")(request.result), 0);
  return codes;
}
}  // namespace

// A glyph of a brush face the dictionaries never saw, taught as a character
// in another process: after that engine ends, a new engine opening the same
// file reads every copy of the glyph on the page as taught; the pattern is
// walked, deleted, and the page reads as before.
TEST(OcrgateUserDics, ATaughtGlyphReadsAsTaughtFromTheFileAnotherProcessWrote) {
  if (access(kBrush, R_OK) != 0) GTEST_SKIP() << "no brush face";
  drawnpage::Page page = drawnpage::Draw({u"国国国"}, kWidth, kHeight, kBrush, 60);
  ASSERT_EQ(page.boxes.size(), 3u);
  Folder folder;
  const std::string path = folder.path + "/patterns.dic";
  const uint16_t taught = Sjis(u'字');
  const _TYR_RECT line{0, 0, kWidth, kHeight};

  Open(page, false);
  const std::vector<uint16_t> before = ReadLine(line);
  ASSERT_NE(before, std::vector<uint16_t>(3, taught));
  EXPECT_EQ(Fn<int()>("TYRTerminateJCharRecog")(), 0);

  ASSERT_TRUE(InChild([&] {
    Open(page, false);
    _TYR_RECT glyph = page.boxes[0];
    const bool ok = Fn<int(const char*)>("TYRCharUserCHANGE")(path.c_str()) == 0 &&
                    Fn<int(_TYR_RECT*, uint32_t, int, int)>("TYRColorCharUserADD")(&glyph, taught, 0, 0) == 0;
    return Fn<int()>("TYRTerminateJCharRecog")() == 0 && ok;  // the end writes the file
  }));
  ASSERT_EQ(access(path.c_str(), R_OK), 0);

  Open(page, false);
  ASSERT_EQ(Fn<int(const char*)>("TYRCharUserCHANGE")(path.c_str()), 0);
  EXPECT_EQ(ReadLine(line), std::vector<uint16_t>(3, taught));
  // One pattern, walked in key order and in time order.
  auto walk = Fn<int(int*, void*)>("TYRCharUserGetRec");
  auto walkByDate = Fn<int(int*, void*)>("TYRCharUserGetRecDate");
  for (auto* w : {walk, walkByDate}) {
    uint8_t entry[576] = {};
    int position = 0;
    ASSERT_EQ(w(&position, entry), 0);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(entry[0] | entry[1] << 8, u'字');
    EXPECT_EQ(w(&position, entry), -1);  // the end
  }
  EXPECT_EQ(Fn<int(int)>("TYRCharUserDEL")(1), 2);  // no such pattern
  EXPECT_EQ(Fn<int(int)>("TYRCharUserDEL")(0), 0);
  uint8_t entry[576];
  int position = 0;
  EXPECT_EQ(walk(&position, entry), -1);
  EXPECT_EQ(ReadLine(line), before);
  EXPECT_EQ(Fn<int()>("TYRTerminateJCharRecog")(), 0);
}

// User words: added to the file a new engine opens (a missing file is an
// empty dictionary), refused twice, walked, kept in the file when the
// engine ends, read from it by the next engine, and deleted there.
TEST(OcrgateUserDics, WordsAreAddedWalkedKeptAndDeleted) {
  if (access(drawnpage::kGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
  drawnpage::Page page = drawnpage::Draw({u"カロエ"}, kWidth, kHeight, drawnpage::kGothic, 60);
  Folder folder;
  const std::string path = folder.path + "/words.dic";
  std::vector<uint16_t> word = {Sjis(u'力'), Sjis(u'口'), Sjis(u'工'), 0};
  struct {
    uint16_t word[20];
    int32_t length;
    uint16_t second[10];
    int32_t secondLength;
    int32_t fields[3];
  } entry{};
  auto add = Fn<int(uint16_t*, int, int, int, int)>("TYRPostProcUserADD");
  auto walk = Fn<int(int*, void*)>("TYRPostProcUserGetRec");
  auto change = Fn<int(const char*)>("TYRPostProcUserCHANGE");

  Open(page, true);
  ASSERT_EQ(change(path.c_str()), 0);
  int position = 0;
  EXPECT_EQ(walk(&position, &entry), -1);  // empty
  ASSERT_EQ(add(word.data(), 3, 0, 0, 0), 0);
  EXPECT_EQ(add(word.data(), 3, 0, 0, 0), 1282);  // already there
  position = 0;
  ASSERT_EQ(walk(&position, &entry), 0);
  EXPECT_EQ(entry.length, 3);
  EXPECT_EQ(std::vector<uint16_t>(entry.word, entry.word + 3), std::vector<uint16_t>(word.begin(), word.begin() + 3));
  EXPECT_EQ(Fn<int()>("TYRTerminateJCharRecog")(), 0);  // writes the file

  ASSERT_TRUE(InChild([&] {
    Open(page, true);
    int at = 0;
    const bool found = change(path.c_str()) == 0 && walk(&at, &entry) == 0 && entry.length == 3;
    const bool deleted = Fn<int(uint16_t*, int, int)>("TYRPostProcUserDEL")(word.data(), 3, 0) == 0;
    at = 0;
    const bool empty = walk(&at, &entry) == -1;
    return Fn<int()>("TYRTerminateJCharRecog")() == 0 && found && deleted && empty;
  }));
  Open(page, true);
  ASSERT_EQ(change(path.c_str()), 0);
  position = 0;
  EXPECT_EQ(walk(&position, &entry), -1);  // the other process's deletion
  EXPECT_EQ(Fn<int(uint16_t*, int, int)>("TYRPostProcUserDEL")(word.data(), 3, 0), 521);
  EXPECT_EQ(Fn<int()>("TYRTerminateJCharRecog")(), 0);
}

// An added word decides a line whose characters the classifier reads
// nearly as well one way as the other (人 and 入 in 千人日, neither
// spelling a word of the built-in lists): with either spelling in the user
// dictionary the line reads that spelling, also when the word was added by
// another process; deleted, it no longer decides.
TEST(OcrgateUserDics, AnAddedWordDecidesAnAmbiguousLine) {
  if (access(drawnpage::kGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
  drawnpage::Page page = drawnpage::Draw({u"千人日"}, kWidth, kHeight, drawnpage::kGothic, 60);
  Folder folder;
  const _TYR_RECT line{0, 0, kWidth, kHeight};
  auto add = Fn<int(uint16_t*, int, int, int, int)>("TYRPostProcUserADD");
  auto del = Fn<int(uint16_t*, int, int)>("TYRPostProcUserDEL");
  auto change = Fn<int(const char*)>("TYRPostProcUserCHANGE");
  const std::u16string spellings[] = {u"千人日", u"千入日"};
  auto codes = [](const std::u16string& s) {
    std::vector<uint16_t> out;
    for (char16_t c : s) out.push_back(Sjis(c));
    return out;
  };

  // Without a word the line reads one of the two.
  Open(page, true);
  const std::vector<uint16_t> plain = ReadLine(line);
  EXPECT_TRUE(plain == codes(spellings[0]) || plain == codes(spellings[1]));
  EXPECT_EQ(Fn<int()>("TYRTerminateJCharRecog")(), 0);

  for (const std::u16string& spelling : spellings) {
    SCOPED_TRACE(codes(spelling)[1]);
    std::vector<uint16_t> word = codes(spelling);
    const std::vector<uint16_t> expected = word;
    word.push_back(0);
    const std::string path = folder.path + "/words" + std::to_string(word[1]) + ".dic";
    ASSERT_TRUE(InChild([&] {
      Open(page, true);
      const bool added = change(path.c_str()) == 0 && add(word.data(), 3, 0, 0, 0) == 0;
      return Fn<int()>("TYRTerminateJCharRecog")() == 0 && added;  // the end writes the file
    }));

    Open(page, true);
    ASSERT_EQ(change(path.c_str()), 0);
    EXPECT_EQ(ReadLine(line), expected);
    ASSERT_EQ(del(word.data(), 3, 0), 0);
    ASSERT_EQ(add(word.data(), 3, 0, 0, 0), 0);  // added again in this engine
    EXPECT_EQ(ReadLine(line), expected);
    ASSERT_EQ(del(word.data(), 3, 0), 0);
    EXPECT_EQ(ReadLine(line), plain);
    EXPECT_EQ(Fn<int()>("TYRTerminateJCharRecog")(), 0);
  }
}
