// ITYRDebug: the logger interface every engine thread has (reached through
// TYRThreadBlock::m_pLogger). Engine code tests Level() before it formats
// anything; every output operation returns at once when the level does not
// allow it. A logger is built inside a block its owner provides (the thread
// context block), so deleting one only runs its destructor.
//
// This header holds the part of the interface that the base library's spine
// uses; the debug-log module extends it with the remaining operations.
#pragma once
#include <cstdarg>
#include <cstddef>
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class DLL_EXPORT ITYRUnitTest : public TYRThreadHeapAlloc {
 public:
  virtual ~ITYRUnitTest() = default;
  virtual bool Test(void* arg, int n) = 0;
};

class DLL_EXPORT ITYRDebug : public ITYRUnitTest {
 public:
  // Sets the level word (negative: from the level sources), then the
  // output file name.
  virtual void InitInstance(int level, const char* fileName) = 0;
  // The level word as set.
  virtual int GetLevel() = 0;
  virtual void SetLevel(int levelWord) = 0;
  // A line beginning with the clock and the source position, when the
  // level is above 0 and there is an output.
  virtual void FLog1(const char* file, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5))) = 0;
  virtual void VFLog1(const char* file, int line, const char* format, va_list args) = 0;

  // The level: the low four bits of the level word.
  int Level() const { return m_nLevel; }

  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*) noexcept {}
  static void operator delete(void*, void*) noexcept {}

 protected:
  int m_nLevel = 0;
  int m_nLevelWord = 0;
};

// The calling thread's logger when its level is above `level`, else null.
DLL_EXPORT ITYRDebug* TYRLoggerAbove(int level);
