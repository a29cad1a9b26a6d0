// ImageMagick's pixel cache files: a page whose cache goes to files, loaded
// where the temporary folder has no room for them, fails with the
// control's code and the process goes on; the cache folder of a process
// killed during a load is removed when the next process sets up; cache
// files go to the process's folder, made again when it was removed, never
// to the current folder; those that earlier versions left in the private
// temporary folder go once a day old.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "file_fixture.h"
#include "magick_codec.h"
#include "platform/folders.h"
#include "platform/stale_files.h"

using namespace wjtest;

namespace {
std::string Be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Be32(unsigned v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// A w x h RGB Photoshop file of one colour, run-length coded (a few bytes
// a row): 6000 x 6000 needs 288 MB of pixel cache, more than ImageMagick
// keeps in memory.
std::string FlatPsd(unsigned w, unsigned h) {
  std::string row;
  for (unsigned left = w; left > 0;) {
    const unsigned run = std::min(left, 128u);
    row += static_cast<char>(257 - run);
    row += '\x60';
    left -= run;
  }
  std::string psd = "8BPS" + Be16(1) + std::string(6, '\0') + Be16(3) + Be32(h) + Be32(w) + Be16(8) + Be16(3) +
                    Be32(0) + Be32(0) + Be32(0) + Be16(1);
  for (unsigned k = 0; k < 3 * h; ++k) psd += Be16(static_cast<unsigned>(row.size()));
  for (unsigned k = 0; k < 3 * h; ++k) psd += row;
  return psd;
}

// The cache folder a process of that id has (the calling process's tag,
// with the other id).
std::string CacheFolderOf(pid_t pid) {
  const std::string mine = platform::ProcessTag(wjimage::kMagickCachePrefix);
  const std::string own = std::string(wjimage::kMagickCachePrefix) + std::to_string(getpid()) + "-";
  return platform::JoinPath(platform::GetPrivateTempFolder(),
                            wjimage::kMagickCachePrefix + std::to_string(pid) + "-" + mine.substr(own.size()) + "work");
}

bool HasFiles(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  return !error && it != std::filesystem::directory_iterator();
}

class MagickCache : public FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    Spit(Path("big.psd"), FlatPsd(6000, 6000));
    Spit(Path("small.psd"), FlatPsd(300, 200));
  }
  void TearDown() override {
    // The folders of the children made here.
    platform::RemoveStaleTagged(platform::GetPrivateTempFolder(), wjimage::kMagickCachePrefix);
    FileFixture::TearDown();
  }
  // Waits for a child; its exit code, or 128 + the signal that ended it.
  static int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};
}  // namespace

// A 16 MB file system for the cache of a 288 MB page: the load fails with
// 20001 (no memory), and the process loads the next page.
TEST_F(MagickCache, AFullTemporaryFolderFailsTheLoad) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A memory file system of 16 MB over this process's cache folder, seen
    // by this process only (needs the right to mount).
    const std::string cache = platform::ProcessTempFolder(wjimage::kMagickCachePrefix);
    if (cache.empty() || unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", cache.c_str(), "tmpfs", 0, "size=16m,mode=0700") != 0)
      _exit(77);
    CDIB big;
    if (big.Load(C(Path("big.psd")), 1, 0) != 0) _exit(1);
    if (big.GetErrorInformation() != 20001) _exit(2);
    CDIB small;
    if (small.Load(C(Path("small.psd")), 1, 0) != 1 || small.GetOrgDIBPtr()->biWidth != 300) _exit(3);
    umount(cache.c_str());
    _exit(0);
  }
  const int code = Wait(child);
  if (code == 77) GTEST_SKIP() << "no right to mount a file system";
  EXPECT_EQ(code, 0) << "1: loaded, 2: another code, 3: the next page failed, above 128: killed by a signal";
}

// A load killed while its cache files are being written leaves its folder;
// the first load of the next process removes it.
TEST_F(MagickCache, AKilledLoadsCacheGoesWithTheNextSetUp) {
  const pid_t killed = fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    for (;;) {
      CDIB dib;
      dib.Load(C(Path("big.psd")), 1, 0);
    }
  }
  const std::string folder = CacheFolderOf(killed);
  for (int k = 0; k < 1200 && !HasFiles(folder); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(killed, SIGKILL);
  Wait(killed);
  ASSERT_TRUE(HasFiles(folder)) << folder;
  const pid_t next = fork();
  ASSERT_GE(next, 0);
  if (next == 0) {
    CDIB dib;
    _exit(dib.Load(C(Path("small.psd")), 1, 0) == 1 ? 0 : 1);
  }
  EXPECT_EQ(Wait(next), 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// In a child whose private temporary folder is the test's own and whose
// current folder is gone (no file can be made there): an old cache file
// of an earlier version goes at the first load, a new one stays; the
// private temporary folder removed, a page whose cache needs files loads.
TEST_F(MagickCache, CacheFilesStayInTheProcesssFolder) {
  const std::string tmp = Path("tmp"), current = Path("current");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(current.c_str(), 0700), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TMPDIR", tmp.c_str(), 1);
    if (chdir(current.c_str()) != 0 || rmdir(current.c_str()) != 0) _exit(10);
    const std::string temp = platform::GetPrivateTempFolder();
    const std::string old = temp + "/magick-" + std::string(32, 'a'), fresh = temp + "/magick-" + std::string(32, 'b');
    Spit(old, "cache");
    Spit(fresh, "cache");
    const timespec days[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
    if (utimensat(AT_FDCWD, old.c_str(), days, 0) != 0) _exit(11);
    CDIB small;
    if (small.Load(C(Path("small.psd")), 1, 0) != 1) _exit(12);
    if (std::filesystem::exists(old) || !std::filesystem::exists(fresh)) _exit(13);
    platform::DeleteTree(temp);
    CDIB big;
    if (big.Load(C(Path("big.psd")), 1, 0) != 1) _exit(14);
    _exit(0);
  }
  EXPECT_EQ(Wait(child), 0) << "11: no dates, 12: the small page failed, 13: the old files, 14: the large page failed";
}
