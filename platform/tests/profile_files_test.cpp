#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dynload.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/settings_lock.h"
#include "platform/stale_files.h"
#include "platform/sync.h"

using namespace platform;

namespace {
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = CreateUniqueFolder(GetPrivateTempFolder(), "ptest"); ASSERT_FALSE(dir_.empty()); }
  void TearDown() override { DeleteTree(dir_); }
  std::string Path(const char* name) { return JoinPath(dir_, name); }
  std::string dir_;
};
using Profile = TempDir;
using Files = TempDir;
}  // namespace

TEST_F(Profile, ReadsWithWindowsRules) {
  std::string ini = Path("a.ini");
  std::ofstream(ini) << "; comment\r\n[Main]\r\n  Name = \"quoted value\" \r\nNum=0x1F\r\nNeg=-3\r\nBad=abc\r\n"
                        "Lead=42xyz\r\nEmpty=\r\n[Other]\r\nk=v\r\n";
  char buf[64];
  EXPECT_EQ(GetPrivateProfileStringA("main", "NAME", "d", buf, sizeof buf, ini.c_str()), 12u);
  EXPECT_STREQ(buf, "quoted value");
  EXPECT_EQ(GetPrivateProfileStringA("Main", "missing", "  def  ", buf, sizeof buf, ini.c_str()), 5u);
  EXPECT_STREQ(buf, "  def");
  EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "", buf, 5, ini.c_str()), 4u);
  EXPECT_STREQ(buf, "quot");
  struct {
    const char* key;
    int def;
    UINT expect;
  } ints[] = {{"Num", 7, 31}, {"Neg", 7, static_cast<UINT>(-3)}, {"Bad", 7, 0}, {"Lead", 7, 42},
              {"Empty", 7, 7}, {"None", 7, 7}};
  for (auto& c : ints) EXPECT_EQ(GetPrivateProfileIntA("Main", c.key, c.def, ini.c_str()), c.expect) << c.key;
  // Section and key lists end in two nulls.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, ini.c_str());
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(std::string(buf, n), std::string("Main\0Other\0", 11));
  EXPECT_EQ(buf[n], '\0');
  n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 8, ini.c_str());
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(buf[6], '\0');
  EXPECT_EQ(buf[7], '\0');
}

TEST_F(Profile, WritesDeletesAndKeepsTheRest) {
  std::string ini = Path("b.ini");
  std::ofstream(ini) << "; keep me\r\n[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n";
  EXPECT_TRUE(WritePrivateProfileStringA("s", "a", "10", ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("S", "C", "3", ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("New", "K", "日本", ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("T", nullptr, nullptr, ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("S", "A", nullptr, ini.c_str()));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(ini, &text));
  EXPECT_EQ(text, "; keep me\r\n[S]\r\nC=3\r\n\r\n[New]\r\nK=日本\r\n");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "A", "1", Path("missing/x.ini").c_str()));
}

// Key lists leave out lines without "=" (they are still looked up); a list
// that fills the buffer exactly is reported as cut off, size - 2.
TEST_F(Profile, ListsFollowWindows) {
  std::string ini = Path("c.ini");
  std::ofstream(ini) << "[S]\r\nA=1\r\nbare word\r\n; note\r\nB=2\r\n[Tt]\r\n";
  char buf[32];
  DWORD n = GetPrivateProfileStringA("S", nullptr, "", buf, sizeof buf, ini.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("A\0B\0", 4));
  EXPECT_EQ(GetPrivateProfileStringA("S", "bare word", "d", buf, sizeof buf, ini.c_str()), 0u);
  EXPECT_EQ(GetProfileKeys(ini, "s"), (std::vector<std::string>{"A", "B"}));
  // "S\0Tt\0" and the closing null take 6 bytes.
  const struct {
    DWORD size, result;
    bool cut;
  } fits[] = {{7, 5, false}, {6, 4, true}, {5, 3, true}};
  for (const auto& c : fits) {
    std::memset(buf, 'x', sizeof buf);
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, c.size, ini.c_str());
    EXPECT_EQ(n, c.result) << c.size;
    // Two nulls end the list: the last name's and one more (behind the
    // count when the list was cut off).
    EXPECT_EQ(buf[n], '\0') << c.size;
    EXPECT_EQ(buf[c.cut ? n + 1 : n - 1], '\0') << c.size;
  }
  // The same rule for a key list: "A\0B\0" and the closing null.
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf, 5, ini.c_str()), 3u);
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf, 6, ini.c_str()), 4u);
}

