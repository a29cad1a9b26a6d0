// Fuzz-target support: an input written to a file in a private folder made
// once per process (and removed at exit), for readers that take a path. The
// folder lies on /dev/shm when there is one, so that files cost no disk
// writes.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

class FuzzFolder {
 public:
  static FuzzFolder& Get() {
    static FuzzFolder folder;
    return folder;
  }
  const std::string& Path() const { return path_; }
  // Writes the bytes to the folder's file `name` and returns its path.
  std::string Write(const char* name, const uint8_t* data, size_t size) {
    std::string file = Named(name);
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return file;
  }
  // The path of the folder's file `name` (removed at exit).
  std::string Named(const char* name) {
    std::string file = path_ + "/" + name;
    files_.insert(file);
    return file;
  }
  ~FuzzFolder() {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(path_.c_str());
  }

 private:
  FuzzFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp != nullptr && *tmp ? tmp : "/tmp");
    path_ = base + "/tyrfuzz-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) std::abort();
  }
  std::string path_;
  std::set<std::string> files_;
};
