// How the library's writers change a user's file so that a call that fails
// leaves it as it was. A file written anew is made beside the file it
// replaces and renamed over it at the end (ReplacingFile); a file a call
// adds pages to is written in place and, when the call fails, cut back to
// its old length with every byte it overwrote put back (AppendedFile).
// Where the path is a symbolic link, the file it names is the one changed
// and the link stays.
#pragma once
#include <sys/stat.h>
#include <string>
#include "wj_file.h"

namespace wjimage {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // removes the work file unless it was published
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Makes an empty work file beside the file the path names. False with
  // *code (1000 + cause, or the memory error) when it cannot be made.
  bool Open(const char* path, unsigned long* code);
  WjFile& File() { return file_; }
  const std::string& WorkPath() const { return work_; }
  // Writes the work file through to the disk, gives it the permissions of
  // the file it replaces (or those of a new file) and closes it. 0 or the
  // code of the failure.
  unsigned long Finish();
  // Finishes the work file when that was not done and renames it over the
  // file found at Open: a file that took the name or was changed meanwhile
  // is not replaced (1032). 0 or the code of the failure; the old file then
  // stays, except when the rename took effect but could not be synced into
  // its folder (1010).
  unsigned long Publish();

 private:
  WjFile file_;
  std::string target_, work_;
  struct stat found_ {};
  bool existed_ = false, finished_ = false, published_ = false;
};

class AppendedFile {
 public:
  AppendedFile() = default;
  ~AppendedFile();  // puts the file back unless the call kept its writes
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;

  // Opens the file the path names for reading and writing, making it when
  // missing. False with *code when it cannot be opened.
  bool Open(const char* path, unsigned long* code);
  WjFile& File() { return file_; }
  // The call succeeded: its writes stand.
  void Keep();

 private:
  WjFile file_;
  std::string path_;
  bool created_ = false, kept_ = false;
};

// Code of an errno value as the library reports file failures.
unsigned long FileFailureCode(int err);

}  // namespace wjimage
