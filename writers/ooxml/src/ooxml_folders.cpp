// Work-folder operations.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "zqooxml/ooxml_folders.h"

// Path helpers: the last character of a path decides whether the folder test must add a slash, and
// the other functions make a folder level by level or delete a whole tree.
CString GetLastChar(const char* text) {
  if (text == nullptr || *text == 0) return CString();
  size_t end = std::strlen(text);
  size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return CString(text + start, static_cast<int>(end - start));
}

bool FolderExists(const char* path) {
  if (path == nullptr || *path == 0) return false;
  std::string folder = path;
  // Ending in a slash, the path resolves only when it names a folder, so a plain file gives false.
  if (GetLastChar(path) != "/") folder += '/';
  return ::access(folder.c_str(), F_OK) == 0;
}

int CreateFolderPath(const char* path) {
  if (path == nullptr) return 1;
  const std::string text = path;
  // "/a/b" is tried as "/a", then "/a/b"; "a/b" as "./a", then "./a/b".
  std::string level = text[0] == '/' ? "" : ".";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      level += "/" + text.substr(start, end - start);
      // EEXIST means another process made the level after the check, which is as good as making it
      // here.
      if (::access(level.c_str(), F_OK) != 0 && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    start = end + 1;
  }
  return 1;
}

int DeleteFolderTree(const char* path) {
  if (path == nullptr || std::strlen(path) < 4) return 0;
  return platform::DeleteTree(path) ? 1 : 0;
}
