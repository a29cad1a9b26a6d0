// tools: small services the whole engine shares: the dictionary and home
// folders, temporary and debug file names, system facts, a hexadecimal-or-
// decimal reader, bit positions, a discriminant-analysis threshold and two
// statistics functions. A class of static members only; no instance is
// ever made. The two folder caches are filled once, under their own lock
// flags, and never change afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class IMem;

class DLL_EXPORT tools : public TYRThreadHeapAlloc {
 public:
  virtual ~tools() = default;

  // The dictionary folder, ending with "/": TYR_DICT_DIR, else the folder
  // of the engine library, else the current folder ("." when empty). "/"
  // is appended in every case.
  static const char* GetDictPath();
  // The home folder of logs, results and debug images, ending with "/":
  // TYR_LOG_PATH, else a private per-user log folder (mode 0700).
  static const char* GetHomePath();
  // "<home><name>-<thread id %08x>-<time & 0x7FFFF %06d>-<clock & 0x7FFFF
  // %06d>" and the extension ("-" first unless it starts with "."). The
  // buffer holds at least 260 characters; returns it.
  static char* GetTmpFileName(char* buffer, const char* name, const char* extension);
  // The same without the two time stamps.
  static char* GetTmpFileName2(char* buffer, const char* name, const char* extension);

  // The packed system version: ((((P << 8 | M) << 12 | T) << 6 | m) << 10) | V
  // with the kernel's major and minor release here (P, T, V are 0).
  static int64_t GetOSVersion();
  // One line "%08X::%08x::<name>::<version>\n" for each loaded engine
  // library (libkestrix.so, libocrgate.so, libtyrocr.so, libvorplneo.so),
  // the file name or the full path. Writes at most size bytes including the
  // terminator (whole lines only); returns the position after the text.
  static char* GetModuleInfos(char* buffer, size_t size, bool fullPath);

  // Lowest and highest set bit (0 to 31); -1 for 0.
  static int BitPosL(unsigned value);
  static int BitPosH(unsigned value);
  // For colour masks: the lowest set bit (-1 for 0), and 8 minus the number
  // of set bits (the shift that widens a channel to 8 bits).
  static int GetMaskShift(uint32_t mask);
  static int GetMaskWiden(uint32_t mask);
  // Writes each byte as "0x%02x, ", a line feed after the bytes at 0, 16,
  // 32, ...
  static void Dump(FILE* stream, const unsigned char* data, unsigned length);

  // The discriminant-analysis split of a histogram (turned into running
  // counts in place): bins 0 to the result form the lower class.
  static int DiviedByHanbetsu(IMem* mem, int* histogram, int bins);
  // A threshold for a set of values over `levels` levels; 0x7FFFFFFF when
  // all values are equal (or there are none).
  static int HanbetsuThreshold(IMem* mem, const int* values, int count, int levels);
  // Values equal to 0x7FFFFFFF are skipped. Stores the mean times 1024;
  // returns the variance of the counted values (0x7FFFFFFF when none). With
  // k > 0 a second pass keeps the values whose squared distance from the
  // mean is at most k times the variance. With replace, each counted value
  // becomes its distance from the (final) mean.
  static int Average(int* mean, int count, int* values, int k, bool replace);
  // A straight-line fit y = slope x + intercept (both times 1024) over the
  // points whose y is not 0x7FFFFFFF (x: the array, or the index). Returns
  // 64 times the mean squared residual, 0x7FFFFFFF when there are no points
  // or fewer than two distinct x. With k > 0 refits once without the points
  // whose squared residual exceeds k times the mean; with replace, each
  // counted y becomes its residual (fit minus y).
  static int Linest(int* slope, int* intercept, int count, int* y, const int* x, int k, bool replace);

  static constexpr int kMissing = 0x7FFFFFFF;

 protected:
  tools() = default;
};

// The engine's version function, stored by the engine's start-up; null
// until then.
extern "C" DLL_EXPORT const char* (*g_pTYRGetVersion)();

// The system time as 100 ns units since 1601-01-01 (UTC).
extern "C" DLL_EXPORT uint64_t TyrGetTimeStamp();
// The value of "0x" followed by lower-case hexadecimal digits, else the
// decimal value as atoi reads it.
extern "C" DLL_EXPORT int xtod(const char* text);
// A Dhrystone-style processor rating (Dhrystone MIPS); the process is not
// pinned to a processor.
extern "C" DLL_EXPORT double TYRGetDhry();

// Mode bits of TYRFOpen.
enum : unsigned {
  TYR_FOPEN_READ = 0x01,
  TYR_FOPEN_WRITE = 0x02,
  TYR_FOPEN_APPEND = 0x04,
  TYR_FOPEN_PLUS = 0x08,
  TYR_FOPEN_BINARY = 0x10,
};
// Thin wrappers of the run-time library's file functions; streams travel
// as untyped pointers. TYRFClose never closes null, stdin or stdout (0).
extern "C" DLL_EXPORT void* TYRFOpen(const char* path, unsigned mode);
extern "C" DLL_EXPORT int TYRFClose(void* stream);
extern "C" DLL_EXPORT int TYRFSeek(void* stream, int offset, int origin);
extern "C" DLL_EXPORT int TYRFTell(void* stream);
extern "C" DLL_EXPORT size_t TYRFWrite(const void* data, unsigned size, unsigned count, void* stream);
extern "C" DLL_EXPORT size_t TYRFRead(void* buffer, unsigned size, unsigned count, void* stream);
extern "C" DLL_EXPORT int TYRFPrintf(void* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
