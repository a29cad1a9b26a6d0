// TYRDebug: the logger. Writes to a stream it opened itself (own-file flag)
// or was given; the output is opened when a level above 0 meets a file name
// and closed when the name changes, a null stream is set, or the logger is
// destroyed. Text is scrambled with a one-byte exclusive-or unless the level
// word has bit 0x40 (a file form only: nothing treats it as protection).
// Log files are created in a private folder with mode 0600 and are never
// opened through a symbolic link.
#pragma once
#include "velko/debug/ITYRDebug.h"

class DLL_EXPORT TYRDebug : public ITYRDebugEx {
 public:
  TYRDebug();
  TYRDebug(const TYRDebug& other);
  TYRDebug& operator=(const TYRDebug& other);
  ~TYRDebug() override;

  bool Test(void* arg, int n) override;
  void DecodeFile(FILE* out, FILE* in) override;
  void InitInstance(int level, const char* fileName) override;
  int GetLevel() override;
  void SetLevel(int levelWord) override;
  void SetTrailer(const char* text) override;
  void SetOutput(const char* fileName) override;
  void SetOutput(FILE* stream) override;
  void NL00() override;
  void NL() override;
  void Log0(const char16_t* text) override;
  void Log0(const char* text) override;
  void Log0(char ch) override;
  void FLog(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void FLog1(const char* file, int line, const char* format, ...) override __attribute__((format(printf, 4, 5)));
  void VFLog1(const char* file, int line, const char* format, va_list args) override;
  void DumpImage(const char*, void*) override {}
  void Dump(const char* title, const void* data, unsigned length) override;
  void Save(IMem* mem, const char* path, const BITMAPINFOHEADER* header, const void* bits) const override;
  void Save(IMem* mem, const char* path, const TYR::tagTYR_IMAGE* image) const override;
  void Save2(IMem* mem, const char* name, const BITMAPINFOHEADER* header, const void* bits) override;
  void Save2(IMem* mem, const char* name, const TYR::tagTYR_IMAGE* image) override;
  void DispPattern(const char* path, const unsigned char* bits, int bytesPerRow, int height, int left, int top,
                   int right, int bottom) override;
  void DispPattern(const char* path, const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* rect) override;
  // Writes an 8-bit gray image (0 black, 255 white) as a 200 dpi BMP file.
  virtual void SaveGray(IMem* mem, const char* path, const TYR::tagTYR_IMAGE* image) const;

  // Exclusive-or with the key into out (at most size bytes); returns the
  // bytes written. Its own inverse.
  virtual unsigned Decode(char* out, unsigned size, const char16_t* text);
  virtual unsigned Decode(char* out, unsigned size, const char* text);
  virtual void SetDecode(bool scramble);

  // The level from the level sources: c_strLogLevel, TYR_LOG_LEVEL, the
  // first line of ".TYRLog" in the dictionary folder; else 0.
  static int LogLevel();
  // Opens a log or debug file for appending: created with mode 0600, never
  // through a link, only a regular file; its folder is made private (0700)
  // when missing. Null on failure.
  static FILE* OpenPrivate(const char* path, bool append);

  static constexpr unsigned char kScrambleKey = 0x5A;
  static constexpr int kLineSize = 1024;

 protected:
  void LogFlush() override;
  // Writes bytes to the output (scrambled when the flag is set).
  virtual void Write(const char* bytes, size_t length);
  void WriteHeader();
  // Builds a bottom-up packed DIB of a descriptor (1 or 8 bits, with a
  // black-to-white or gray palette) and saves it.
  void SaveDescriptor(IMem* mem, const char* path, const TYR::tagTYR_IMAGE* image, int bitCount) const;
  // The file name of the next numbered debug image.
  void NextImagePath(char* path, const char* name);
  bool IsOpen() const { return m_pOutput != nullptr; }

  int m_nPathSkip = 0;
  char m_szLine[kLineSize] = {};
  char m_szScramble[kLineSize] = {};
  char m_szTrailer[128] = ".bmp";
  bool m_bOwnFile = false;
  FILE* m_pOutput = nullptr;
  char m_szFileName[260] = {};
  bool m_bScramble = true;
  int m_nImageCount = 0;
};
