// Writing of work files: an existing file is opened without following a
// link and truncated, or a new one is made with mode 0600.
#pragma once
#include <cstddef>
#include <string>

class WorkFileWriter {
 public:
  ~WorkFileWriter() { Close(); }
  bool Open(const std::string& path);
  void Adopt(int fd) { m_fd = fd; }
  bool Write(const void* data, size_t size);
  // False when a write had failed or the close fails.
  bool Close();

 private:
  int m_fd = -1;
  bool m_failed = false;
};

// Copies a file's bytes to a destination (replaced); false on any failure.
bool CopyWorkFile(const std::string& from, const std::string& to);