// Lines may end in a lone CR; names that end in a lone code page 932 lead
// byte match themselves, so a write replaces the key instead of adding one.
TEST_F(Profile, LineEndsAndNamesEndingInALeadByte) {
  std::string ini = Path("d.ini");
  std::ofstream(ini) << "[Mac]\rK=mac\r\r[Unix]\nK=unix\n[Mixed]\r\nK=mixed\rL=l\n";
  char buf[16];
  for (const char* s : {"Mac", "Unix", "Mixed"}) {
    GetPrivateProfileStringA(s, "K", "", buf, sizeof buf, ini.c_str());
    EXPECT_STREQ(buf, std::string(s) == "Mac" ? "mac" : std::string(s) == "Unix" ? "unix" : "mixed") << s;
  }
  EXPECT_EQ(GetProfileString(ini, "Mixed", "L"), "l");

  std::string lead = Path("e.ini");
  const std::string section = "Sec\x82", key = "Key\x81";
  for (const char* v : {"1", "2"}) EXPECT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), v, lead.c_str()));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(lead, &text));
  EXPECT_EQ(text, "[" + section + "]\r\n" + key + "=2\r\n");
  EXPECT_EQ(GetProfileString(lead, section, key), "2");
  EXPECT_EQ(GetProfileString(lead, "Sec\x83", key, "none"), "none");
  EXPECT_EQ(GetProfileString(lead, "sec\x82", "KEY\x81"), "2");
}

namespace {
// Sets a file's modification time to `secondsAgo` in the past.
void Age(const std::string& path, int secondsAgo) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= secondsAgo;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
std::string Value(const std::string& ini, const char* key) { return GetProfileString(ini, "S", key, "none"); }
}  // namespace

// Lookups reuse the parsed file, but every change of the file shows: in
// place with the same size (only the time differs), replaced by a rename
// (same size and time, another inode), or by this library's own writes.
TEST_F(Profile, ChangedFilesAreReadAgain) {
  const std::string ini = Path("c.ini");
  std::ofstream(ini) << "[S]\r\nA=1\r\n";
  Age(ini, 60);
  EXPECT_EQ(Value(ini, "A"), "1");
  EXPECT_EQ(Value(ini, "A"), "1");
  { std::ofstream(ini, std::ios::in | std::ios::out) << "[S]\r\nA=2\r\n"; }
  Age(ini, 50);
  EXPECT_EQ(Value(ini, "A"), "2");
  const std::string other = Path("d.ini");
  std::ofstream(other) << "[S]\r\nA=3\r\n";
  Age(other, 50);
  ASSERT_EQ(std::rename(other.c_str(), ini.c_str()), 0);
  EXPECT_EQ(Value(ini, "A"), "3");
  EXPECT_TRUE(WriteProfileString(ini, "S", "A", "4"));
  EXPECT_EQ(Value(ini, "A"), "4");
  ASSERT_EQ(unlink(ini.c_str()), 0);
  EXPECT_EQ(Value(ini, "A"), "none");
}

// A line of megabytes is neither a section nor a key; the keys round it
// read as usual and a rewrite keeps it as it was.
TEST_F(Profile, OverlongLinesAreKeptButNotParsed) {
  const std::string ini = Path("e.ini");
  const std::string junk = "[Junk]" + std::string(10 << 20, 'x') + "=1";
  std::ofstream(ini) << "[S]\r\nA=1\r\n" << junk << "\r\nB=2\r\n";
  EXPECT_EQ(Value(ini, "A"), "1");
  EXPECT_EQ(Value(ini, "B"), "2");
  EXPECT_EQ(GetProfileSectionNames(ini), std::vector<std::string>{"S"});
  EXPECT_TRUE(WriteProfileString(ini, "S", "C", "3"));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(ini, &text));
  EXPECT_NE(text.find("\r\n" + junk + "\r\n"), std::string::npos);
  EXPECT_EQ(Value(ini, "B"), "2");
  EXPECT_EQ(Value(ini, "C"), "3");
}

TEST_F(Files, DeleteTreeNeverFollowsLinks) {
  std::string outside = Path("outside");
  ASSERT_TRUE(MakePrivateFolder(outside));
  std::ofstream(JoinPath(outside, "keep.txt")) << "x";
  std::string tree = Path("tree");
  ASSERT_TRUE(MakePrivateFolder(tree));
  ASSERT_TRUE(MakePrivateFolder(JoinPath(tree, "sub")));
  std::ofstream(JoinPath(tree, "sub/f")) << "y";
  ASSERT_EQ(symlink(outside.c_str(), JoinPath(tree, "link").c_str()), 0);
  ASSERT_EQ(symlink(JoinPath(outside, "keep.txt").c_str(), JoinPath(tree, "sub/flink").c_str()), 0);
  EXPECT_TRUE(DeleteTree(tree));
  EXPECT_FALSE(FolderExists(tree));
  EXPECT_TRUE(FileExists(JoinPath(outside, "keep.txt")));
  EXPECT_TRUE(DeleteTree(Path("never-there")));
}

