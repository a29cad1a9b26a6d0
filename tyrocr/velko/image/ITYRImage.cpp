// The image object's fields, plain members and resolution arithmetic.
#include "velko/image/ITYRImage.h"

#include "velko/core/IMem.h"

const _TYR_DROPCOLOR ITYRImage::DEFAULT_DROPCOLOR{};

ITYRImage::ITYRImage() = default;
ITYRImage::ITYRImage(const ITYRImage& other) = default;
ITYRImage& ITYRImage::operator=(const ITYRImage& other) = default;
ITYRImage::~ITYRImage() = default;
ITYRImage10::~ITYRImage10() = default;

__ITYRImageType ITYRImage::GetType() { return TYR_IMAGE_TYPE_DEFAULT; }
void* ITYRImage::GetBinTop() { return nullptr; }
int32_t ITYRImage::Resolution() const { return m_nResolution; }

int32_t ITYRImage::DPI(int dpi) {
  // Adding 127, half the divisor, rounds to the nearest pixel per metre: 300 dpi gives 11811,
  // which DPI() turns back into 300.
  m_nResolution = static_cast<int32_t>((static_cast<int64_t>(dpi) * 10000 + 127) / 254);
  return m_nResolution;
}

int32_t ITYRImage::DPI() const { return static_cast<int32_t>((static_cast<int64_t>(m_nResolution) * 254 + 5000) / 10000); }

// A metre holds about 2835 points and 1417 is half of that, for rounding. At 11811 pixels per
// metre 12 points give 50 dots.
int32_t ITYRImage::PointToDot(int points) const {
  return static_cast<int32_t>((static_cast<int64_t>(points) * m_nResolution + 1417) / 2835);
}

int32_t ITYRImage::DotToPoint(int dots) const {
  // An unset resolution would otherwise divide by zero.
  if (m_nResolution == 0) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(dots) * 2835 + m_nResolution / 2) / m_nResolution);
}

tagTYR_IMAGE* ITYRImage::GetResizedCopy() { return CloneImage(GetMemory(), GetResizedImage()); }

// Drops the palette and bit pointers without freeing them, so the DIB's owner must do that. The
// resized resolution, revision and low-resolution flag stay.
void ITYRImage::ClearFields() {
  m_nBitCount = 0;
  m_nResolution = 0;
  m_nWidth = 0;
  m_nHeight = 0;
  m_nByteBoundary = 0;
  m_bTopDown = false;
  m_pPalette = nullptr;
  m_pBits = nullptr;
}
