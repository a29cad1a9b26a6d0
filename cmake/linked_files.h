// Tests' symbolic links in front of a user's file, for the writers that
// publish files: a link to the file in another folder, a link to that
// link, and a loop of two links; and what a write through them changed.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace linktest {

struct LinkedFile {
  std::string target;  // "<folder>/else/<name>": the user's file
  std::string link;    // "<folder>/docs/<name>" -> "../else/<name>"
  std::string chain;   // "<folder>/docs/to-<name>" -> "<name>"
  std::string loop;    // "<folder>/docs/loop-<name>" -> "back-<name>" -> "loop-<name>"
};

// The names in a folder, sorted ("." and ".." left out).
inline std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The permission bits of a file (special bits too); ~0u when it is missing.
inline unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

// Lays the user's file (holding `content`, with `mode`) and the links out
// in `folder`.
inline LinkedFile MakeLinkedFile(const std::string& folder, const std::string& name, const std::string& content,
                                 mode_t mode) {
  mkdir((folder + "/else").c_str(), 0755);
  mkdir((folder + "/docs").c_str(), 0755);
  LinkedFile f{folder + "/else/" + name, folder + "/docs/" + name, folder + "/docs/to-" + name,
               folder + "/docs/loop-" + name};
  if (FILE* out = std::fopen(f.target.c_str(), "wb")) {
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
  }
  chmod(f.target.c_str(), mode);
  (void)!symlink(("../else/" + name).c_str(), f.link.c_str());
  (void)!symlink(name.c_str(), f.chain.c_str());
  (void)!symlink(("back-" + name).c_str(), f.loop.c_str());
  (void)!symlink(("loop-" + name).c_str(), (folder + "/docs/back-" + name).c_str());
  return f;
}

// "" when every link is still the link it was and both folders hold what
// was laid out (no work file left, no file made beside a link); else what
// changed.
inline std::string LinkChanges(const LinkedFile& f) {
  const std::string docs = f.link.substr(0, f.link.rfind('/'));
  const std::string name = f.target.substr(f.target.rfind('/') + 1);
  const std::pair<std::string, std::string> links[] = {{f.link, "../else/" + name},
                                                       {f.chain, name},
                                                       {f.loop, "back-" + name},
                                                       {docs + "/back-" + name, "loop-" + name}};
  std::string changes;
  for (const auto& [path, to] : links) {
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    if (n < 0 || std::string(buf, static_cast<size_t>(n)) != to) changes += path + " is no link to " + to + "; ";
  }
  std::vector<std::string> laid = {"back-" + name, "loop-" + name, name, "to-" + name};
  std::sort(laid.begin(), laid.end());
  if (Entries(docs) != laid) changes += "other entries in " + docs + "; ";
  if (Entries(f.target.substr(0, f.target.rfind('/'))) != std::vector<std::string>{name})
    changes += "other entries beside " + f.target + "; ";
  return changes;
}

}  // namespace linktest
