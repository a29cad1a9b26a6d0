// Packing a work folder into a package, the work folders of the entries
// and the folder operations.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "linked_files.h"
#include "package_checks.h"
#include "platform/file_faults.h"
#include "test_support.h"
#include "work_file_tags.h"
#include "zq/zqcnvmng.h"
#include "zqooxml/ooxml_entry.h"
#include "zqooxml/ooxml_folders.h"
#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_properties.h"
#include "zqooxml/zq_zip.h"

namespace fs = std::filesystem;

namespace {

// A small package laid out in a folder with the core's parts and a body
// part, plus a picture of `pictureBytes` bytes that do not compress.
std::string LayOutPackage(const zqtest::TestFolder& folder, size_t pictureBytes = 64) {
  const std::string root = folder.File("package");
  for (const char* sub : {"", "/_rels", "/docProps", "/word", "/word/media"}) fs::create_directories(root + sub);
  CZqOOXMLContentTypes types;
  types.AddDefault("png", "image/png");
  types.AddOverride("/word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  EXPECT_EQ(types.Save((root + "/[Content_Types].xml").c_str()), 1);
  CZqOOXMLRelationships rels;
  rels.AddRoot();
  rels.AddRelationship(kOOXMLRelExtendedProperties, "/docProps/app.xml");
  rels.AddRelationship(kOOXMLRelCoreProperties, "/docProps/core.xml");
  rels.AddRelationship(kOOXMLRelOfficeDocument, "word/document.xml");
  EXPECT_EQ(rels.Save((root + "/_rels/.rels").c_str()), 1);
  _ZqCNVMNGINFO info{};
  info.title = "t";
  EXPECT_EQ(CZqOOXMLCoreProperties().Save((root + "/docProps/core.xml").c_str(), &info), 0);
  EXPECT_EQ(CZqOOXMLExtendedProperties().Save((root + "/docProps/app.xml").c_str(), &info), 0);
  CZqOOXMLObject body;
  body.AddElement("w:document")->SetAttribute("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  EXPECT_EQ(body.Save((root + "/word/document.xml").c_str()), 1);
  std::string noise(pictureBytes, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  zqtest::WriteFile(root + "/word/media/image1.png", noise);
  return root;
}

TEST(Packager, PacksTheFolderDeflatedWithTheContentTypesFirst) {
  zqtest::TestFolder folder;
  const std::string root = LayOutPackage(folder);
  fs::create_symlink("/etc/hostname", root + "/word/linked.xml");  // links are not packed
  const std::string out = folder.File("out.docx");
  ASSERT_EQ(ZqZip(out.c_str(), root.c_str(), {"_rels/.rels", "docProps/app.xml", "docProps/core.xml"}), ZQZIP_OK);
  EXPECT_EQ(zqtest::PackageEntries(out),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                                      "word/document.xml", "word/media/image1.png"}));
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  const std::string listing = zqtest::RunTool({"unzip", "-v", out}).output;
  EXPECT_NE(listing.find("Defl:"), std::string::npos);
  EXPECT_EQ(listing.find("Stored"), std::string::npos);
  // Without an order the rest follows by name; the folder stays as it was.
  ASSERT_EQ(ZqZip(out.c_str(), root.c_str()), ZQZIP_OK);
  EXPECT_EQ(zqtest::PackageEntries(out).front(), "[Content_Types].xml");
  EXPECT_EQ(zqtest::PackageEntries(out)[1], "_rels/.rels");
  EXPECT_TRUE(fs::exists(root + "/word/document.xml"));
}

TEST(Packager, AFailureKeepsWhatThePathHeld) {
  zqtest::TestFolder folder;
  const std::string root = LayOutPackage(folder, 64 * 1024);
  const std::string out = folder.File("out.docx");
  zqtest::WriteFile(out, "the user's old file");
  fs::create_directories(folder.File("empty"));
  zqtest::WriteFile(folder.File("plain"), "x");
  struct Case {
    const char* what;
    const char* zip;
    std::string from;
    int code;
  } cases[] = {
      {"no path", nullptr, root, ZQZIP_EARGUMENT},
      {"empty folder", out.c_str(), folder.File("empty"), ZQZIP_EARGUMENT},
      {"missing folder", out.c_str(), folder.File("absent"), ZQZIP_EARGUMENT},
      {"output folder is a file", "", root, ZQZIP_EWRITE},
  };
  const std::string underFile = folder.File("plain/out.docx");
  cases[3].zip = underFile.c_str();
  for (const Case& c : cases) EXPECT_EQ(ZqZip(c.zip, c.from.c_str()), c.code) << c.what;
  EXPECT_EQ(zqtest::ReadFile(out), "the user's old file");

  // The disk fills up while the package is written.
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(ZqZip(out.c_str(), root.c_str()) == ZQZIP_EWRITE ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(zqtest::ReadFile(out), "the user's old file");
  for (const auto& entry : fs::directory_iterator(folder.Path())) {  // no work file left beside it
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.rfind("out.docx.", 0) == std::string::npos && name.rfind(".zqzip", 0) == std::string::npos)
        << name;
  }
}

// The package is written into a work file that carries its writer's tag
// (those of killed writers go with the next package written into the
// folder, another machine's stay) and takes the output's name through the
// shared rename. A folder sync that fails after that (an I/O error) fails
// the packing, and the whole new package stays; a rename that fails keeps
// the old file and leaves no work file.
TEST(Packager, PublishesThroughTheSharedRenameWithItsSyncAndFailures) {
  zqtest::TestFolder folder;
  const std::string root = LayOutPackage(folder);
  const std::string out = folder.File("out.docx");
  zqtest::WriteFile(out, "the user's old file");
  const pid_t gone = worktags::GoneProcess();
  const std::string dead = folder.File(worktags::TagOf(".zqzip", gone) + "Ab12Cd.tmp");
  const std::string otherMachine = folder.File(worktags::TagOf(".zqzip", gone, worktags::kOtherMachine) + "Ef34Gh.tmp");
  zqtest::WriteFile(dead, "PK cut");
  zqtest::WriteFile(otherMachine, "PK cut");
  std::vector<std::string> record;
  platform::testing::RecordPublishing(&record);
  ASSERT_EQ(ZqZip(out.c_str(), root.c_str()), ZQZIP_OK);
  platform::testing::RecordPublishing(nullptr);
  EXPECT_EQ(record, (std::vector<std::string>{"rename " + out, "sync " + folder.Path()}));
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(otherMachine));
  fs::remove(otherMachine);

  zqtest::WriteFile(out, "the user's old file");
  platform::testing::FailFolderSyncs(EIO);
  EXPECT_EQ(ZqZip(out.c_str(), root.c_str()), ZQZIP_ESYNC);
  platform::testing::FailFolderSyncs(0);
  EXPECT_EQ(zqtest::CheckPackage(out), "");  // the new package, whole

  // The output's place is taken by a folder: nothing is renamed.
  const std::string taken = folder.File("taken.docx");
  fs::create_directories(taken + "/inside");
  EXPECT_EQ(ZqZip(taken.c_str(), root.c_str()), ZQZIP_EWRITE);
  EXPECT_TRUE(fs::is_directory(taken + "/inside"));
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    EXPECT_NE(entry.path().filename().string().rfind(".zqzip", 0), 0u) << entry.path();
}

// A package named through a link (or a link to a link) stays a link: the
// file it leads to takes the package, its work file beside that file, and
// keeps its mode. A loop of links is refused (errno ELOOP) and changes
// nothing.
TEST(Packager, APathThroughLinksWritesTheFileTheyNameAndALoopIsRefused) {
  zqtest::TestFolder folder;
  const std::string root = LayOutPackage(folder);
  const linktest::LinkedFile f = linktest::MakeLinkedFile(folder.Path(), "t.docx", "the user's", 0600);
  for (const std::string& name : {f.link, f.chain}) {
    zqtest::WriteFile(f.target, "the user's");
    EXPECT_EQ(ZqZip(name.c_str(), root.c_str()), ZQZIP_OK) << name;
    const std::vector<std::string> entries = zqtest::PackageEntries(f.target);
    EXPECT_EQ(entries.size(), 6u) << name;
  }
  zqtest::WriteFile(f.target, "the user's");
  errno = 0;
  EXPECT_EQ(ZqZip(f.loop.c_str(), root.c_str()), ZQZIP_EWRITE);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(zqtest::ReadFile(f.target), "the user's");
  EXPECT_EQ(linktest::ModeOf(f.target), 0600u);
  EXPECT_EQ(linktest::LinkChanges(f), "");
}

TEST(EntryWorkFolder, IsTheKindUnderTheGivenOrTheDefaultFolder) {
  zqtest::TestFolder folder;
  _ZqCNVMNGINFO info{};
  const std::string given = folder.File("T/ZqOOXML/");
  fs::create_directories(given);
  std::strcpy(info.tempFolder, given.c_str());
  EXPECT_EQ(MakeEntryWorkFolder(&info, "XLSX"), given + "XLSX/");
  EXPECT_TRUE(fs::is_directory(given + "XLSX"));
  // Only the last level is made.
  std::strcpy(info.tempFolder, folder.File("U/ZqOOXML").c_str());
  EXPECT_EQ(MakeEntryWorkFolder(&info, "DOCX"), folder.File("U/ZqOOXML/DOCX/"));
  EXPECT_FALSE(fs::exists(folder.File("U")));
  // Without one: the private temporary folder, level by level.
  info.tempFolder[0] = 0;
  const std::string fallback = MakeEntryWorkFolder(&info, "PPTX");
  EXPECT_EQ(fs::path(fallback).parent_path().filename(), "PPTX");
  EXPECT_EQ(fs::path(fallback).parent_path().parent_path().filename(), "ZqOOXML");
  EXPECT_TRUE(fs::is_directory(fallback));
}

TEST(WriterWorkFolders, FolderOperations) {
  zqtest::TestFolder folder;
  EXPECT_STREQ(GetLastChar("abc/"), "/");
  EXPECT_STREQ(GetLastChar("フォルダ表"), "表");
  EXPECT_STREQ(GetLastChar(""), "");

  const std::string deep = folder.File("a/b/c");
  EXPECT_EQ(CreateFolderPath(deep.c_str()), 1);
  EXPECT_TRUE(FolderExists(deep.c_str()));
  EXPECT_TRUE(FolderExists((deep + "/").c_str()));
  zqtest::WriteFile(deep + "/f", "x");
  EXPECT_FALSE(FolderExists((deep + "/f").c_str()));
  EXPECT_FALSE(FolderExists(folder.File("none").c_str()));

  // The tree goes; what a link in it points at stays.
  const std::string outside = folder.File("keep");
  fs::create_directories(outside);
  zqtest::WriteFile(outside + "/precious", "y");
  fs::create_directory_symlink(outside, deep + "/link");
  for (const char* refused : {"/", "/tm", ""}) EXPECT_EQ(DeleteFolderTree(refused), 0) << refused;
  EXPECT_EQ(DeleteFolderTree(nullptr), 0);
  EXPECT_EQ(DeleteFolderTree(folder.File("a").c_str()), 1);
  EXPECT_FALSE(fs::exists(folder.File("a")));
  EXPECT_EQ(zqtest::ReadFile(outside + "/precious"), "y");
}

}  // namespace
