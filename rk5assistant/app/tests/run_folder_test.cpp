// The folders of scan runs when the disk fails their renames' syncs.
#include "app/run_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "app/tests/app_fixture.h"
#include "device/folder_helpers.h"
#include "platform/file_faults.h"
#include "platform/files.h"

namespace {

using RunFolders = AppFolders;

// A run's folder that is kept, at the end of its run or found dead at the
// next start, is renamed; when the runs folder's sync fails after the
// rename (an I/O error), the pages are under the new name all the same,
// and that is the name given.
TEST_F(RunFolders, AKeptFolderIsNamedByItsNewNameAfterAFailedSync) {
  std::string runs;
  ASSERT_EQ(GetRunsFolder(&runs), 0);
  struct Reset {
    ~Reset() { platform::testing::FailFolderSyncs(0); }
  } reset;
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "dead run at a start" : "end of a run");
    std::string folder;
    if (dead) {
      folder = runs + "run-DEAD01/";
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      ASSERT_TRUE(platform::WriteFileAtomic(folder + ".lock", ""));
    } else {
      folder = BeginRunFolder();
      ASSERT_FALSE(folder.empty());
    }
    ASSERT_TRUE(platform::WriteFileAtomic(folder + "page0001.jpg", "page"));
    platform::testing::FailFolderSyncs(EIO);
    std::vector<std::string> kept;
    if (dead) kept = RescueDeadRuns();
    else kept.push_back(EndRunFolder());
    platform::testing::FailFolderSyncs(0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind(runs + "kept-", 0), 0u) << kept[0];
    EXPECT_EQ(Read(kept[0] + "page0001.jpg"), "page");
    EXPECT_FALSE(platform::FolderExists(folder));
    platform::DeleteTree(kept[0]);
  }
}

}  // namespace
