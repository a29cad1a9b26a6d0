// The permission bits of files written in place of a user's file: a
// replaced file's are kept, a new file takes the umask, which is read
// without changing it. A file named through symbolic links is written
// where they lead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "linked_files.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "umask_calls.h"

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
  // Read from the process's status, and without /proc (some chroots and
  // containers) from a file made in the folder: never by setting the umask.
  for (const bool withoutProc : {false, true}) {
    platform::testing::HideProcessStatus(withoutProc);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withoutProc ? ", without /proc" : ""));
      const std::string path = Path("doc");
      ::unlink(path.c_str());
      if (c.mode >= 0) {
        ASSERT_TRUE(WriteFileAtomic(path, "old"));
        ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
      }
      ::umask(c.umask);
      const int calls = umasktest::UmaskCalls();
      EXPECT_EQ(ModeForReplacement(path), c.expected);
      EXPECT_TRUE(WriteFileAtomic(path, "new"));  // the settings rewrite
      EXPECT_EQ(umasktest::UmaskCalls(), calls);
      EXPECT_EQ(ModeOf(path), c.expected);
      ::umask(022);
    }
  }
  platform::testing::HideProcessStatus(false);
  // Without /proc a folder that makes no file says nothing: a new file stays
  // private.
  platform::testing::HideProcessStatus(true);
  EXPECT_EQ(ModeForReplacement(Path("absent/doc")), 0600u);
  platform::testing::HideProcessStatus(false);
  // A file reached through a link: the mode of the file it names.
  const std::string target = Path("target");
  ASSERT_TRUE(WriteFileAtomic(target, "old"));
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(target.c_str(), Path("link").c_str()), 0);
  EXPECT_EQ(ModeForReplacement(Path("link")), 0600u);
}

// A file named through a link, or a link to a link, is written where they
// lead, beside that file and with its mode; the links stay. A loop of
// links is refused with the reason and changes nothing.
TEST_F(FileModes, WritesThroughLinksKeepTheLinksAndALoopIsRefused) {
  const linktest::LinkedFile f = linktest::MakeLinkedFile(dir_, "a.ini", "old", 0640);
  for (const std::string& name : {f.link, f.chain}) {
    SCOPED_TRACE(name);
    std::string target;
    EXPECT_EQ(PublishTarget(name, &target), 0);
    EXPECT_EQ(::access(target.c_str(), F_OK), 0);
    struct stat named {}, file {};
    ASSERT_EQ(::stat(target.c_str(), &named), 0);
    ASSERT_EQ(::stat(f.target.c_str(), &file), 0);
    EXPECT_EQ(named.st_ino, file.st_ino);
    EXPECT_TRUE(WriteFileAtomic(name, "new " + name));
    std::string data;
    ASSERT_TRUE(ReadWholeFile(f.target, &data));
    EXPECT_EQ(data, "new " + name);
    EXPECT_EQ(linktest::ModeOf(f.target), 0640u);
    EXPECT_EQ(linktest::LinkChanges(f), "");
  }
  std::string target;
  EXPECT_EQ(PublishTarget(f.loop, &target), ELOOP);
  errno = 0;
  EXPECT_FALSE(WriteFileAtomic(f.loop, "lost"));
  EXPECT_EQ(errno, ELOOP);
  // Those that take the link's file as it is given fail on it alike.
  std::string work;
  EXPECT_LT(CreateUniqueFile(FileLinkTarget(f.loop), ".", ".tmp", &work), 0);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(linktest::LinkChanges(f), "");

  // A link to a file not made yet: the file is made, the link stays.
  const std::string dangling = Path("docs/new.ini");
  ASSERT_EQ(::symlink("../else/new.ini", dangling.c_str()), 0);
  EXPECT_TRUE(WriteFileAtomic(dangling, "made"));
  std::string data;
  EXPECT_TRUE(ReadWholeFile(Path("else/new.ini"), &data));
  EXPECT_EQ(data, "made");
  struct stat st {};
  ASSERT_EQ(::lstat(dangling.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
