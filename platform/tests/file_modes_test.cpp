// The permission bits of files written in place of a user's file: a
// replaced file's are kept, a new file takes the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/folders.h"

using namespace platform;

namespace {

class FileModes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = CreateUniqueFolder(GetPrivateTempFolder(), "modes");
    ASSERT_FALSE(dir_.empty());
    mask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(mask_);
    DeleteTree(dir_);
  }
  std::string Path(const char* name) { return JoinPath(dir_, name); }
  static unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
  }
  std::string dir_;
  mode_t mask_ = 022;
};

TEST_F(FileModes, AReplacementKeepsTheFilesModeAndANewFileTakesTheUmask) {
  struct Case {
    const char* name;
    int mode;  // of the file there, -1 for none
    mode_t umask;
    unsigned expected;
  } cases[] = {
      {"private file", 0600, 022, 0600},
      {"group-readable file", 0640, 077, 0640},
      {"set-user file", 04755, 022, 0755},  // special bits are never carried over
      {"new, umask 022", -1, 022, 0644},
      {"new, umask 027", -1, 027, 0640},
      {"new, umask 077", -1, 077, 0600},
      {"new, umask 0", -1, 0, 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("doc");
    ::unlink(path.c_str());
    if (c.mode >= 0) {
      ASSERT_TRUE(WriteFileAtomic(path, "old"));
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
    }
    ::umask(c.umask);
    EXPECT_EQ(ModeForReplacement(path), c.expected);
    EXPECT_TRUE(WriteFileAtomic(path, "new"));  // the settings rewrite
    EXPECT_EQ(ModeOf(path), c.expected);
    ::umask(022);
  }
  // A file reached through a link: the mode of the file it names.
  const std::string target = Path("target");
  ASSERT_TRUE(WriteFileAtomic(target, "old"));
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(target.c_str(), Path("link").c_str()), 0);
  EXPECT_EQ(ModeForReplacement(Path("link")), 0600u);
}

}  // namespace
