// The logger's built-in self-test: a second logger writes two files in the
// home folder, and every check that fails raises a narrow text starting
// with its number.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/files.h"
#include "velko/debug/TYRDebug.h"
#include "velko/tools/tools.h"

namespace {
const char kFirst[] = "ITYRDebugTest.log";
const char kSecond[] = "ITYRDebugTest2.log";
// What WriteSample leaves at level 1: newline, "8" and "8558" from the ungated calls, then
// newline, "9", "0x8558" and the formatted text.
const char kWritten[] = "\n88558\n90x8558Test:0x8558\n";

// A file that does not exist counts as removed.
void Remove(const std::string& path, const char* failure) {
  if (std::remove(path.c_str()) != 0 && errno != ENOENT) throw failure;
}

// The text after the header (which ends with its second rule line).
std::string Body(const std::string& path, const char* failure) {
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) throw failure;
  const std::string rule = "----------------------------------\n";
  size_t first = text.find(rule);
  // If the first rule is missing, npos is handed on, so that no offset is computed from it.
  size_t second = first == std::string::npos ? first : text.find(rule, first + rule.size());
  if (second == std::string::npos) throw failure;
  return text.substr(second + rule.size());
}

// The first three calls write at level 0 too; the last four need level 1. Test relies on this
// split.
void WriteSample(TYRDebug& log) {
  log.NL00();
  log.Log0('8');
  log.Log0("8558");
  log.NL();
  log.Log('9');
  log.Log("0x8558");
  log.FLog("Test:0x%04x\n", 0x8558);
}
}  // namespace

// Failure is reported by throwing a const char*, never by returning false, so callers have to
// catch it.
bool TYRDebug::Test(void*, int) {
  const std::string home = tools::GetHomePath();
  const std::string first = home + kFirst;
  const std::string second = home + kSecond;
  Remove(first, "1:Can not remove log file.");
  Remove(second, "1:Can not remove log file.");

  // The storage is local so that a second logger can be built over bytes chosen below; the
  // destructor therefore has to be called by hand.
  alignas(TYRDebug) unsigned char block[sizeof(TYRDebug)];
  TYRDebug* log = new (block) TYRDebug();
  try {
    log->InitInstance(0x41, nullptr);
    WriteSample(*log);
    // The text must leave the stream buffer before the file is read back through its path.
    log->LogFlush();
    if (platform::FileExists(first)) throw "2:log file was made without a name.";

    log->SetLevel(0x40);
    // At level 0 this only records the name; the change to level 1 below opens the file.
    log->SetOutput(first.c_str());
    if (platform::FileExists(first)) throw "3:log file was made at level 0.";
    log->SetLevel(0x41);
    if (!platform::FileExists(first)) throw "4:log file was not made at level 1.";

    WriteSample(*log);
    log->LogFlush();
    if (Body(first, "6:can not read from log file.") != kWritten) throw "7:log file is differ.";
    log->SetLevel(0x40);  // level 0: only the ungated writes, the file stays
    WriteSample(*log);
    log->LogFlush();
    const std::string firstText = Body(first, "6:can not read from log file.");
    // The file was kept open, so the three ungated writes follow the earlier sample.
    if (firstText != std::string(kWritten) + "\n88558") throw "7:log file is differ.";

    log->SetLevel(0x41);
    log->SetOutput(second.c_str());
    WriteSample(*log);
    log->LogFlush();
    // Switching to the second file must leave the first exactly as it was.
    if (Body(first, "6:can not read from log file.") != firstText) throw "8:first log file was changed.";
    if (Body(second, "6:can not read from log file.") != kWritten) throw "7:log file is differ.";
    log->~TYRDebug();

    // Construction sets every field, whatever the block held.
    std::memset(block, 0x85, sizeof block);
    log = new (block) TYRDebug();
    if (log->m_nLevel != 0 || log->m_nLevelWord != 0 || log->m_pOutput != nullptr || log->m_bOwnFile ||
        log->m_szFileName[0] != '\0' || std::strcmp(log->m_szTrailer, ".bmp") != 0 || log->m_nImageCount != 0 ||
        log->m_nPathSkip != 0 || !log->m_bScramble)
      throw "9:logger is not initialised.";
    log->~TYRDebug();
  } catch (...) {
    // The logger goes before its files are removed. If a removal fails here, its text replaces the
    // failure being passed on.
    log->~TYRDebug();
    Remove(first, "10:Can not remove log file.");
    Remove(second, "10:Can not remove log file.");
    throw;
  }
  Remove(first, "10:Can not remove log file.");
  Remove(second, "10:Can not remove log file.");
  return true;
}
