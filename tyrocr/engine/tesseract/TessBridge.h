// TessBridge: one Tesseract object behind a plain interface. The Tesseract
// library and the libraries it brings (Leptonica, OpenMP, the network and
// compression libraries) take longer to load than a page takes to read, so
// the engine library does not link them: the bridge lives in libtyrtess.so,
// loaded beside the engine library when an engine first needs Tesseract
// (once a process; TessBridge::Create is safe from any thread). The bridge
// links nothing of the engine and takes and gives plain data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tess {

// A 1-bit image: rows of bytesPerRow bytes, 1 = black, the first pixel in
// the high bit.
struct BitImage {
  const unsigned char* bits = nullptr;
  int width = 0, height = 0, bytesPerRow = 0;
};

// One symbol of a result as the result iterator gives it: its box, its
// text, its confidence and every choice with its confidence.
struct RawChoice {
  std::string text;
  float confidence = 0;
};
struct RawSymbol {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string text;  // never empty
  float confidence = 0;
  std::vector<RawChoice> choices;
};
// One word with a symbol: where it ends and its font attributes (bit 0
// bold, 1 italic, 2 underlined, 6 small caps).
struct Word {
  bool endsLine = false, endsBlock = false;
  int32_t attributes = 0;
  std::vector<RawSymbol> symbols;
};

// Tesseract's page segmentation modes that the engine uses.
constexpr int kPsmAutoOnly = 2, kPsmSingleBlock = 6, kPsmSingleLine = 7, kPsmSingleChar = 10;

// Called during recognition with the progress in percent; true cancels.
using CancelFn = bool (*)(void* context, int progress);

class TessBridge {
 public:
  virtual ~TessBridge() = default;

  // A Tesseract object for a language code read from the data folder, with
  // the black list (UTF-8) set. Null when the library cannot be loaded or
  // the language's data cannot be read.
  static TessBridge* Create(const char* dataPath, const char* language, const char* blackList);

  virtual void SetVariable(const char* name, const char* value) = 0;
  // The page image (copied); kept until the next SetPage or DropPage.
  virtual bool SetPage(const BitImage& image) = 0;
  virtual void DropPage() = 0;
  virtual bool HasPage() const = 0;
  // The kept page (or, when `other` is given, that image, copied for this
  // call) handed to Tesseract with the resolution and the page
  // segmentation mode.
  virtual bool UsePage(int dpi, int pageSegMode, const BitImage* other = nullptr) = 0;
  virtual void SetRectangle(int left, int top, int width, int height) = 0;
  // Tesseract's recognition (on the calling thread alone when oneThread);
  // 0, or -1 when it failed (*alive: Tesseract's own status then).
  virtual int Recognize(bool oneThread, CancelFn cancel, void* context, int* alive) = 0;
  // The words of the last recognition; false when it has none.
  virtual bool Words(std::vector<Word>* words) = 0;
  // The mean slope (rise over run) of the baselines of the first block's
  // lines, weighted by their length; 0 when there are none.
  virtual double Gradient() = 0;
  // The deskew angle of the layout of the page in automatic layout mode;
  // false when there is no layout.
  virtual bool Deskew(float* angle) = 0;
  // The orientation of the page (0 upright, 1 turned 90, 2 turned 180, 3
  // turned 270 degrees counter-clockwise) read with the orientation data
  // (loaded on first use from dataPath); -1 when it is not found, -2 when
  // the data cannot be read.
  virtual int Orientation(const char* dataPath, int dpi) = 0;
  virtual int PageSegMode() const = 0;
  // The library's own object (tesseract::TessBaseAPI), for tests.
  virtual void* Native() = 0;
};

}  // namespace tess
