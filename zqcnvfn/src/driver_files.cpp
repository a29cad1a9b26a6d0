// The driver's own folder, from which the writer libraries load (by
// absolute path only: when the folder cannot be determined nothing loads),
// and the process's private work folder under the user's private
// temporary folder.
#include <mutex>
#include <system_error>

#include "conv_ctrl.h"
#include "job_table.h"
#include "platform/dynload.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/stale_files.h"
#include "work_folder.h"

namespace zqcnv {
namespace {

constexpr const char* kWorkRootPrefix = "ZqDoc-";

std::filesystem::path g_moduleFolder;
bool g_moduleFolderKnown = false;

// The process's work root, made on first use and removed at the end of the
// process when the jobs left it empty.
struct WorkRoot {
  std::filesystem::path path;
  ~WorkRoot() {
    if (path.empty()) return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      if (!entry.is_symlink(ec) && entry.is_directory(ec)) std::filesystem::remove(entry.path(), ec);  // empty only
    }
    std::filesystem::remove(path, ec);  // only when empty
  }
};
WorkRoot g_workRoot;

}  // namespace

std::filesystem::path GetModuleFolder() {
  std::lock_guard<platform::CriticalSection> lock(FolderLock());
  if (!g_moduleFolderKnown) {
    static const int anchor = 0;
    std::filesystem::path file = platform::GetModulePath(&anchor);
    if (file.is_absolute() && file.has_parent_path()) g_moduleFolder = file.parent_path();
    g_moduleFolderKnown = true;
  }
  return g_moduleFolder;
}

bool FileExists(const std::filesystem::path& path) {
  std::lock_guard<platform::CriticalSection> lock(FolderLock());
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool DeleteFolder(const std::filesystem::path& folder) {
  return !folder.empty() && platform::DeleteTree(folder.string());
}

HMODULE LoadWriterLibrary(const std::string& fileName) {
  std::filesystem::path folder = GetModuleFolder();
  if (folder.empty() || fileName.empty() || fileName.find('/') != std::string::npos) return nullptr;
  return platform::LoadLibraryAbsolute((folder / fileName).string());
}

std::filesystem::path ProcessWorkRoot() {
  std::lock_guard<platform::CriticalSection> lock(FolderLock());
  // A resident process outlives its temporary files: when a cleaner has
  // removed the root, the next job makes a new one under a new name.
  std::error_code ec;
  if (!g_workRoot.path.empty() && !std::filesystem::is_directory(std::filesystem::symlink_status(g_workRoot.path, ec)))
    g_workRoot.path.clear();
  if (g_workRoot.path.empty()) {
    std::string temp = platform::GetPrivateTempFolder();
    if (temp.empty()) return {};
    // Roots carry their process's id; those of processes that were killed
    // go before this one makes its own.
    platform::RemoveStaleTagged(temp, kWorkRootPrefix);
    std::string root = platform::CreateUniqueFolder(temp, platform::ProcessTag(kWorkRootPrefix));
    if (root.empty()) return {};
    g_workRoot.path = root;
  }
  return g_workRoot.path;
}

}  // namespace zqcnv
