// The library-wide last error and the message hook for reported errors.
#include <atomic>
#include "last_error.h"

namespace wjimage {
namespace {
// Holds one error code shared by all threads, and passes reported codes with their text ids to an
// optional handler.
std::atomic<unsigned long> g_lastError{0};
std::atomic<MessageHandler> g_handler{nullptr};
}  // namespace

void SetLastError(unsigned long code) { g_lastError.store(code); }
unsigned long LastError() { return g_lastError.load(); }

// Code 2003 gives 32003, and 20045 its range's shared 20030.
int GetResNo(int code) {
  if (code >= 20030 && code <= 20062) return 20030;
  if (code >= 20101 && code <= 20139) return 20101;
  if (code >= 20160 && code <= 20171) return 20161;
  if (code >= 1000 && code <= 3999) return code + 30000;
  return code;
}

void SetMessageHandler(MessageHandler handler) { g_handler.store(handler); }

void ShowMessage(unsigned long code) {
  // One load, so the null test and the call see the same pointer.
  MessageHandler h = g_handler.load();
  if (h) h(code, GetResNo(static_cast<int>(code)));
}
}  // namespace wjimage