// Work files of a process that is gone are removed: of this boot those of
// dead processes, of another boot of this machine those a day old; those
// of running processes, of another process-id space or another machine,
// untagged names and what links point at stay. Names whose machine cannot
// be told (a host name in its place, or none) go once a day old: two
// machines with a like host name ("pc-1", "pc1") never remove each other's
// files while they are written.
TEST_F(Files, StaleTaggedEntriesOfGoneProcessesAreRemoved) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string mine = ProcessTag("");  // "<own id>-<space>-<machine>-<boot>-"
  std::vector<std::string> field;
  for (size_t at = 0, end; (end = mine.find('-', at)) != std::string::npos; at = end + 1)
    field.push_back(mine.substr(at, end - at));
  ASSERT_EQ(field.size(), 4u);
  const std::string &space = field[1], &machine = field[2], &boot = field[3];
  char hostName[256] = {};
  ASSERT_EQ(gethostname(hostName, sizeof hostName - 1), 0);
  std::string host;
  for (const char* c = hostName; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) host += *c;
  const std::string otherMachine = "0123456789abcdef0123456789abcdef";
  const std::string owner = space + "-" + machine + "-" + boot + "-";
  const std::string gone = std::to_string(child) + "-" + owner, alive = std::to_string(getppid()) + "-" + owner;
  const std::string earlierBoot = std::to_string(getppid()) + "-" + space + "-" + machine + "-0ld8oot-";
  std::string outside = Path("outside");
  ASSERT_TRUE(MakePrivateFolder(outside));
  std::ofstream(JoinPath(outside, "keep.txt")) << "x";
  const std::string work = Path("work");
  ASSERT_TRUE(MakePrivateFolder(work));
  struct Entry {
    std::string name;
    bool folder, dayOld, kept;
  };
  const Entry entries[] = {
      {"pdf-" + gone + "a1.tmp", false, false, false},
      {"pdf-" + gone + "a1.tmp_001", false, false, false},
      {"pdf-" + alive + "b2.tmp", false, false, true},
      {ProcessTag("pdf-") + "c3.tmp", false, false, true},
      {"pdf-x" + gone + "d4.tmp", false, false, true},
      {"pdf-" + std::to_string(child) + "-1-" + machine + "-" + boot + "-e5.tmp", false, false, true},  // another space
      // Of an earlier boot: the process ids say nothing, the age does.
      {"pdf-" + earlierBoot + "k1.tmp", false, false, true},
      {"pdf-" + earlierBoot + "k3.tmp", false, true, false},
      {"ZqDoc-" + earlierBoot + "k2", true, true, true},  // another prefix
      // Another machine sharing the folder (a home on a network share),
      // whose process ids and boots say nothing here.
      {"pdf-" + std::to_string(child) + "-" + space + "-" + otherMachine + "-" + boot + "-g7.tmp", false, true, true},
      {"pdf-" + std::to_string(child) + "-" + space + "-" + otherMachine + "-0ld8oot-g8.tmp", false, true, true},
      // Tagged with a host name, as earlier versions tagged: this one's or
      // another machine's of a like name.
      {"pdf-" + std::to_string(getppid()) + "-" + space + "-" + host + "-0ld8oot-m1.tmp", false, false, true},
      {"pdf-" + std::to_string(getppid()) + "-" + space + "-" + host + "-0ld8oot-m2.tmp", false, true, false},
      {"pdf-" + std::to_string(child) + "-" + space + "-0therH0st-0ld8oot-m3.tmp", false, true, false},
      // Earlier versions' forms: without the machine, and without a tag.
      {"pdf-" + std::to_string(child) + "-" + space + "-" + boot + "-h8.tmp", false, false, true},
      {"pdf-" + std::to_string(getppid()) + "-" + space + "-" + boot + "-h9.tmp", false, true, false},
      {"pdf-Ab3xYz.tmp", false, false, true},
      {"pdf-Ab3xY9.tmp", false, true, false},
      {"pdf-" + std::to_string(child) + "e5.tmp", false, false, true},
      {"other.tmp", false, true, true},
  };
  const timespec dayOld[2] = {{time(nullptr) - 25 * 3600, 0}, {time(nullptr) - 25 * 3600, 0}};
  for (const Entry& e : entries) {
    const std::string path = JoinPath(work, e.name);
    if (e.folder) ASSERT_TRUE(MakePrivateFolder(path));
    else std::ofstream(path) << "x";
    if (e.dayOld) ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), dayOld, AT_SYMLINK_NOFOLLOW), 0);
  }
  ASSERT_EQ(symlink(outside.c_str(), JoinPath(work, "pdf-" + gone + "link").c_str()), 0);
  RemoveStaleTagged(work, "pdf-");
  for (const Entry& e : entries) EXPECT_EQ(FileExists(JoinPath(work, e.name)) || FolderExists(JoinPath(work, e.name)), e.kept) << e.name;
  EXPECT_FALSE(FolderExists(JoinPath(work, "pdf-" + gone + "link")));
  EXPECT_TRUE(FileExists(JoinPath(outside, "keep.txt")));
  const std::string tree = JoinPath(work, "ZqDoc-" + earlierBoot + "k2");
  std::ofstream(JoinPath(tree, "PDFTemp0000_001.jpg")) << "x";
  ASSERT_EQ(utimensat(AT_FDCWD, tree.c_str(), dayOld, AT_SYMLINK_NOFOLLOW), 0);
  RemoveStaleTagged(work, "ZqDoc-");
  EXPECT_FALSE(FolderExists(tree));
}

