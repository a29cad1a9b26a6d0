// The three Office writers as other programs of the user call them: saves
// running at once in several processes, all given one temporary folder,
// each lay out their parts in a private folder of their own, so that every
// package is whole and holds only its own document.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "conv_ctrl.h"
#include "package_checks.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "test_support.h"
#include "zq/zqcnvmng.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/region.h"

namespace {

namespace fs = std::filesystem;

// A model of `pages` pages, each with a line naming the document and page.
void FillModel(CZqDocDocument* doc, int document, int pages) {
  doc->AddFont(new CZqDocFont("", 12, 0, 0, 0, 0, 0, 0, ZqDocFontAlign{}));
  for (int p = 0; p < pages; ++p) {
    CZqDocPage* page = doc->GetPage(doc->AddPage());
    page->SetPageWidth(1240);
    page->SetPageHeight(1754);
    page->SetXResolution(150);
    page->SetYResolution(150);
    auto* text = new CZqDocRegionCharacter(100, 100, 1100, 140);
    CZqDocLine* line = text->GetLine(text->AddLine());
    const std::string words = "doc" + std::to_string(document) + "page" + std::to_string(p);
    for (size_t i = 0; i < words.size(); ++i) {
      CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
      ch->SetCode(static_cast<char16_t>(words[i]));
      ch->SetFont(0);
      ch->SetRect(100 + 20.0 * i, 100, 118 + 20.0 * i, 130);
    }
    page->AddRegion(text);
  }
}

struct OfficeWriter {
  const char* library;
  const char* entry;
  const char* extension;
  const char* pagePart;  // the part that holds one page, by number
};
const OfficeWriter kWriters[] = {{"libzqooxmlword.so", kZqCNVMNGSaveDOCX, "docx", nullptr},
                                 {"libzqooxmlexcel.so", kZqCNVMNGSaveXLSX, "xlsx", "xl/worksheets/sheet%d.xml"},
                                 {"libzqooxmlpowerpoint.so", kZqCNVMNGSavePPTX, "pptx", "ppt/slides/slide%d.xml"}};

// The writer's save entry, from the library beside the driver.
ZqCNVMNGSaveProc SaveEntry(const OfficeWriter& w) {
  void* library = dlopen((zqcnv::GetModuleFolder() / w.library).c_str(), RTLD_NOW);
  EXPECT_NE(library, nullptr) << dlerror();
  return library == nullptr ? nullptr : reinterpret_cast<ZqCNVMNGSaveProc>(dlsym(library, w.entry));
}

TEST(OfficeWriters, SavesAtOnceIntoOneFolderStayApart) {
  const std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqcnvfn-writers-");
  ASSERT_FALSE(folder.empty());
  const std::string shared = folder + "/shared/";
  fs::create_directories(shared);
  constexpr int kSaves = 4;
  for (const OfficeWriter& w : kWriters) {
    SCOPED_TRACE(w.library);
    const ZqCNVMNGSaveProc save = SaveEntry(w);
    ASSERT_NE(save, nullptr);
    std::vector<pid_t> children;
    for (int k = 0; k < kSaves; ++k) {
      const pid_t child = fork();
      if (child == 0) {
        CZqDocDocument doc;
        FillModel(&doc, k, 2 * k + 1);
        _ZqCNVMNGINFO info{};
        std::snprintf(info.tempFolder, sizeof info.tempFolder, "%s", shared.c_str());
        const std::string out = folder + "/save" + std::to_string(k) + "." + w.extension;
        _exit(save(out.c_str(), &doc, &info, nullptr, 0));
      }
      children.push_back(child);
    }
    for (pid_t child : children) {
      int status = -1;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int k = 0; k < kSaves; ++k) {
      const std::string out = folder + "/save" + std::to_string(k) + "." + w.extension;
      EXPECT_EQ(zqtest::CheckPackage(out), "") << out;
      const int pages = 2 * k + 1;
      if (w.pagePart != nullptr) {
        const std::vector<std::string> entries = zqtest::PackageEntries(out);
        auto holds = [&](int number) {
          char part[64];
          std::snprintf(part, sizeof part, w.pagePart, number);
          return std::find(entries.begin(), entries.end(), part) != entries.end();
        };
        EXPECT_TRUE(holds(pages)) << out;
        EXPECT_FALSE(holds(pages + 1)) << out;
      } else {
        const std::string body = zqtest::PackageEntry(out, "word/document.xml");
        for (int p = 0; p < pages; ++p)
          EXPECT_NE(body.find("doc" + std::to_string(k) + "page" + std::to_string(p)), std::string::npos) << out;
        EXPECT_EQ(body.find("doc" + std::to_string(k) + "page" + std::to_string(pages)), std::string::npos);
      }
    }
    // Nothing of the saves stays in the folder they were given.
    EXPECT_TRUE(fs::is_empty(shared)) << shared;
  }
  platform::DeleteTree(folder);
}

// A package written over the user's file keeps its permission bits (a
// private document stays private); a new one takes the umask.
TEST(OfficeWriters, PackagesKeepAReplacedFilesModeAndTakeTheUmaskWhenNew) {
  const std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqcnvfn-modes-");
  ASSERT_FALSE(folder.empty());
  const mode_t mask = ::umask(027);
  for (const OfficeWriter& w : kWriters) {
    SCOPED_TRACE(w.library);
    const ZqCNVMNGSaveProc save = SaveEntry(w);
    ASSERT_NE(save, nullptr);
    const std::string fresh = folder + "/new." + w.extension, replaced = folder + "/old." + w.extension;
    ASSERT_TRUE(platform::WriteFileAtomic(replaced, "the user's old document"));
    ASSERT_EQ(::chmod(replaced.c_str(), 0600), 0);
    for (const std::string& out : {fresh, replaced}) {
      CZqDocDocument doc;
      FillModel(&doc, 1, 1);
      _ZqCNVMNGINFO info{};
      EXPECT_EQ(save(out.c_str(), &doc, &info, nullptr, 0), 0);
      EXPECT_EQ(zqtest::CheckPackage(out), "") << out;
    }
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(replaced.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  ::umask(mask);
  platform::DeleteTree(folder);
}

}  // namespace
