// The Latin engine object (the engine the controller was handed for its
// English runs) as the reader of the English and vertical Latin
// re-readings: the page goes to it as a 1-bit top-down bitmap at the page's
// resolution, and each line is read as one horizontal line. A line is read
// from a copy of its rectangle set in a white margin: the Latin engine cuts
// words from their surroundings and reads ink that touches the edge of its
// picture badly, and the ink of neighbours just outside the rectangle is
// not part of the line.
#pragma once
#include <vector>

#include "jchar/revise/ReReadServices.h"
#include "velko/image/TYRImageDesc.h"

namespace TYR {
class TYREngine;
}

class DLL_EXPORT LatinEngineReader : public ILatinReader {
 public:
  // engine may be null (the reader is then not enabled); page and engine
  // stay the caller's and outlive the reader.
  LatinEngineReader(TYR::TYREngine* engine, const TYR::tagTYR_IMAGE* page, int dpi) : engine_(engine), page_(page), dpi_(dpi) {}
  ~LatinEngineReader() override;
  LatinEngineReader(const LatinEngineReader&) = delete;
  LatinEngineReader& operator=(const LatinEngineReader&) = delete;

  bool IsEnable() override;
  void BeginPage() override;
  void EndPage() override;
  int PageWidth() override { return page_ != nullptr ? page_->width : 0; }
  int PageHeight() override { return page_ != nullptr ? page_->height : 0; }
  _TYRCandInf* RecogLine(const TYR::ITYRRect& rect) override;
  int WhiteColumns(const TYR::ITYRRect& band, int from, int to) override;
  // False while the engine is the Tesseract engine and has not loaded
  // Tesseract yet.
  bool Loaded() override;
  int Dpi() override { return dpi_; }

 private:
  TYR::TYREngine* engine_;
  const TYR::tagTYR_IMAGE* page_;
  int dpi_;
  void* header_ = nullptr;
  // The line in its margin while the engine holds it.
  std::vector<unsigned char> lineBits_;
  void* lineHeader_ = nullptr;
  void FreeLine();
};
