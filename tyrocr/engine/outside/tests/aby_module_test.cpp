// The outside engine's module is looked for in erecog/ below the folder of
// the module that holds the loader (here the test program). Each test puts
// what it needs there under a lock file that keeps the tests apart.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "engine/outside/AbyModule.h"
#include "engine/tests/engine_fixture.h"
#include "platform/folders.h"

namespace {
using namespace enginetest;
namespace fs = std::filesystem;
bool g_loadFailedHere = false;  // the process remembers a failed load

class AbyModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = platform::GetModuleFolder(reinterpret_cast<const void*>(&AbyLoadModule));
    ASSERT_FALSE(folder.empty());
    lockFd = ::open((folder + "/libFREngine.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    fs::remove(Target());
  }
  void TearDown() override {
    fs::remove(Target());
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
  }
  std::string Target() const { return folder + "/" + kAbyModuleFile; }
  void Place() {
    fs::create_directories(fs::path(Target()).parent_path());
    fs::copy_file(std::string(TYR_ABY_STANDIN_DIR) + "/libFREngine_standin.so", Target(),
                  fs::copy_options::overwrite_existing);
  }
  std::string folder;
  int lockFd = -1;
};

// A failed load is remembered: the module put in place afterwards is not
// looked at again in this process.
TEST_F(AbyModuleTest, MissingModuleIsAWarningAndNotTriedAgain) {
  std::u16string text;
  g_loadFailedHere = true;
  EXPECT_EQ(CodeOf([] { AbyLoadModule(); }, &text), 0x10003);
  EXPECT_EQ(text, u"Failed to load Abbyy's dll\n");
  EXPECT_THROW(AbyLoadModule(), TYRWarning);
  Place();
  EXPECT_EQ(CodeOf([] { AbyLoadModule(); }), 0x10003);
}

TEST_F(AbyModuleTest, ModuleBesideTheLibraryGivesItsEntryPoints) {
  if (g_loadFailedHere) GTEST_SKIP() << "a failed load earlier in this process is remembered";
  Place();
  HMODULE module = nullptr;
  ASSERT_EQ(CodeOf([&] { module = AbyLoadModule(); }), -1);
  AbyEntries entries = AbyFindEntries(module);
  ASSERT_NE(entries.getEngineObject, nullptr);
  ASSERT_NE(entries.deinitializeEngine, nullptr);
  aby::IEngine* engine = reinterpret_cast<aby::IEngine*>(1);
  EXPECT_LT(entries.getEngineObject(&engine), 0);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(AbyLoadModule(), module);
}
}  // namespace
