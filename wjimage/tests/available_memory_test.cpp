// Available memory under control group limits: what the kernel can give
// back (cached file pages) is room, and a limit set on any group above the
// process's own counts.
#include "available_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// The texts one group's files get, written out as they stand, so a limit can be a byte count or
// the word "max".
struct GroupFiles {
  std::string folder;  // below the hierarchy's mount
  std::string limit, usage, stat;
};

// One made-up machine: its files are written below a root folder and the room read back from them
// is compared in whole MiB.
struct Case {
  const char* what;
  std::string cgroupLine;  // of /proc/self/cgroup
  std::string mount;       // the hierarchy's folder below sys/fs/cgroup
  std::vector<GroupFiles> groups;
  uint64_t memAvailableMiB;
  uint64_t expectedMiB;
};

// Control group files hold plain byte counts, so Mib(300) gives "314572800".
std::string Mib(uint64_t n) { return std::to_string(n * kMiB); }

TEST(AvailableMemory, CachedFilePagesAreRoomAndEveryLimitAboveCounts) {
  // Of the 650 MiB under "file", only the active and inactive pages (200 + 400) count as room; the
  // 50 MiB of shmem does not.
  const std::string v2Stat = "anon " + Mib(300) + "\nfile " + Mib(650) + "\nactive_file " + Mib(200) +
                             "\ninactive_file " + Mib(400) + "\nshmem " + Mib(50) + "\n";
  // Room in a group is limit - (usage - cached file pages), the difference in brackets not going
  // below zero, and the smallest room wins. Parent slice: 2048 - (1900 - 600) = 748. Cache above
  // usage: 1024 - 0 = 1024. In version 1 the total_ lines count: the bare ones, 1 byte each, would
  // leave 124 instead of 724.
  const Case cases[] = {
      {"no limit", "0::/user.slice/app.scope", "", {{"/user.slice/app.scope", "max", Mib(900), v2Stat}}, 4096, 4096},
      // 1 GiB limit, 900 MiB used of which 600 MiB cached file pages.
      {"cache given back", "0::/user.slice/app.scope", "", {{"/user.slice/app.scope", Mib(1024), Mib(900), v2Stat}},
       4096, 724},
      {"limit of a parent slice", "0::/user.slice/app.scope", "",
       {{"/user.slice/app.scope", "max", Mib(900), v2Stat}, {"/user.slice", Mib(2048), Mib(1900), v2Stat}}, 4096, 748},
      {"tightest of two", "0::/a/b", "", {{"/a/b", Mib(1024), Mib(900), v2Stat}, {"/a", Mib(1000), Mib(900), v2Stat}},
       4096, 700},
      {"container root", "0::/", "", {{"", Mib(512), Mib(500), "active_file " + Mib(100) + "\n"}}, 4096, 112},
      {"group not visible in a container", "0::/outside/group", "", {{"", Mib(512), Mib(500), ""}}, 4096, 12},
      {"system has less", "0::/g", "", {{"/g", Mib(1024), Mib(900), v2Stat}}, 600, 600},
      {"cache above usage", "0::/g", "", {{"/g", Mib(1024), Mib(100), v2Stat}}, 4096, 1024},
      {"version 1", "4:memory:/user/app", "/memory",
       {{"/user/app", Mib(1024), Mib(900),
         "active_file 1\ninactive_file 1\ntotal_active_file " + Mib(300) + "\ntotal_inactive_file " + Mib(300) +
             "\n"}},
       4096, 724},
  };
  const std::string root = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "memroot");
  ASSERT_FALSE(root.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Groups of an earlier case must go, or their limits could still bind: the 512 MiB set on the
    // mount's own folder would spoil the later cases.
    std::filesystem::remove_all(root + "/proc");
    std::filesystem::remove_all(root + "/sys");
    std::filesystem::create_directories(root + "/proc/self");
    // meminfo counts in kB, so 4096 MiB is written as 4194304. MemFree is 1 kB, so reading it by
    // mistake gives 0 MiB.
    std::ofstream(root + "/proc/meminfo") << "MemTotal: 8000000 kB\nMemFree: 1 kB\nMemAvailable: "
                                          << c.memAvailableMiB * 1024 << " kB\n";
    std::ofstream(root + "/proc/self/cgroup") << c.cgroupLine << "\n";
    const bool v1 = c.mount == "/memory";
    for (const GroupFiles& g : c.groups) {
      const std::string folder = root + "/sys/fs/cgroup" + c.mount + g.folder;
      std::filesystem::create_directories(folder);
      std::ofstream(folder + (v1 ? "/memory.limit_in_bytes" : "/memory.max")) << g.limit << "\n";
      std::ofstream(folder + (v1 ? "/memory.usage_in_bytes" : "/memory.current")) << g.usage << "\n";
      std::ofstream(folder + "/memory.stat") << g.stat;
    }
    // A mismatch doesn't stop the loop, so the remaining cases run and the folder is still
    // deleted.
    EXPECT_EQ(wjimage::AvailableMemoryUnder(root) / kMiB, c.expectedMiB);
  }
  platform::DeleteTree(root);
}

}  // namespace
