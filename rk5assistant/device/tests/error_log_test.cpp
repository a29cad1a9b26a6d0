#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <set>
#include <thread>

#include "device/error_log.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system.h"

namespace {

class ErrorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "elog");
    ASSERT_FALSE(dir_.empty());
    module_ = ErrorLog_ModuleForPath(dir_ + "/Rk5Assistant");
  }
  void TearDown() override { platform::DeleteTree(dir_); }
  std::string Log() const {
    std::string s;
    platform::ReadWholeFile(dir_ + "/Rk5Assistant.log", &s);
    return s;
  }
  void WriteLog(const std::string& bytes) const { ASSERT_TRUE(platform::WriteFileAtomic(dir_ + "/Rk5Assistant.log", bytes)); }
  void WriteIni(const std::string& text) const { ASSERT_TRUE(platform::WriteFileAtomic(dir_ + "/Rk5Assistant.ini", text)); }

  // What a trim keeps: the pieces (line reads of at most 255 characters, CR LF
  // counting as one) that end within the last 81920 bytes.
  static std::string ExpectedTrim(const std::string& file) {
    std::string kept;
    size_t pos = 0;
    while (pos < file.size()) {
      size_t start = pos, chars = 0;
      while (pos < file.size() && chars < 255) {
        bool crlf = file[pos] == '\r' && pos + 1 < file.size() && file[pos + 1] == '\n';
        bool lf = file[pos] == '\n';
        pos += crlf ? 2 : 1;
        ++chars;
        if (crlf || lf) break;
      }
      if (file.size() - pos < 81920) kept += file.substr(start, pos - start);
    }
    return kept;
  }

  std::string dir_;
  HMODULE module_ = nullptr;
};

// True when the line starts with "[#YYYY/MM/DD hh:mm:ss.mmm]"; *text gets the rest.
bool SplitStamp(const std::string& line, std::string* text) {
  static const char kShape[] = "[#9999/99/99 99:99:99.999]";
  const size_t n = sizeof kShape - 1;
  if (line.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (kShape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != kShape[i]) return false;
  }
  *text = line.substr(n);
  return true;
}

TEST_F(ErrorLog, LineHasTimeStampTextAndCrLf) {
  WriteErrorLog(module_, "%-8s:Status=0x%08x", "Open", 0x20210002u);
  WriteErrorLogFile(module_, "raw line");
  std::string log = Log(), text;
  ASSERT_TRUE(SplitStamp(log, &text)) << log;
  EXPECT_EQ(text, "Open    :Status=0x20210002\r\nraw line\r\n");
}

TEST_F(ErrorLog, SwitchInTheIniBesideTheModule) {
  struct {
    const char* ini;  // null: no INI file
    bool written;
  } cases[] = {{nullptr, true}, {"[ErrorLog]\r\nEnable=0\r\n", false}, {"[ErrorLog]\r\nEnable=1\r\n", true},
               {"[errorlog]\r\nenable=7\r\n", true}, {"[Other]\r\nEnable=0\r\n", true}};
  for (const auto& c : cases) {
    platform::DeleteTree(dir_ + "/Rk5Assistant.log");
    platform::DeleteTree(dir_ + "/Rk5Assistant.ini");
    if (c.ini) WriteIni(c.ini);
    WriteErrorLog(module_, "entry");
    EXPECT_EQ(platform::FileExists(dir_ + "/Rk5Assistant.log"), c.written) << (c.ini ? c.ini : "no ini");
  }
}

TEST_F(ErrorLog, InvalidModuleWritesNothingAndErrnoSurvives) {
  errno = EACCES;
  WriteErrorLog(QD_INVALID_MODULE, "x");
  EXPECT_EQ(errno, EACCES);
  WriteErrorLog(module_, "y");
  EXPECT_EQ(errno, EACCES);
  WriteIni("[ErrorLog]\r\nEnable=0\r\n");
  errno = EACCES;
  WriteErrorLog(module_, "z");
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(Log().find('x'), std::string::npos);
}

TEST_F(ErrorLog, TextIsCutToTheLineLimit) {
  std::string longText(400, 'a');
  WriteErrorLog(module_, "%s", longText.c_str());
  std::string log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.size(), 255u + 2u);  // 255 characters and CR LF
}

