// The judge log of the English re-readings: opened for one group of lines
// and closed after it; truncated by the first opening in the process and
// appended to afterwards. Written only at the log level that asks for it,
// into the private log folder; a log that cannot be opened changes nothing.
#pragma once
#include <cstdio>
#include <string>

class JudgeLog {
 public:
  // wanted false: a log that writes nothing.
  explicit JudgeLog(bool wanted = true);
  ~JudgeLog();
  JudgeLog(const JudgeLog&) = delete;
  JudgeLog& operator=(const JudgeLog&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  JudgeLog& operator<<(const char16_t* text);
  JudgeLog& operator<<(int n);
  // One character (a code of the chain).
  JudgeLog& Char(char16_t c);

  // Where the log goes (for tests): the private log folder's file.
  static std::string Path();

 private:
  std::FILE* file_ = nullptr;
};
