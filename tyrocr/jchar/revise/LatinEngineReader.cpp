#include "jchar/revise/LatinEngineReader.h"

#include "engine/TYREngine.h"
#include "velko/core/IMem.h"
#include "velko/image/ITYRImage.h"

LatinEngineReader::~LatinEngineReader() { EndPage(); }

bool LatinEngineReader::IsEnable() { return engine_ != nullptr && engine_->IsEnable(); }

void LatinEngineReader::BeginPage() {
  if (engine_ == nullptr || page_ == nullptr || header_ != nullptr) return;
  const int ppm = (dpi_ * 10000 + 127) / 254;
  auto* dib = ITYRImage::ToDIB2(nullptr, page_, ppm, ppm, 1);
  if (dib == nullptr) return;
  header_ = dib;
  engine_->SetBmp(dib, page_->bits);
}

void LatinEngineReader::EndPage() {
  if (header_ == nullptr) return;
  try {
    engine_->SetBmp(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr);
  } catch (...) {
  }
  TYR2MemFree(header_);
  header_ = nullptr;
}

_TYRCandInf* LatinEngineReader::RecogLine(const TYR::ITYRRect& rect) {
  if (engine_ == nullptr) return nullptr;
  return static_cast<_TYRCandInf*>(engine_->RecogLine(&rect, false));
}