TEST_F(ErrorLog, TrimsOnlyAboveTheLimit) {
  const std::string line98 = std::string(98, 'x') + "\r\n";  // 100 bytes a line
  std::string exact;
  for (int i = 0; i < 1024; ++i) exact += line98;
  ASSERT_EQ(exact.size(), 102400u);
  // One more byte at the front makes the file 102401 bytes.
  std::string over = "y" + exact;
  // A long line (600 characters) across the cut: only its pieces that end
  // within the last 81920 bytes survive.
  std::string withLong;
  for (int i = 0; i < 200; ++i) withLong += line98;
  withLong += std::string(600, 'L') + "\r\n";
  while (withLong.size() <= 102400) withLong += line98;

  struct {
    const char* name;
    std::string file;
    bool trimmed;
  } cases[] = {{"exact", exact, false}, {"over", over, true}, {"long line", withLong, true}};
  for (const auto& c : cases) {
    WriteLog(c.file);
    WriteErrorLogFile(module_, "new");
    std::string expected = (c.trimmed ? ExpectedTrim(c.file) : c.file) + "new\r\n";
    std::string log = Log();
    EXPECT_EQ(log.size(), expected.size()) << c.name;
    EXPECT_TRUE(log == expected) << c.name;
  }
  // The 102401-byte file keeps the lines from the one ending at byte 20501.
  EXPECT_EQ(ExpectedTrim(over), over.substr(20401));
  // The long line's first surviving piece is a tail of it.
  std::string kept = ExpectedTrim(withLong);
  EXPECT_EQ(kept.front(), 'L');
  EXPECT_LT(kept.find("\r\n"), 600u);
}

TEST_F(ErrorLog, ConcurrentWritersLoseNoLine) {
  constexpr int kPerThread = 400;
  // Two threads here and two other processes write at once.
  std::string exe = platform::JoinPath(platform::GetProgramFolder(), "errlog_writer");
  int pids[2];
  for (int p = 0; p < 2; ++p) {
    pids[p] = platform::SpawnProcess({exe, dir_ + "/Rk5Assistant", p == 0 ? "C" : "D", std::to_string(kPerThread)});
    ASSERT_GT(pids[p], 0);
  }
  auto writer = [this](char tag) {
    for (int i = 0; i < kPerThread; ++i) WriteErrorLog(module_, "%c-%04d", tag, i);
  };
  std::thread a(writer, 'A'), b(writer, 'B');
  a.join();
  b.join();
  for (int pid : pids) EXPECT_EQ(platform::WaitProcess(pid), 0);
  std::string log = Log();
  std::set<std::string> seen;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t end = log.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = log.substr(pos, end - pos), text;
    ASSERT_TRUE(SplitStamp(line, &text)) << line;
    ASSERT_EQ(text.size(), 6u) << line;
    seen.insert(text);
    pos = end + 2;
  }
  EXPECT_EQ(seen.size(), 4u * kPerThread);
}

}  // namespace

namespace {

TEST_F(ErrorLog, LinkAtTheLogPathIsNotFollowed) {
  // A link to a big file must not get it trimmed and appended to; a dangling
  // link must not create its target.
  const std::string big = dir_ + "/victim.txt";
  const std::string content(150000, 'v');
  ASSERT_TRUE(platform::WriteFileAtomic(big, content));
  const std::string log = dir_ + "/Rk5Assistant.log";
  for (const std::string& target : {big, dir_ + "/created-by-link"}) {
    ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
    WriteErrorLog(module_, "entry");
    EXPECT_EQ(unlink(log.c_str()), 0);
  }
  std::string after;
  ASSERT_TRUE(platform::ReadWholeFile(big, &after));
  EXPECT_EQ(after, content);
  EXPECT_FALSE(platform::FileExists(dir_ + "/created-by-link"));

  // Nor is anything but a regular file written (a folder at the path here).
  ASSERT_EQ(mkdir(log.c_str(), 0700), 0);
  WriteErrorLog(module_, "entry");
  EXPECT_EQ(rmdir(log.c_str()), 0);
  WriteErrorLog(module_, "entry");  // a plain log is written again
  EXPECT_NE(Log().find("entry\r\n"), std::string::npos);
}

// The running program's log goes to the user's state folder, beside the
// crash reports: an installed program's folder is read-only.
TEST_F(ErrorLog, TheProgramsLogIsInTheStateFolder) {
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_STATE_HOME", dir_.c_str(), 1);
  const std::string program = platform::GetProgramFolder() + "/rk5device_tests.log";
  const bool before = platform::FileExists(program);
  WriteErrorLog(nullptr, "state %d", 7);
  if (old) setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else unsetenv("XDG_STATE_HOME");
  std::string log;
  ASSERT_TRUE(platform::ReadWholeFile(dir_ + "/lumidesk/rk5device_tests.log", &log));
  EXPECT_NE(log.find("state 7\r\n"), std::string::npos);
  EXPECT_EQ(platform::FileExists(program), before);
}

}  // namespace