// A shared settings file is read, changed and written back under its lock
// (a lock file that another program holds here through its own open): a
// write waits while another program holds it, and is refused, with the
// guard told, after the wait; a batch holds it from its opening to its
// commit, its thread takes it again while other threads wait; where no
// lock file can be made, nothing is written. The lock file stays.
TEST_F(Profile, ASharedFileIsRewrittenUnderItsLock) {
  const std::string ini = Path("shared.ini"), lockFile = Path(".shared.lock");
  ASSERT_TRUE(WriteFileAtomic(ini, "[A]\r\nx=1\r\n"));
  std::vector<int> refused;
  GuardProfileFile(ini, {lockFile, 200, [&](const std::string& file, int error) {
                           EXPECT_EQ(file, ini);
                           refused.push_back(error);
                         }});
  const int other = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  EXPECT_FALSE(WriteProfileString(ini, "A", "x", "2"));
  EXPECT_EQ(errno, ETIMEDOUT);
  {
    ProfileBatch batch(ini);
    EXPECT_EQ(batch.Error(), ETIMEDOUT);
    EXPECT_FALSE(WriteProfileString(ini, "A", "y", "3"));
    EXPECT_FALSE(batch.Commit());
  }
  EXPECT_EQ(refused, (std::vector<int>{ETIMEDOUT, ETIMEDOUT}));
  // Released while a write waits: the write is made.
  std::thread release([&] {
    Sleep(50);
    flock(other, LOCK_UN);
  });
  EXPECT_TRUE(WriteProfileString(ini, "A", "x", "2"));
  release.join();
  {
    ProfileBatch batch(ini);
    EXPECT_EQ(batch.Error(), 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(SettingsLock(lockFile, 0).Held());
    std::thread elsewhere([&] { EXPECT_EQ(SettingsLock(lockFile, 50).Error(), ETIMEDOUT); });
    elsewhere.join();
    EXPECT_TRUE(WriteProfileString(ini, "A", "x", "3"));
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    flock(other, LOCK_UN);
  }
  close(other);
  EXPECT_EQ(GetProfileString(ini, "A", "x"), "3");
  EXPECT_EQ(GetProfileString(ini, "A", "y"), "");
  EXPECT_TRUE(FileExists(lockFile));

  const std::string blocked = Path("blocked.ini");
  ASSERT_TRUE(WriteFileAtomic(blocked, "[A]\r\nx=1\r\n"));
  ASSERT_TRUE(MakePrivateFolder(Path(".blocked.lock")));
  GuardProfileFile(blocked, {Path(".blocked.lock"), 200, nullptr});
  EXPECT_FALSE(WriteProfileString(blocked, "A", "x", "2"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(ProfileLock(blocked).Error(), EISDIR);
  EXPECT_EQ(GetProfileString(blocked, "A", "x"), "1");
}

TEST_F(Files, AtomicWriteAndUniqueNames) {
  std::string f = Path("data.bin");
  ASSERT_TRUE(WriteFileAtomic(f, std::string("a\0b", 3)));
  ASSERT_TRUE(WriteFileAtomic(f, "new"));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(f, &text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(ReadWholeFile(f, &text, 2));
  std::string p1, p2;
  int a = CreateUniqueFile(dir_, "w", ".tmp", &p1), b = CreateUniqueFile(dir_, "w", ".tmp", &p2);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(p1, p2);
  struct stat st;
  ASSERT_EQ(fstat(a, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  close(a);
  close(b);
}

// A batch writes its file once, at the end: until then the file keeps what
// it held for everybody else, while the batch's own thread reads its
// writes. A nested batch joins it; a batch whose write fails leaves the
// file as it was.
TEST_F(Profile, BatchWritesTheFileOnceAtTheEnd) {
  const std::string f = Path("batch.ini");
  ASSERT_TRUE(WriteFileAtomic(f, "[A]\r\nx=1\r\n"));
  struct stat before {}, after {};
  ASSERT_EQ(stat(f.c_str(), &before), 0);
  {
    ProfileBatch batch(f);
    WritePrivateProfileStringA("A", "x", "2", f.c_str());
    {
      ProfileBatch inner(f);
      WritePrivateProfileStringA("B", "y", "3", f.c_str());
    }
    EXPECT_EQ(GetProfileString(f, "A", "x"), "2");  // this thread sees its writes
    EXPECT_EQ(GetProfileString(f, "B", "y"), "3");
    std::string other;
    std::thread([&] { other = GetProfileString(f, "A", "x"); }).join();
    EXPECT_EQ(other, "1");  // the file is untouched
    ASSERT_EQ(stat(f.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(batch.Commit());
  }
  std::string text;
  ASSERT_TRUE(ReadWholeFile(f, &text));
  EXPECT_EQ(text, "[A]\r\nx=2\r\n[B]\r\ny=3\r\n");

  const std::string gone = Path("gone/batch.ini");
  ProfileBatch failing(gone);
  EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "1", gone.c_str()));
  EXPECT_FALSE(failing.Commit());
  EXPECT_FALSE(FileExists(gone));
}

// A rename onto a name that must be free never replaces a file that is
// there, whatever the file system offers.
TEST_F(Files, RenameNoReplaceKeepsAFileThatIsThere) {
  const std::string from = Path("from"), to = Path("to");
  std::ofstream(from) << "new";
  std::ofstream(to) << "mine";
  EXPECT_EQ(RenameNoReplace(from, to), EEXIST);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(to, &text));
  EXPECT_EQ(text, "mine");
  ASSERT_TRUE(FileExists(from));
  ASSERT_EQ(unlink(to.c_str()), 0);
  EXPECT_EQ(RenameNoReplace(from, to), 0);
  ASSERT_TRUE(ReadWholeFile(to, &text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(FileExists(from));
}

// A save folder on a FAT volume of another device (a USB stick): files
// there take no permission bits and no links, renames have no no-replace
// form, and a rename from elsewhere gives EXDEV. Rewrites and no-replace
// renames on it still work, and a name that is taken is never replaced.
TEST_F(Files, RenamesOnAFatVolumeWorkWithoutLinksOrModes) {
  const std::string fat = Path("stick");
  ASSERT_TRUE(MakePrivateFolder(fat));
  platform::testing::ActAsFatVolume(fat);
  struct Reset {
    ~Reset() { platform::testing::ActAsFatVolume(""); }
  } reset;
  const std::string settings = JoinPath(fat, "a.ini");
  ASSERT_TRUE(WriteFileAtomic(settings, "[A]\r\n"));
  ASSERT_TRUE(WriteFileAtomic(settings, "[B]\r\n"));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(settings, &text));
  EXPECT_EQ(text, "[B]\r\n");

  std::ofstream(Path("page")) << "page";
  EXPECT_EQ(RenameNoReplace(Path("page"), JoinPath(fat, "Scan.pdf")), EXDEV);  // copied by the caller
  EXPECT_EQ(RenameReplace(Path("page"), JoinPath(fat, "Scan.pdf")), EXDEV);
  std::string work;
  const int fd = CreateUniqueFile(fat, ".save", ".tmp", &work);
  ASSERT_GE(fd, 0);
  SetModeWherePossible(fd, 0644);  // refused, and the file goes on
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  std::ofstream(JoinPath(fat, "Taken.pdf")) << "mine";
  EXPECT_EQ(RenameNoReplace(work, JoinPath(fat, "Taken.pdf")), EEXIST);
  ASSERT_TRUE(ReadWholeFile(JoinPath(fat, "Taken.pdf"), &text));
  EXPECT_EQ(text, "mine");
  EXPECT_EQ(RenameNoReplace(work, JoinPath(fat, "Scan.pdf")), 0);
  ASSERT_TRUE(ReadWholeFile(JoinPath(fat, "Scan.pdf"), &text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(FileExists(work));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(fat)) ++entries;
  EXPECT_EQ(entries, 3u);  // a.ini, Taken.pdf, Scan.pdf: no work file or claim left

  // A folder is renamed there too, never over another folder, even an
  // empty one.
  const std::string run = JoinPath(fat, "run-A"), kept = JoinPath(fat, "kept-A");
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
  EXPECT_EQ(RenameNoReplace(run, kept), EEXIST);
  EXPECT_TRUE(FolderExists(run));
  ASSERT_EQ(rmdir(kept.c_str()), 0);
  EXPECT_EQ(RenameNoReplace(run, kept), 0);
  EXPECT_TRUE(FolderExists(kept));
  EXPECT_FALSE(FolderExists(run));
}

// A file or setting published by a rename outlives a power cut only once
// its folder is synced after the rename.
TEST_F(Files, EveryPublishingRenameIsFollowedByASyncOfItsFolder) {
  std::vector<std::string> record;
  platform::testing::RecordPublishing(&record);
  struct Reset {
    ~Reset() { platform::testing::RecordPublishing(nullptr); }
  } reset;
  const std::string settings = Path("seq.ini");
  std::ofstream(Path("a")) << "a";
  std::ofstream(Path("b")) << "b";
  struct Step {
    const char* what;
    std::function<bool()> publish;
    std::string name;
  } steps[] = {
      {"rewrite", [&] { return WriteFileAtomic(settings, "[Job]\r\nPrefixNumberStart=8\r\n"); }, settings},
      {"no-replace rename", [&] { return RenameNoReplace(Path("a"), Path("A.pdf")) == 0; }, Path("A.pdf")},
      {"replacing rename", [&] { return RenameReplace(Path("b"), Path("A.pdf")) == 0; }, Path("A.pdf")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    record.clear();
    ASSERT_TRUE(step.publish());
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0], "rename " + step.name);
    EXPECT_EQ(record[1], "sync " + dir_);
  }
}

// A folder sync that fails after the rename took effect (an I/O error)
// is reported, and the published file stays: nothing is deleted or put
// back, on a FAT volume's no-replace path as well.
TEST_F(Files, AFailedFolderSyncIsReportedAndKeepsThePublishedFile) {
  const std::string fat = Path("stick");
  ASSERT_TRUE(MakePrivateFolder(fat));
  std::ofstream(Path("old.ini")) << "[Old]\r\n";
  platform::testing::ActAsFatVolume(fat);
  platform::testing::FailFolderSyncs(EIO);
  struct Reset {
    ~Reset() {
      platform::testing::FailFolderSyncs(0);
      platform::testing::ActAsFatVolume("");
    }
  } reset;
  struct Step {
    const char* what;
    std::string from, to;
    std::function<int()> publish;
  };
  std::vector<Step> steps;
  steps.push_back({"rewrite", "", Path("old.ini"), [&] {
                     errno = 0;
                     return WriteFileAtomic(Path("old.ini"), "new") ? 0 : errno;
                   }});
  steps.push_back({"no-replace rename", Path("a"), Path("A.pdf"), [&] { return RenameNoReplace(Path("a"), Path("A.pdf")); }});
  steps.push_back({"replacing rename", Path("b"), Path("A.pdf"), [&] { return RenameReplace(Path("b"), Path("A.pdf")); }});
  steps.push_back({"claimed name on FAT", JoinPath(fat, "c"), JoinPath(fat, "C.pdf"),
                   [&] { return RenameNoReplace(JoinPath(fat, "c"), JoinPath(fat, "C.pdf")); }});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.from.empty()) std::ofstream(step.from) << "new";
    EXPECT_EQ(step.publish(), step.from.empty() ? EIO : kPublishedUnsynced);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(step.to, &text));
    EXPECT_EQ(text, "new");
    if (!step.from.empty()) EXPECT_FALSE(FileExists(step.from));
  }
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 3u);  // old.ini, A.pdf, stick: no work file left
}

// A lock file removed, renamed away (as a network share keeps a removed
// file that is still open) or replaced no longer is what its path names.
TEST_F(Files, APathNamesAnOpenFileOnlyWhileItIsThere) {
  const std::string lock = Path(".lock");
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(NamesOpenFile(lock, fd));
  ASSERT_EQ(rename(lock.c_str(), Path(".nfs0000000001").c_str()), 0);
  EXPECT_FALSE(NamesOpenFile(lock, fd));
  std::ofstream(lock) << "";  // another lock file under the name
  EXPECT_FALSE(NamesOpenFile(lock, fd));
  ASSERT_EQ(rename(Path(".nfs0000000001").c_str(), lock.c_str()), 0);
  EXPECT_TRUE(NamesOpenFile(lock, fd));
  ASSERT_EQ(unlink(lock.c_str()), 0);
  EXPECT_FALSE(NamesOpenFile(lock, fd));
  close(fd);
}

// The work file of a rewrite that was cut off (its process killed) goes at
// the next start; a running process's work file and other files stay.
TEST_F(Files, WorkFilesOfKilledRewritesAreRemoved) {
  const std::string f = Path("Rk5Assistant.ini");
  ASSERT_TRUE(WriteFileAtomic(f, "[A]\r\n"));
  const pid_t child = fork();
  if (child == 0) {
    std::string work;
    const int fd = CreateUniqueFile(dir_, ProcessTag(".Rk5Assistant.ini."), ".tmp", &work);  // as a rewrite names it
    _exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::string mine;
  const int fd = CreateUniqueFile(dir_, ProcessTag(".Rk5Assistant.ini."), ".tmp", &mine);
  ASSERT_GE(fd, 0);
  close(fd);
  auto count = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) n += e.path().extension() == ".tmp";
    return n;
  };
  ASSERT_EQ(count(), 2);
  RemoveStaleAtomicWrites(f);
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(FileExists(mine));
  EXPECT_TRUE(FileExists(f));
}

TEST(Folders, SpecialFoldersFollowTheEnvironment) {
  setenv("XDG_CONFIG_HOME", "/some/config/", 1);
  EXPECT_EQ(GetAppDataFolder(), "/some/config");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(GetAppDataFolder(), JoinPath(getenv("HOME"), ".config"));
  std::string tmp = GetPrivateTempFolder();
  ASSERT_FALSE(tmp.empty());
  struct stat st;
  ASSERT_EQ(stat(tmp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(GetModuleFolder(reinterpret_cast<const void*>(&GetAppDataFolder)), GetProgramFolder());
}

TEST(DynLoad, RefusesPathsAndResolvesDecoratedNames) {
  EXPECT_EQ(LoadLibraryBeside(reinterpret_cast<const void*>(&GetAppDataFolder), "../libc.so.6"), nullptr);
  EXPECT_EQ(LoadLibraryBeside(reinterpret_cast<const void*>(&GetAppDataFolder), "libnothing.so"), nullptr);
  EXPECT_EQ(LoadLibraryAbsolute("libc.so.6"), nullptr);
  HMODULE libc = LoadLibraryAbsolute("/lib/x86_64-linux-gnu/libc.so.6");
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(GetProcAddress(libc, "_strlen@4"), nullptr);
  EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
  EXPECT_EQ(GetProcAddress(libc, "_no_such@8"), nullptr);
  FreeLibrary(libc);
}

// A file that cannot be read, for `error`: it reads as empty, and neither
// a write nor a batch writes it.
void ExpectUnreadable(const std::string& f, int error) {
  EXPECT_EQ(ProfileReadError(f), error);
  EXPECT_EQ(GetProfileString(f, "Device", "Port", "none"), "none");
  EXPECT_FALSE(WriteProfileString(f, "ListCount", "Count", "4"));
  EXPECT_EQ(errno, error);
  ProfileBatch batch(f);
  EXPECT_EQ(batch.Error(), error);
  EXPECT_FALSE(WritePrivateProfileStringA("ListCount", "Count", "4", f.c_str()));
  EXPECT_FALSE(batch.Commit());
}

// A read error is an error, never the end of the file: a settings file
// whose reads fail (a failing disk, a network home; from its first,
// second or third open on) reads as empty, is written by no write and no
// batch, and says why; once it can be read again it is read again.
TEST_F(Profile, AFileThatCannotBeReadIsNeverWritten) {
  const std::string f = Path("unreadable.ini");
  const std::string text = "[Device]\r\nPort=usb\r\n[ProgramData0]\r\nSetName=mine\r\n";
  for (int after : {0, 1, 2}) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(WriteFileAtomic(f, text));
    platform::testing::FailReadsOf(f, EIO, after);
    std::string read;
    for (int open = 0; open < after; ++open) ASSERT_TRUE(ReadWholeFile(f, &read));
    EXPECT_FALSE(ReadWholeFile(f, &read));
    EXPECT_EQ(errno, EIO);
    ExpectUnreadable(f, EIO);
    platform::testing::FailReadsOf(f, 0);
    // Readable again (checked at each look), it reads as it is; a batch,
    // which writes records whole from memory, is still refused until the
    // program has rebuilt them from the file, whatever file takes its name
    // meanwhile (an editor saving by rename).
    EXPECT_EQ(ProfileReadError(f), 0);
    EXPECT_EQ(GetProfileString(f, "Device", "Port"), "usb");
    ASSERT_TRUE(WriteFileAtomic(f, text));
    EXPECT_EQ(ProfileReadFailure(f), EIO);
    {
      ProfileBatch batch(f);
      EXPECT_EQ(batch.Error(), EIO);
      EXPECT_FALSE(WritePrivateProfileStringA("ProgramData0", "SetName", "default", f.c_str()));
    }
    ASSERT_TRUE(ReadWholeFile(f, &read));
    EXPECT_EQ(read, text);
    // A single write changes one value of the file as it reads now.
    EXPECT_TRUE(WriteProfileString(f, "ListCount", "Count", "4"));
    EXPECT_EQ(GetProfileString(f, "ProgramData0", "SetName"), "mine");
    ProfileTakenUp(f);
    EXPECT_EQ(ProfileReadFailure(f), 0);
    {
      ProfileBatch batch(f);
      EXPECT_EQ(batch.Error(), 0);
      EXPECT_TRUE(WritePrivateProfileStringA("ProgramData0", "SetName", "again", f.c_str()));
      EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(GetProfileString(f, "ProgramData0", "SetName"), "again");
  }
  // A folder where the file should be is no empty file either.
  const std::string folder = Path("folder.ini");
  ASSERT_TRUE(MakePrivateFolder(folder));
  EXPECT_EQ(ProfileReadError(folder), EISDIR);
  EXPECT_FALSE(WriteProfileString(folder, "A", "x", "1"));
  // A missing file is an empty one.
  EXPECT_EQ(ProfileReadError(Path("missing.ini")), 0);
  EXPECT_TRUE(WriteProfileString(Path("missing.ini"), "A", "x", "1"));
}

// A file in another encoding than this program's (UTF-16 or UTF-32, saved
// as "Unicode" by an editor) is a file that cannot be read: parsed byte by
// byte it would read as nothing and a rewrite would break it. It is never
// written, and says why.
TEST_F(Profile, AFileInAnotherEncodingIsNeverWritten) {
  const std::string f = Path("unicode.ini");
  auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string out;
    for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  const std::string lines = "[Device]\r\nPort=usb\r\n[ListCount]\r\nCount=2\r\n";
  const std::string cases[] = {
      "\xFF\xFE" + utf16(lines, false),                 // UTF-16LE with its byte-order mark
      "\xFE\xFF" + utf16(lines, true),                  // UTF-16BE with its mark
      utf16(lines, false),                              // UTF-16LE without one
      std::string("\xFF\xFE\0\0[\0\0\0", 8),           // UTF-32LE
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(WriteFileAtomic(f, bytes));
    ExpectUnreadable(f, EILSEQ);
    std::string read;
    ASSERT_TRUE(ReadWholeFile(f, &read));
    EXPECT_EQ(read, bytes);
  }
  // UTF-8 with its mark is this program's own text.
  ASSERT_TRUE(WriteFileAtomic(f, "\xEF\xBB\xBF" + lines));
  EXPECT_EQ(ProfileReadError(f), 0);
  EXPECT_EQ(GetProfileString(f, "Device", "Port"), "usb");
  ProfileTakenUp(f);
  EXPECT_TRUE(WriteProfileString(f, "ListCount", "Count", "4"));
}

// A write or batch that changes nothing leaves the file as it is (its
// inode and time), so that a start that finds what it would write writes
// nothing.
TEST_F(Profile, WritesThatChangeNothingLeaveTheFile) {
  const std::string f = Path("same.ini");
  ASSERT_TRUE(WriteFileAtomic(f, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"));
  struct stat before {}, after {};
  ASSERT_EQ(stat(f.c_str(), &before), 0);
  EXPECT_TRUE(WriteProfileString(f, "A", "x", "1"));
  EXPECT_TRUE(WritePrivateProfileStringA("C", nullptr, nullptr, f.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("A", "z", nullptr, f.c_str()));
  {
    // Removed and written back as it was.
    ProfileBatch batch(f);
    WritePrivateProfileStringA("B", nullptr, nullptr, f.c_str());
    WritePrivateProfileStringA("B", "y", "2", f.c_str());
    EXPECT_TRUE(batch.Commit());
  }
  ASSERT_EQ(stat(f.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(WriteProfileString(f, "A", "x", "2"));
  ASSERT_EQ(stat(f.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(GetProfileString(f, "A", "x"), "2");
}

// A settings file that is a symbolic link stays one: the file it names is
// written, through a work file beside that file, where the stale sweep
// looks too.
TEST_F(Files, ALinkedFileIsWrittenThroughItsLink) {
  ASSERT_TRUE(MakePrivateFolder(Path("shared")));
  ASSERT_TRUE(MakePrivateFolder(Path("home")));
  const std::string target = Path("shared/Rk5Assistant.ini");
  const std::string link = Path("home/Rk5Assistant.ini"), link2 = Path("home/second.ini");
  ASSERT_TRUE(WriteFileAtomic(target, "[A]\r\nx=1\r\n"));
  ASSERT_EQ(symlink("../shared/Rk5Assistant.ini", link.c_str()), 0);  // relative
  ASSERT_EQ(symlink(link.c_str(), link2.c_str()), 0);                   // a link to the link
  EXPECT_EQ(FileLinkTarget(link2), Path("home/../shared/Rk5Assistant.ini"));
  std::vector<std::string> record;
  platform::testing::RecordPublishing(&record);
  EXPECT_TRUE(WriteProfileString(link, "A", "x", "2"));
  EXPECT_TRUE(WriteProfileString(link2, "A", "y", "3"));
  platform::testing::RecordPublishing(nullptr);
  for (const std::string& r : record)
    if (r.rfind("rename ", 0) == 0) EXPECT_EQ(r, "rename " + Path("home/../shared/Rk5Assistant.ini"));
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(link2.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(target, &text));
  EXPECT_EQ(text, "[A]\r\nx=2\r\ny=3\r\n");
  // A link to a file not made yet makes it.
  const std::string dangling = Path("home/new.ini");
  ASSERT_EQ(symlink("../shared/new.ini", dangling.c_str()), 0);
  EXPECT_TRUE(WriteProfileString(dangling, "A", "x", "1"));
  ASSERT_EQ(lstat(dangling.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(FileExists(Path("shared/new.ini")));
  // The work file a killed rewrite left beside the target is swept.
  const pid_t child = fork();
  if (child == 0) {
    std::string work;
    _exit(CreateUniqueFile(Path("shared"), ProcessTag(".Rk5Assistant.ini."), ".tmp", &work) >= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  auto works = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(Path("shared"))) n += e.path().extension() == ".tmp";
    return n;
  };
  ASSERT_EQ(works(), 1);
  RemoveStaleAtomicWrites(link);
  EXPECT_EQ(works(), 0);
}

// Inside a batch that could not have its lock, a further take of it fails
// at once: the batch's owner waits once. A wait is told before and after.
TEST_F(Profile, ABatchWithoutItsLockWaitsOnce) {
  const std::string ini = Path("wait.ini"), lockFile = Path(".wait.lock");
  ASSERT_TRUE(WriteFileAtomic(ini, "[A]\r\nx=1\r\n"));
  int refused = 0;
  std::vector<bool> told;
  GuardProfileFile(ini, {lockFile, 100, [&](const std::string&, int) { ++refused; },
                         [&](bool waiting) { told.push_back(waiting); }});
  EXPECT_TRUE(WriteProfileString(ini, "A", "x", "2"));  // free: taken at once, nothing told
  EXPECT_TRUE(told.empty());
  const int other = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  {
    ProfileBatch batch(ini);
    EXPECT_EQ(batch.Error(), ETIMEDOUT);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(ProfileLock(ini).Error(), ETIMEDOUT);
    EXPECT_FALSE(WriteProfileString(ini, "A", "x", "3"));
  }
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  close(other);
  EXPECT_EQ(GetProfileString(ini, "A", "x"), "2");
}
