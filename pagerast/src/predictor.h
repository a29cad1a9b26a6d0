// Undoing the PNG and TIFF predictors of Flate data (/Predictor with its
// /Colors, /BitsPerComponent and /Columns) as the inflated bytes come out:
// whole rows are handed on, a row cut short at the end is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CPDFDictionary;

class CPDFPredictor {
 public:
  // Reads the parameters; false when they name a predictor this decoder
  // cannot undo (or sizes beyond any image). No parameters: no predictor.
  bool Setup(const CPDFDictionary* parms);
  bool Active() const { return m_predictor >= 2; }
  // Bytes of one undone row.
  size_t RowBytes() const { return m_rowBytes; }
  // Undoes the rows completed by the bytes; each is passed to `out`
  // (false from `out` stops). False on a PNG row tag other than 0 to 4 or
  // when `out` fails.
  bool Feed(const unsigned char* data, size_t size, const std::function<bool(const unsigned char*, size_t)>& out);

 private:
  bool FinishRow();
  int m_predictor = 1;
  int m_colors = 1, m_bits = 8;
  size_t m_rowBytes = 0;      // bytes of a row without its PNG tag byte
  size_t m_pixelBytes = 1;    // bytes of one pixel, at least 1 (PNG's bpp)
  std::vector<unsigned char> m_row, m_previous;
  size_t m_filled = 0;        // bytes of the current row received (tag included)
};
