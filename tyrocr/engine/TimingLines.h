// The timing lines of an engine operation in the thread's log (written
// when its level is above 0): ",RTm, 02, <class>::<operation>, 0, <clock>"
// at the start and ", 1, <elapsed ticks>" at the end, which the operation
// marks with End (an operation that fails writes only the start line).
#pragma once
#include <cstdint>

#include "velko/debug/ITYRDebug.h"
#include "velko/tools/tools.h"

namespace engine {

class TimingLines {
 public:
  TimingLines(const char* owner, const char* operation) : m_owner(owner), m_operation(operation) {
    if (ITYRDebug* log = TYRLoggerAbove(0)) {
      m_start = TyrGetTimeStamp();
      log->FLog(",RTm, 02, %s::%s, 0, %lld\n", m_owner, m_operation, static_cast<long long>(m_start));
    }
  }
  void End() const {
    if (ITYRDebug* log = TYRLoggerAbove(0))
      log->FLog(",RTm, 02, %s::%s, 1, %lld\n", m_owner, m_operation,
                static_cast<long long>(TyrGetTimeStamp() - m_start));
  }

 private:
  const char* m_owner;
  const char* m_operation;
  uint64_t m_start = 0;
};

}  // namespace engine
