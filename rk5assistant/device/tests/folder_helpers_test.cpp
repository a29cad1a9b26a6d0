/*
 * Checks folder creation, path kinds, tree deletion, the private run and temporary folders, path
 * splitting and folder icons on the real file system. Each test gets a fresh folder from the
 * fixture, P builds paths inside it, and TearDown removes it with everything left in it.
 * Environment variables belong to the whole process, so the tests that redirect them keep the old
 * values and put them back at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "device/folder_helpers.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

class FolderHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "fold");
    // A fatal failure here makes gtest skip the test body; with an empty dir_, P would name paths
    // directly under the root.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { platform::DeleteTree(dir_); }
  std::string P(const std::string& rel) const { return dir_ + "/" + rel; }
  std::string dir_;
};

TEST_F(FolderHelpers, CreateFolderPathOnEdgePaths) {
  // A regular file where a folder is needed makes "file/sub" impossible to create. The temporary
  // stream closes at the end of the statement, so the file is complete before the cases run.
  std::ofstream(P("file")) << "x";
  struct {
    std::string path;
    int result;
    std::string made;  // a folder that must exist afterwards ("" none)
  } cases[] = {
      {P("a/b/c"), 0, P("a/b/c")},
      {P("t1/t2///"), 0, P("t1/t2")},
      {P("d1//d2"), 0, P("d1/d2")},
      {"/", 0, ""},
      {"///", 0, ""},
      {"relative/x", -1, ""},
      {"", -1, ""},
      {P("file/sub"), -1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CreateFolderPath(c.path), c.result) << c.path;
    if (!c.made.empty()) {
      EXPECT_TRUE(platform::FolderExists(c.made)) << c.path;
    }
  }
  // A refused relative path must not leave its first level behind in the working directory.
  EXPECT_FALSE(platform::FolderExists("relative"));
  EXPECT_FALSE(platform::FolderExists(P("file/sub")));
}

TEST_F(FolderHelpers, PathKinds) {
  EXPECT_EQ(GetPathKind("/"), PATH_KIND_ROOT);
  EXPECT_EQ(GetPathKind(""), PATH_KIND_UNKNOWN);
  EXPECT_EQ(GetPathKind("x/y"), PATH_KIND_UNKNOWN);
  // Neither level exists, yet an absolute path below the root still counts as a folder path; the
  // kind does not depend on the folder being there.
  EXPECT_EQ(GetPathKind(P("missing/deeper")), PATH_KIND_FOLDER);
}

TEST_F(FolderHelpers, DeleteFolderTreeStaysInsideTheTree) {
  ASSERT_EQ(CreateFolderPath(P("outside")), 0);
  std::ofstream(P("outside/keep.txt")) << "keep";
  ASSERT_EQ(CreateFolderPath(P("tree/sub/deeper")), 0);
  std::ofstream(P("tree/a.txt")) << "a";
  std::ofstream(P("tree/sub/deeper/b.txt")) << "b";
  // Both links lead out of the tree, one to a folder and one to a file. Deletion has to remove the
  // links themselves; following them would destroy keep.txt.
  ASSERT_EQ(symlink(P("outside").c_str(), P("tree/sub/link").c_str()), 0);
  ASSERT_EQ(symlink(P("outside/keep.txt").c_str(), P("tree/filelink").c_str()), 0);

  // The result is 1 when a tree was removed and 0 when there was nothing to remove, as for an
  // empty or missing path.
  EXPECT_EQ(DeleteFolderTree(""), 0);
  EXPECT_EQ(DeleteFolderTree(P("missing")), 0);
  ASSERT_EQ(symlink(P("tree").c_str(), P("treelink").c_str()), 0);
  EXPECT_EQ(DeleteFolderTree(P("treelink")), 0);  // a link is not a folder to clean
  EXPECT_TRUE(platform::FolderExists(P("tree/sub/deeper")));

  EXPECT_EQ(DeleteFolderTree(P("tree")), 1);
  EXPECT_FALSE(platform::FolderExists(P("tree")));
  EXPECT_TRUE(platform::FileExists(P("outside/keep.txt")));
}

// The runs' folder lies in the user's state folder, private, also when an
// earlier start left it open; without a state folder it falls back to the
// private temporary folder.
TEST_F(FolderHelpers, RunsFolderIsPrivateInTheStateFolder) {
  // The values are copied into strings because a later setenv may invalidate what getenv returned.
  // "\x01" marks a variable that was not set, which differs from one set to an empty text.
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* name : {"XDG_STATE_HOME", "TMPDIR"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? value : "\x01");
  }
  ASSERT_EQ(mkdir(P("tmp").c_str(), 0700), 0);
  // The fallback is redirected too, so the last part of the test stays inside the fixture's
  // folder.
  setenv("TMPDIR", P("tmp").c_str(), 1);
  setenv("XDG_STATE_HOME", P("state").c_str(), 1);
  std::string runs;
  ASSERT_EQ(GetRunsFolder(&runs), 0);
  EXPECT_EQ(runs, P("state/lumidesk/scans/"));
  // Opens the folder to others, so the next call must tighten an existing folder and not just
  // create a private one.
  ASSERT_EQ(chmod(runs.c_str(), 0755), 0);
  ASSERT_EQ(GetRunsFolder(&runs), 0);
  struct stat st;
  ASSERT_EQ(stat(runs.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::ofstream(P("file")) << "x";
  // A path below a regular file cannot be created even with full rights, which forces the
  // fallback.
  setenv("XDG_STATE_HOME", P("file/state").c_str(), 1);
  ASSERT_EQ(GetRunsFolder(&runs), 0);
  // The expected path has to be built while TMPDIR still points into the test folder, so the
  // variables are restored after it.
  EXPECT_EQ(runs, platform::GetPrivateTempFolder() + "/scans/");
  for (const auto& [name, value] : saved) {
    if (value == "\x01") unsetenv(name);
    else setenv(name, value.c_str(), 1);
  }
}

TEST_F(FolderHelpers, TempFolderAndTextHelpers) {
  std::string temp;
  ASSERT_EQ(GetTempFolder(&temp), 0);
  EXPECT_TRUE(temp.ends_with("/Tavrel/Lumidesk W RD-K47/")) << temp;
  EXPECT_TRUE(platform::FolderExists(temp));
  // Both levels are private, also when an earlier run left them open.
  std::string upper = temp.substr(0, temp.size() - std::string("Lumidesk W RD-K47/").size());
  ASSERT_EQ(chmod(temp.c_str(), 0755), 0);
  ASSERT_EQ(GetTempFolder(&temp), 0);
  for (const std::string& level : {upper, temp}) {
    struct stat st;
    ASSERT_EQ(stat(level.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << level;
  }

  struct {
    const char* in;
    const char* folder;
    // The index counts from the start of the whole path, -1 for no dot: "/a/b/c.tar.gz" has its
    // last dot at 10, and "a/.b" at 2. A path without a separator, or with just the leading one,
    // comes back unchanged as its own folder.
    int dot;
  } cases[] = {{"/a/b/c.tar.gz", "/a/b", 10}, {"name", "name", -1}, {"/top", "/top", -1}, {"a/.b", "a", 2}, {"", "", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetFolderOfPath(c.in), c.folder) << c.in;
    EXPECT_EQ(FindLastDot(c.in), c.dot) << c.in;
  }
}

}  // namespace

namespace {

TEST_F(FolderHelpers, FolderIcons) {
  ASSERT_EQ(CreateFolderPath(P("home/Docs")), 0);
  ASSERT_EQ(CreateFolderPath(P("home/plain")), 0);
  std::ofstream(P("home/file.txt")) << "x";
  ASSERT_EQ(symlink(P("home").c_str(), P("homelink").c_str()), 0);
  const char* oldHome = std::getenv("HOME");
  const char* oldDocs = std::getenv("XDG_DOCUMENTS_DIR");
  const std::string savedHome = oldHome ? oldHome : "", savedDocs = oldDocs ? oldDocs : "";
  setenv("HOME", P("home").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", P("home/Docs").c_str(), 1);

  struct {
    std::string path;
    // False asks for the documents folder and lets the path be empty; with true an empty path is
    // an error.
    bool useGiven;
    int result;
    const char* icon;
  } cases[] = {
      {P("home"), true, 0, "user-home"},
      {P("homelink/"), true, 0, "user-home"},  // the same folder through a link
      {P("home/Docs//"), true, 0, "folder-documents"},
      {"", false, 0, "folder-documents"},       // no path: the documents folder
      {P("home/plain"), true, 0, "folder"},
      {"/", true, 0, "drive-harddisk"},
      {"/proc", true, 0, "drive-harddisk"},     // a mount point
      {"", true, -1, ""},
      {P("home/missing"), true, -1, ""},
      {P("home/file.txt"), true, -1, ""},
  };
  for (const auto& c : cases) {
    // A new string for each case shows that a failed call leaves the icon empty, with nothing
    // carried over from the case before.
    std::string icon;
    EXPECT_EQ(GetFolderIcon(c.path, c.useGiven, &icon), c.result) << c.path;
    EXPECT_EQ(icon, c.icon) << c.path;
  }
  // A variable that was unset is removed again, since an empty HOME is not the same as none.
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
  if (oldDocs) setenv("XDG_DOCUMENTS_DIR", savedDocs.c_str(), 1); else unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace
