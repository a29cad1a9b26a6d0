/*
 * Writes files through a descriptor and copies one file to another. WorkFileWriter remembers a
 * failed write to its descriptor until the next Open, so the result of Close also covers the
 * writes before it, and CopyWorkFile relies on that.
 */
#include "work_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool WorkFileWriter::Open(const std::string& path) {
  Close();
  m_failed = false;
  m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  return m_fd >= 0;
}

bool WorkFileWriter::Write(const void* data, size_t size) {
  if (m_fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(m_fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_failed = true;
      return false;
    }
    // A write may take only part of the data, so the loop goes on with the rest.
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WorkFileWriter::Close() {
  if (m_fd < 0) return !m_failed;
  const bool closed = close(m_fd) == 0;
  m_fd = -1;
  return closed && !m_failed;
}

bool CopyWorkFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  WorkFileWriter out;
  bool ok = out.Open(to);
  char buffer[4096];
  while (ok) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = out.Write(buffer, static_cast<size_t>(n));
  }
  close(in);
  ok = out.Close() && ok;
  // A partial copy is removed rather than left under the destination name.
  if (!ok) unlink(to.c_str());
  return ok;
}
