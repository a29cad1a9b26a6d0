// The names a folder holds (its "." and ".." left out), for tests that
// check what a call left behind.
#pragma once
#include <dirent.h>

#include <set>
#include <string>

namespace testfolders {

inline std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

}  // namespace testfolders
