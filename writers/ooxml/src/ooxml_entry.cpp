// The work folder of a save entry.
#include <sys/stat.h>

#include <cstring>

#include "platform/folders.h"
#include "zq/zqcnvmng.h"
#include "zqooxml/ooxml_entry.h"
#include "zqooxml/ooxml_folders.h"

// Chooses the folder from the record when it names one, else from the user's private temporary
// folder, and returns the path whether or not it could be made.
std::string MakeEntryWorkFolder(const _ZqCNVMNGINFO* info, const char* kind) {
  const std::string name = kind != nullptr ? kind : "";
  std::string base;
  // The length is bounded by the field, so a name filling it without a terminator is read
  // correctly.
  if (info != nullptr) base.assign(info->tempFolder, strnlen(info->tempFolder, sizeof info->tempFolder));
  if (!base.empty()) {
    if (base.back() != '/') base += '/';
    const std::string folder = base + name;
    if (!FolderExists(folder.c_str())) ::mkdir(folder.c_str(), 0700);
    return folder + "/";
  }
  const std::string temp = platform::GetPrivateTempFolder();
  const std::string folder = platform::JoinPath(platform::JoinPath(temp, "ZqOOXML"), name);
  if (!temp.empty()) CreateFolderPath(folder.c_str());
  return folder + "/";
}
