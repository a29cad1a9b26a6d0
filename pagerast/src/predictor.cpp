/*
 * Restores rows of samples that were stored as differences from their neighbours. Setup must
 * succeed first: it checks the parameters and sizes the row buffers, except for predictor 1, where
 * it returns before that and Feed must not be called. Feed gathers bytes in m_row across calls, so
 * input may be split anywhere, and FinishRow undoes each full row in place before it is handed
 * out. PNG rows also need m_previous, the restored row above.
 */
#include "predictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf_objects.h"

namespace {
// An optional whole-number parameter; false when it is there but not a
// number.
bool Parameter(const CPDFDictionary* parms, const char* key, int64_t& value) {
  std::string text;
  // Missing parameters or a missing key leave the caller's default in value.
  if (!parms || !parms->GetValue(key, text)) return true;
  CPDFNumeric n;
  if (!n.Parse(text)) return false;
  value = TruncToInt64(n.Value());
  return true;
}

// Picks whichever of a, b and c is nearest to a + b - c, ties going to a, then b. With 10, 20 and
// 15 the estimate is 15, so c wins.
unsigned char Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}
}  // namespace

bool CPDFPredictor::Setup(const CPDFDictionary* parms) {
  int64_t predictor = 1, colors = 1, bits = 8, columns = 1;
  if (!Parameter(parms, "Predictor", predictor) || !Parameter(parms, "Colors", colors) ||
      !Parameter(parms, "BitsPerComponent", bits) || !Parameter(parms, "Columns", columns))
    return false;
  m_predictor = static_cast<int>(predictor);
  m_filled = 0;
  if (predictor == 1) return true;
  if (predictor != 2 && (predictor < 10 || predictor > 15)) return false;
  if (colors < 1 || colors > 32 || columns < 1 || columns > 65535) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
  m_colors = static_cast<int>(colors);
  m_bits = static_cast<int>(bits);
  // Rows round up to whole bytes: 10 columns of one 1-bit color take 10 bits, so 2 bytes. The
  // range checks above cap a row at 4,194,240 bytes.
  const uint64_t rowBits = static_cast<uint64_t>(colors) * static_cast<uint64_t>(bits) * static_cast<uint64_t>(columns);
  m_rowBytes = static_cast<size_t>((rowBits + 7) / 8);
  m_pixelBytes = static_cast<size_t>((colors * bits + 7) / 8);
  const size_t tag = m_predictor >= 10 ? 1 : 0;
  m_row.assign(m_rowBytes + tag, 0);
  // Zeros stand in for the row above the first one.
  m_previous.assign(m_rowBytes, 0);
  return true;
}

bool CPDFPredictor::Feed(const unsigned char* data, size_t size,
                         const std::function<bool(const unsigned char*, size_t)>& out) {
  const size_t tag = m_predictor >= 10 ? 1 : 0;
  while (size > 0) {
    const size_t take = std::min(size, m_row.size() - m_filled);
    std::memcpy(m_row.data() + m_filled, data, take);
    m_filled += take;
    data += take;
    size -= take;
    if (m_filled < m_row.size()) break;
    m_filled = 0;
    if (!FinishRow() || !out(m_row.data() + tag, m_rowBytes)) return false;
  }
  return true;
}

// Undoes the predictor of the full row in m_row (into its own bytes).
bool CPDFPredictor::FinishRow() {
  if (m_predictor == 2) {
    unsigned char* r = m_row.data();
    if (m_bits == 8) {
      // Going left to right matters: r[i - m_colors] must already be restored when it is added.
      for (size_t i = m_colors; i < m_rowBytes; ++i) r[i] = static_cast<unsigned char>(r[i] + r[i - m_colors]);
    } else if (m_bits == 16) {
      const size_t step = 2 * static_cast<size_t>(m_colors);
      for (size_t i = step; i + 1 < m_rowBytes; i += 2) {
        const unsigned v = ((r[i] << 8 | r[i + 1]) + (r[i - step] << 8 | r[i - step + 1])) & 0xFFFF;
        r[i] = static_cast<unsigned char>(v >> 8);
        r[i + 1] = static_cast<unsigned char>(v);
      }
    } else {
      // Samples of 1, 2 or 4 bits, most significant first; each is the
      // sum of its difference and the same component of the pixel before.
      const size_t samples = m_rowBytes * 8 / m_bits;
      const unsigned mask = (1u << m_bits) - 1;
      auto get = [&](size_t k) {
        const size_t bit = k * m_bits;
        return (r[bit / 8] >> (8 - m_bits - bit % 8)) & mask;
      };
      // With 4 bits and one color, 0x35 holds 3 and 5; the second becomes 3 + 5 = 8, giving 0x38.
      for (size_t k = m_colors; k < samples; ++k) {
        const size_t bit = k * m_bits;
        const unsigned v = (get(k) + get(k - m_colors)) & mask;
        const int shift = static_cast<int>(8 - m_bits - bit % 8);
        r[bit / 8] = static_cast<unsigned char>((r[bit / 8] & ~(mask << shift)) | v << shift);
      }
    }
    return true;
  }
  // PNG: the first byte of each row names its filter.
  const int type = m_row[0];
  unsigned char* r = m_row.data() + 1;
  const unsigned char* up = m_previous.data();
  const size_t bpp = m_pixelBytes;
  // Predictors 10 to 15 are treated alike, as the row's own tag decides.
  switch (type) {
    case 0:
      break;
    case 1:
      for (size_t i = bpp; i < m_rowBytes; ++i) r[i] = static_cast<unsigned char>(r[i] + r[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < m_rowBytes; ++i) r[i] = static_cast<unsigned char>(r[i] + up[i]);
      break;
    case 3:
      // The sum is taken as int, so it cannot wrap before halving: 200 and 101 give 150.
      for (size_t i = 0; i < m_rowBytes; ++i)
        r[i] = static_cast<unsigned char>(r[i] + ((i >= bpp ? r[i - bpp] : 0) + up[i]) / 2);
      break;
    case 4:
      for (size_t i = 0; i < m_rowBytes; ++i)
        r[i] = static_cast<unsigned char>(r[i] + Paeth(i >= bpp ? r[i - bpp] : 0, up[i], i >= bpp ? up[i - bpp] : 0));
      break;
    default:
      return false;
  }
  // Must follow the undoing, because filters 2 to 4 of the next row refer to restored bytes.
  std::memcpy(m_previous.data(), r, m_rowBytes);
  return true;
}
