/*
 * Writes text, numbers and single characters to a log file as UTF-8. The constructor opens the
 * file only when the caller wants it and the log level is high enough; with no file, each write
 * does nothing but still returns the log, so chained output needs no test.
 */
#include "jchar/revise/JudgeLog.h"

#include <atomic>

#include "jchar/revise/EnglishRuns.h"
#include "velko/debug/TYRDebug.h"
#include "velko/tools/tools.h"

namespace {
std::atomic<bool> g_opened{false};

void PutUtf8(std::FILE* f, char32_t c) {
  char b[4];
  int n;
  if (c < 0x80) {
    b[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    b[0] = static_cast<char>(0xC0 | (c >> 6));
    b[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else {
    // Three bytes, as for U+4E00, which gives E4 B8 80.
    b[0] = static_cast<char>(0xE0 | (c >> 12));
    b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  }
  std::fwrite(b, 1, n, f);
}
}  // namespace

std::string JudgeLog::Path() { return std::string(tools::GetHomePath()) + "ABBYY_JUDGE_LOG.txt"; }

JudgeLog::JudgeLog(bool wanted) {
  if (!wanted || TYRDebug::LogLevel() < kJudgeLogLevel) return;
  // Reading and setting the flag is one step, so only one of several threads gets false and
  // truncates the file.
  const bool append = g_opened.exchange(true);
  file_ = TYRDebug::OpenPrivate(Path().c_str(), append);
}

JudgeLog::~JudgeLog() {
  if (file_ != nullptr) std::fclose(file_);
}

JudgeLog& JudgeLog::operator<<(const char16_t* text) {
  if (file_ == nullptr) return *this;
  for (; *text != 0; ++text) PutUtf8(file_, *text);
  return *this;
}

JudgeLog& JudgeLog::operator<<(int n) {
  if (file_ != nullptr) std::fprintf(file_, "%d", n);
  return *this;
}

JudgeLog& JudgeLog::Char(char16_t c) {
  if (file_ != nullptr) PutUtf8(file_, c);
  return *this;
}
