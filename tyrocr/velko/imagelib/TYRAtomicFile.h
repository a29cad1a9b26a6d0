// TYRAtomicFile: an image file written through a private temporary file in
// the target's folder and renamed over the target by Commit, so that a
// failed write never leaves a partial file. Lives for one write on the
// caller's stack; the destructor removes the temporary file unless it was
// committed.
#pragma once
#include <cstdio>
#include <string>

class TYRAtomicFile {
 public:
  // Creates the temporary file; Ok() tells whether that worked (errno set
  // otherwise). With copyExisting the target's bytes are copied into it
  // first (for appending pages).
  explicit TYRAtomicFile(const char* target, bool copyExisting = false);
  ~TYRAtomicFile();
  TYRAtomicFile(const TYRAtomicFile&) = delete;
  TYRAtomicFile& operator=(const TYRAtomicFile&) = delete;

  bool Ok() const { return !m_temp.empty(); }
  const std::string& TempPath() const { return m_temp; }
  // The temporary file opened for binary writing (owned; closed by Commit
  // or the destructor). Null when it cannot be opened.
  FILE* Stream();
  // Closes the stream and renames the temporary file over the target;
  // std::bad_alloc when memory runs short before the rename.
  bool Commit();

 private:
  std::string m_target;
  std::string m_temp;
  FILE* m_stream = nullptr;
  int m_fd = -1;
  bool m_done = false;
};
