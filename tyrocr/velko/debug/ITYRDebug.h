// The logger interfaces. Every engine thread has a logger (reached through
// TYRThreadBlock::m_pLogger) built inside its context block, so deleting
// one only runs its destructor. Engine code tests Level() before it formats
// anything; every output operation returns at once when the level does not
// allow it or there is no output.
//
// Level word bits: 0-3 the level; 0x40 turns scrambling off; 0x100 (serial
// logger) echoes to the console; 0x100 with 0x4000 (serial logger) opens no
// file. Other modules read further bits through GetLevel (0x20: save
// intermediate images with Save2).
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include "platform/bitmap.h"
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class IMem;
namespace TYR {
struct tagTYR_IMAGE;
class ITYRRect;
}  // namespace TYR

class DLL_EXPORT ITYRUnitTest : public TYRThreadHeapAlloc {
 public:
  virtual ~ITYRUnitTest() = default;
  virtual bool Test(void* arg, int n) = 0;
};

class DLL_EXPORT ITYRDebug : public ITYRUnitTest {
 public:
  // Undoes the scrambling of `in` into `out`.
  virtual void DecodeFile(FILE* out, FILE* in) = 0;
  // SetLevel with the word (negative: from the level sources), then
  // SetOutput with the name.
  virtual void InitInstance(int level, const char* fileName) = 0;
  // The level word as set.
  virtual int GetLevel() = 0;
  virtual void SetLevel(int levelWord) = 0;
  // The end of saved image names: the text followed by ".bmp".
  virtual void SetTrailer(const char* text) = 0;
  virtual void SetOutput(const char* fileName) = 0;
  virtual void SetOutput(FILE* stream) = 0;
  // A line feed whatever the level / when the level is above 0.
  virtual void NL00() = 0;
  virtual void NL() = 0;
  virtual void Log0(const char16_t* text) = 0;
  virtual void Log0(const char* text) = 0;
  virtual void Log0(char ch) = 0;
  virtual void FLog(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // A line beginning with "%lld,%s(%d)," (process clock, source file,
  // line), when the level is above 0 and there is an output.
  virtual void FLog1(const char* file, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5))) = 0;
  virtual void VFLog1(const char* file, int line, const char* format, va_list args) = 0;
  virtual void DumpImage(const char* text, void* image) = 0;
  // At level 2 and above: the title, then the bytes 16 to a line.
  virtual void Dump(const char* title, const void* data, unsigned length) = 0;

  void Log(char ch) {
    if (m_nLevel > 0) Log0(ch);
  }
  void Log(const char* text) {
    if (m_nLevel > 0) Log0(text);
  }
  // The level: the low four bits of the level word.
  int Level() const { return m_nLevel; }

  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*) noexcept {}
  static void operator delete(void*, void*) noexcept {}

  // A level set by the host program before the engine starts (null: none).
  static const char* c_strLogLevel;
  // Runs the calling thread's logger's DecodeFile from stdin to stdout.
  static void DecodeFile();
  // A logger of its own on the heap, for the self-test; TermInstance
  // destroys it.
  static ITYRUnitTest* TestInstance();
  static void TermInstance(ITYRUnitTest* test);

 protected:
  virtual void LogFlush() = 0;

  int m_nLevel = 0;
  int m_nLevelWord = 0;
};

class DLL_EXPORT ITYRDebugEx : public ITYRDebug {
 public:
  // Writes a DIB (header and colour table, then the pixel rows: `bits`, or
  // when null the rows that follow the colour table) as a BMP file;
  // failures are swallowed.
  virtual void Save(IMem* mem, const char* path, const BITMAPINFOHEADER* header, const void* bits) const = 0;
  // Writes a 1-bit image (1 = black) as a 200 dpi BMP file.
  virtual void Save(IMem* mem, const char* path, const TYR::tagTYR_IMAGE* image) const = 0;
  // Numbers the image ("VRNQ-%04d-<name>", the counter's low 13 bits) and
  // saves it in the home folder with the trailer as extension.
  virtual void Save2(IMem* mem, const char* name, const BITMAPINFOHEADER* header, const void* bits) = 0;
  virtual void Save2(IMem* mem, const char* name, const TYR::tagTYR_IMAGE* image) = 0;
  // Draws rows top to bottom - 1, columns left to right - 1, of a 1-bit
  // image (top row first, most significant bit first) as "X" and spaces,
  // eight characters a byte, then an empty line.
  virtual void DispPattern(const char* path, const unsigned char* bits, int bytesPerRow, int height, int left,
                           int top, int right, int bottom) = 0;
  virtual void DispPattern(const char* path, const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* rect) = 0;
};

// The calling thread's logger when its level is above `level`, else null.
DLL_EXPORT ITYRDebug* TYRLoggerAbove(int level);
