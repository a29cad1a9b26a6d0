// VelkoCs: buffers, whole-area thresholds, block thresholds and the
// bilinear binarisation.
#include "preproc/velkocs/VelkoCs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRDib.h"

// Turns a grey area into a 1-bit image by testing each pixel against a threshold interpolated
// between the thresholds of the surrounding blocks. SetRect readies the grey channel and three
// per-block arrays; ProcessText then converts the page unless the channel is a view of it, has
// GetThreshHold fill m_pFinal, and lets Binarize write the bits. In partial mode SetImage
// announces each band before ProcessText, and ProcessBand carries the last block row over to the
// next call. m_nStage ties the steps together: at 3 the buffers exist, at 4 the channel also holds
// valid grey levels.
VelkoCs::VelkoCs() { m_nBlockSize = 16; }

VelkoCs::~VelkoCs() { FreeBuffers(); }

// When the channel is a view, its bits belong to the page and must not be freed here; m_bOwnBuffer
// tells the two cases apart. The pointers are nulled because SetRect tests them to decide what can
// be reused.
void VelkoCs::FreeBuffers() {
  if (m_bOwnBuffer) TYR2MemFree(m_channel.bits);
  m_channel = tagTYR_IMAGE();
  m_bOwnBuffer = true;
  TYR2MemFree(m_pRaw);
  TYR2MemFree(m_pFinal);
  TYR2MemFree(m_pDistance);
  m_pRaw = m_pFinal = m_pDistance = nullptr;
}

// With all false the buffers and the stage survive, so a following SetRect of the same size can
// reuse them.
void VelkoCs::Terminate(bool all) {
  if (!all) return;
  FreeBuffers();
  m_nStage = 0;
}

// The value is an offset rather than the final threshold: GetThreshHold adds it to the level
// measured over the whole area and caps the sum at 255. A setting of 255 also switches that
// measurement off.
void VelkoCs::SetWholeThreshold(unsigned v) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("VelkoCs::SetWholeThreshold(%d)", static_cast<int>(v));
  Change(m_nWholeSetting, v);
}

void VelkoCs::SetRect(const TYR::ITYRRect* area) {
  // The previous area and stage are kept because the reuse test below compares them with the new
  // ones.
  const TYR::ITYRRect old = m_work;
  const int oldStage = m_nStage;
  IVelkoCsImp::SetRect(area);
  const int bs = static_cast<int>(m_nBlockSize);
  const bool direct = !m_bPartial && CanViewInPlace();
  // FreeBuffers drops the three block arrays as well, so a caller that wants to keep them has to
  // detach them first. The view steps by the page's stride, not by the width of the area.
  auto takeView = [&] {
    FreeBuffers();
    m_bOwnBuffer = false;
    m_channel.bits = const_cast<unsigned char*>(m_pBits) + static_cast<size_t>(m_work.Top()) * m_nStride + m_work.Left();
    m_channel.width = m_work.Width();
    m_channel.height = m_work.Height();
    m_channel.bytesPerRow = m_nStride;
  };
  const bool sameSize = old.Width() == m_work.Width() && old.Height() == m_work.Height();
  // An area of unchanged size needs the same number of blocks, so the arrays can stay. Only what
  // the channel points to, or whether it must be converted again, has to be settled.
  if (oldStage >= 3 && sameSize && (m_channel.bits != nullptr || direct)) {
    if (direct) {
      const int blocks = m_nBlocksX * m_nBlocksY;
      unsigned char* raw = m_pRaw;
      unsigned char* fin = m_pFinal;
      unsigned char* dist = m_pDistance;
      m_pRaw = m_pFinal = m_pDistance = nullptr;
      takeView();
      m_pRaw = raw, m_pFinal = fin, m_pDistance = dist;
      if (m_pRaw == nullptr) {
        IMem* mem = GetMemory();
        m_pRaw = static_cast<unsigned char*>(mem->MemAlloc(blocks));
        m_pFinal = static_cast<unsigned char*>(mem->MemAlloc(blocks));
        m_pDistance = static_cast<unsigned char*>(mem->MemAlloc(blocks));
      }
      m_nStage = 4;
    } else if (old.Left() != m_work.Left() || old.Top() != m_work.Top()) {
      // The buffer still fits, but its grey levels come from the old position; stage 3 makes
      // ProcessText convert again.
      m_nStage = 3;
    } else {
      LowerStage(4);
    }
  } else {
    FreeBuffers();
    m_channel.width = m_work.Width();
    m_channel.height = m_work.Height();
    // Banded mode needs two more threshold rows: one for the block row held back from the previous
    // band and one for the row above that.
    const int arrayRows = m_bPartial ? m_nBlocksY + 2 : m_nBlocksY;
    IMem* mem = GetMemory();
    try {
      if (m_bPartial) {
        m_channel.bytesPerRow = m_work.Width();
        // One extra block row makes room for the held-back rows in front of the band: a work
        // height of 64 with blocks of 16 gives 80 rows.
        m_channel.bits = static_cast<unsigned char*>(
            mem->MemAlloc(TYRDibBlockSize(static_cast<uint64_t>(m_work.Width()) * (m_work.Height() + bs))));
        m_nStage = 3;
      } else if (direct) {
        takeView();
        m_nStage = 4;
      } else {
        m_channel.bytesPerRow = m_work.Width();
        m_channel.bits = static_cast<unsigned char*>(
            mem->MemAlloc(TYRDibBlockSize(static_cast<uint64_t>(m_work.Width()) * m_work.Height())));
        m_nStage = 3;
      }
      // A new buffer starts a new series of bands (an unchanged one keeps
      // the rows held back from the previous band).
      m_bFirstBand = true;
      m_nReserved3 = 0;
      m_nLastRows = 0;
      m_nArrayRows = arrayRows;
      const unsigned blocks = TYRDibBlockSize(static_cast<uint64_t>(m_nBlocksX) * arrayRows);
      m_pRaw = static_cast<unsigned char*>(mem->MemAlloc(blocks));
      m_pFinal = static_cast<unsigned char*>(mem->MemAlloc(blocks));
      m_pDistance = static_cast<unsigned char*>(mem->MemAlloc(blocks));
    } catch (...) {
      // A failed allocation may leave some arrays set and others not. All are released, and stage
      // 2 keeps the next SetRect off the reuse path, which asks for at least 3.
      FreeBuffers();
      m_nStage = 2;
      throw;
    }
  }
}

// Replaces the page pointer and, unless rows is negative, the height too. The height may not
// exceed the current work area, for which the buffers were sized. It is rounded up to whole
// blocks: 50 rows with blocks of 16 give a work height of 64 and 4 block rows. In banded mode 0
// rows gives no blocks, which ProcessBand takes as the end of the series.
void VelkoCs::SetImage(const unsigned char* bits, int rows) {
  m_pBits = bits;
  if (rows < 0) return;
  if (rows > m_work.Height()) TYR_THROW(2, u"CVELKO_CS::SetImage");
  const int bs = static_cast<int>(m_nBlockSize);
  m_nImageHeight = rows;
  m_clip = TYR::ITYRRect(0, 0, m_nImageWidth, rows);
  m_work = TYR::ITYRRect(0, 0, m_work.Width(), (rows + bs - 1) / bs * bs);
  m_nStage = 3;
  m_nBlocksY = m_work.Height() / bs;
  // In banded mode nothing is cleared, since the channel and m_pFinal still hold the rows and
  // thresholds carried over from the previous band.
  if (!m_bPartial) {
    if (m_bOwnBuffer && m_channel.bits != nullptr)
      std::memset(m_channel.bits, 0, static_cast<size_t>(m_channel.bytesPerRow) * m_channel.height);
    const size_t blocks = static_cast<size_t>(m_nBlocksX) * m_nBlocksY;
    if (m_pRaw != nullptr) std::memset(m_pRaw, 0, blocks);
    if (m_pFinal != nullptr) std::memset(m_pFinal, 0, blocks);
    if (m_pDistance != nullptr) std::memset(m_pDistance, 0, blocks);
  }
}

void VelkoCs::ProcessText(unsigned char* bits, unsigned stride) {
  if (bits == nullptr) return;
  if (m_bPartial) return ProcessBand(bits, stride);
  if (m_bOwnBuffer && m_nStage < 4) {
    Conv2SingleCh(&m_channel, 0);
    m_nStage = 4;
  }
  GetThreshHold(m_pFinal, 0);
  Binarize(bits, stride, 0, m_pFinal, m_clip);
  if (ITYRDebugEx* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(3))) {
    if (log->GetLevel() & 0x20) {
      tagTYR_IMAGE out;
      out.bits = bits;
      out.width = m_clip.Width();
      out.height = m_clip.Height();
      out.bytesPerRow = static_cast<int32_t>(stride);
      log->Save2(GetMemory(), "BinImg", &out);
    }
  }
}

// Picks the level that best splits the area into a dark and a light group, by the largest
// between-class variance (Otsu's method), and returns that variance as a measure of contrast. The
// offset counts bytes from the start of the channel. An area of one single level returns that
// level with variance 0.
void VelkoCs::HanbetsuBlockThreshold(int x, int y, int width, int height, unsigned char* threshold, double* variance,
                                     const tagTYR_IMAGE* channel, int offset) {
  // Two histograms, even and odd columns, so that runs of one level do not
  // wait on their own counts; the smallest and largest level on the way.
  uint32_t ha[256], hb[256];
  std::memset(ha, 0, sizeof ha);
  std::memset(hb, 0, sizeof hb);
  unsigned mn = 255, mx = 0;
  for (int r = 0; r < height; ++r) {
    const unsigned char* p = channel->bits + offset + static_cast<size_t>(y + r) * channel->bytesPerRow + x;
    int c = 0;
    for (; c + 1 < width; c += 2) {
      const unsigned a = p[c], b = p[c + 1];
      ++ha[a];
      ++hb[b];
      mn = std::min(mn, std::min(a, b));
      mx = std::max(mx, std::max(a, b));
    }
    if (c < width) {
      ++ha[p[c]];
      mn = std::min<unsigned>(mn, p[c]);
      mx = std::max<unsigned>(mx, p[c]);
    }
  }
  // lo .. hi: the levels that occur; the sums below are worked out over them
  // only (below lo the cumulative counts are 0, from hi on they are n).
  int64_t h[256];
  int lo = static_cast<int>(mn), hi = static_cast<int>(mx);
  if (width <= 0 || height <= 0) lo = 256, hi = -1;
  // Pure white is taken out of the count, then hi moves down to the next level that occurs. If
  // nothing else is there, n becomes 0 and the block reports no contrast.
  if (m_bIgnoreGround && hi == 255) {
    ha[255] = hb[255] = 0;
    while (hi >= lo && ha[hi] + hb[hi] == 0) --hi;
  }
  int64_t n = 0;
  for (int k = lo; k <= hi; ++k) n += h[k] = static_cast<int64_t>(ha[k]) + hb[k];
  if (n == 0) {
    *threshold = 0;
    *variance = 0;
    return;
  }
  const int filledLo = lo, filledHi = hi;  // h holds these levels only
  // Logarithms keep a huge background peak from drowning a small text peak: with a scale of 10,
  // counts of 1000 and 10 become 69 and 23. A count of 1 becomes 0, so lo and hi may have to move
  // inwards.
  if (m_nLogScale > 0) {
    n = 0;
    for (int k = lo; k <= hi; ++k) {
      if (h[k] != 0) h[k] = static_cast<int64_t>(std::floor(std::log(static_cast<double>(h[k])) * m_nLogScale + 0.5));
      n += h[k];
    }
    while (lo <= hi && h[lo] == 0) ++lo;
    while (hi >= lo && h[hi] == 0) --hi;
    if (lo > hi) {  // every count became 0: no level occurs
      *threshold = 255;
      *variance = 0;
      return;
    }
  }
  int64_t cum[256], sum[256];
  int64_t c = 0, s = 0;
  for (int k = lo; k <= hi; ++k) {
    c += h[k];
    // Weighting by k + 1 instead of k does no harm, as the shift cancels out in d below.
    s += (k + 1) * h[k];
    cum[k] = c;
    sum[k] = s;
  }
  sum[255] = s;
  int kmin = lo;
  int kmax = std::min(hi, 255), median = lo;
  while (median < hi && cum[median] * 2 < n) ++median;
  const int64_t bs = m_nBlockSize;
  // Without log scaling a single block counts at most bs x bs pixels and skips this step, so it
  // serves larger areas. The side holding the median has the dominant peak: from that end an
  // 8-level window slides inwards and the search is cut where its sum drops below 90% of the
  // largest so far. With a largest sum of 1000, 900 goes on and 899 stops.
  if (n > bs * bs) {
    // The windows below reach levels that do not occur.
    for (int k = 0; k < filledLo; ++k) h[k] = 0;
    for (int k = filledHi + 1; k < 256; ++k) h[k] = 0;
    // Cut the search range at the dominant peak with a sliding window of 8.
    int64_t largest = 0;
    if (median >= 128) {
      for (int w = std::min(kmax, 248) - 1; w > kmin; --w) {
        int64_t win = 0;
        for (int k = w; k <= w + 7 && k < 256; ++k) win += h[k];
        largest = std::max(largest, win);
        if (100 * win < 90 * largest) {
          kmax = w;
          break;
        }
      }
    } else {
      for (int w = std::max(kmin, 7); w < kmax; ++w) {
        int64_t win = 0;
        for (int k = w - 7; k <= w; ++k) win += h[k];
        largest = std::max(largest, win);
        if (100 * win < 90 * largest) {
          kmin = w;
          break;
        }
      }
    }
  }
  double best = -1;
  int bestT = kmin;
  for (int t = kmin; t < kmax; ++t) {
    const double c1 = static_cast<double>(cum[t]), c2 = static_cast<double>(n) - c1;
    if (c1 <= 0 || c2 <= 0) continue;
    const double d = static_cast<double>(sum[t]) * static_cast<double>(n) - static_cast<double>(sum[255]) * c1;
    const double v = d * d / (c1 * c2);
    // On equal values the higher level wins. Two pixels at 10 and two at 30 score the same for
    // every t from 10 to 29, so the threshold becomes 29 and the variance 100.
    if (v >= best) {
      best = v;
      bestT = t;
    }
  }
  *threshold = static_cast<unsigned char>(bestT);
  *variance = best < 0 ? 0 : best / (static_cast<double>(n) * static_cast<double>(n));
}

// Works in three steps: a threshold for the whole area, one for each block with its distance to
// the nearest block of enough contrast, and then the result, in which blocks of low contrast
// borrow from those nearest ones.
void VelkoCs::GetThreshHold(unsigned char* thresholds, int offset) {
  int t = 0;
  if (m_nVarThresh != 0 && m_nWholeSetting != 255) {
    unsigned char whole = 0;
    double var = 0;
    HanbetsuBlockThreshold(0, 0, m_clip.Width(), m_clip.Height(), &whole, &var, &m_channel, offset);
    t = whole;
    // The shift goes towards the opposite end of the scale: 150 becomes 100, and 90 becomes 145.
    if (static_cast<int64_t>(var) <= static_cast<int64_t>(m_nVarThresh))  // flat: move a third away
      t = t >= 128 ? (2 * t) / 3 : 255 - (2 * (255 - t)) / 3;
  }
  const int previous = m_nWholeInUse;
  m_nWholeInUse = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(t) + m_nWholeSetting, 255));
  if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog("%d:%d\n", m_nBlocksY, m_nBlocksX);
  if (ITYRDebug* log = TYRLoggerAbove(2))
    log->FLog("VelkoCs::GetThreshHold(%d, %d)\n", static_cast<int>(m_nWholeSetting), previous);
  const int bx = m_nBlocksX, by = m_nBlocksY, bs = static_cast<int>(m_nBlockSize);
  unsigned char* raw = m_pRaw;
  unsigned char* dist = m_pDistance;
  // Without a block variance limit no block is measured: all get the whole-area threshold at
  // distance 0, so m_nInflate still applies to them below.
  if (m_nBlockVarThresh == 0) {
    std::memset(raw, m_nWholeInUse, static_cast<size_t>(bx) * by);
    std::memset(dist, 0, static_cast<size_t>(bx) * by);
  } else {
    // Two passes give the distance in blocks, diagonals counting as one, to the nearest block of
    // enough contrast; 255 means none was found. The first pass looks left and up, the second
    // right and down. For one row with contrast in its fourth block, the first leaves 255, 255,
    // 255, 0, 1 and the second makes it 3, 2, 1, 0, 1.
    auto at = [&](int r, int c) -> unsigned char& { return dist[static_cast<size_t>(r) * bx + c]; };
    for (int r = 0; r < by; ++r)
      for (int c = 0; c < bx; ++c) {
        double var = 0;
        HanbetsuBlockThreshold(c * bs, r * bs, bs, bs, &raw[static_cast<size_t>(r) * bx + c], &var, &m_channel, offset);
        if (static_cast<int64_t>(var) > static_cast<int64_t>(m_nBlockVarThresh)) {
          at(r, c) = 0;
          continue;
        }
        int m = c > 0 ? at(r, c - 1) : 255;
        if (r > 0) {
          if (c > 0) m = std::min<int>(m, at(r - 1, c - 1));
          m = std::min<int>(m, at(r - 1, c));
          if (c + 1 < bx) m = std::min<int>(m, at(r - 1, c + 1));
        }
        at(r, c) = static_cast<unsigned char>(std::min(m + 1, 255));
      }
    for (int r = by - 1; r >= 0; --r)
      for (int c = bx - 1; c >= 0; --c) {
        if (at(r, c) <= 1) continue;
        int m = c + 1 < bx ? at(r, c + 1) : 255;
        if (r + 1 < by) {
          if (c + 1 < bx) m = std::min<int>(m, at(r + 1, c + 1));
          m = std::min<int>(m, at(r + 1, c));
          if (c > 0) m = std::min<int>(m, at(r + 1, c - 1));
        }
        at(r, c) = static_cast<unsigned char>(std::min<int>(at(r, c), std::min(m + 1, 255)));
      }
  }
  for (int r = 0; r < by; ++r)
    for (int c = 0; c < bx; ++c) {
      const size_t i = static_cast<size_t>(r) * bx + c;
      const int d = dist[i];
      if (d == 0) {
        thresholds[i] = static_cast<unsigned char>(std::clamp(raw[i] + m_nInflate, 0, 255));
      } else if (d == 255) {
        thresholds[i] = static_cast<unsigned char>(m_nWholeInUse);
      } else {
        // Averages the contrasting blocks on the square ring at distance d, the nearest ones there
        // are. The second loop leaves out the corners so that they are not counted twice: d = 1
        // visits 8 blocks, d = 2 visits 16. It reads raw, not thresholds, so borrowed values do
        // not spread.
        int64_t total = 0, count = 0;
        auto take = [&](int rr, int cc) {
          if (rr < 0 || rr >= by || cc < 0 || cc >= bx) return;
          const size_t k = static_cast<size_t>(rr) * bx + cc;
          if (dist[k] == 0) total += raw[k], ++count;
        };
        for (int cc = c - d; cc <= c + d; ++cc) take(r - d, cc), take(r + d, cc);
        for (int rr = r - d + 1; rr <= r + d - 1; ++rr) take(rr, c - d), take(rr, c + d);
        thresholds[i] = static_cast<unsigned char>(count > 0 ? total / count : m_nWholeInUse);
      }
    }
}

namespace {
// One tile row of the bilinear thresholds: the pixels x0 + m (m from the
// first inside the area to the block size, x below w) of src against the
// threshold moving from left to right (both times the block size) in fixed
// point with the scale, one addition a pixel. p < acc / bs2 (acc is never
// negative) is tested without the division as (p + 1) x bs2 <= acc.
void ThresholdTileRow(const unsigned char* src, unsigned char* out, int x0, int w, int bs, int64_t left, int64_t right,
                      int64_t scale, int whole, bool keepBlack) {
  // With blocks of 16, scale 1 and a flat threshold of 100, bs2 is 256 and acc 25600: level 99
  // gives 100 x 256 and turns black, level 100 gives 25856 and does not.
  const int64_t bs2 = static_cast<int64_t>(bs) * bs * scale;
  // The leftmost tile starts before column 0; its first pixels are skipped and acc is advanced by
  // as many steps.
  int m = x0 < 0 ? -x0 : 0;
  int64_t acc = left * bs * scale + m * (right - left) * scale;
  const int64_t step = (right - left) * scale;
  for (; m < bs; ++m, acc += step) {
    const int x = x0 + m;
    if (x >= w) break;
    const int p = src[x];
    // Such a pixel is passed over without a write, so its output bit stays as the caller left it.
    if (p >= whole) continue;
    const unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
    if ((p + 1) * bs2 <= acc)
      out[x >> 3] |= bit;
    else if (!keepBlack)
      out[x >> 3] &= static_cast<unsigned char>(~bit);
  }
}
}  // namespace

void VelkoCs::Binarize(unsigned char* bits, unsigned stride, int offset, const unsigned char* thresholds,
                       const TYR::ITYRRect& area) {
  // A block's threshold holds at its centre, so the tiles lie half a block off the blocks, each
  // between four centres, and index -1 covers the first half block. With blocks of 16, row 20 has
  // i = 0 and k = 12: a quarter from the upper block and three quarters from the lower.
  const int bs = static_cast<int>(m_nBlockSize), half = bs / 2;
  const int bx = m_nBlocksX, by = m_nBlocksY;
  const int w = area.Width(), h = area.Height();
  // Beyond the outer centres the edge block is repeated, which keeps the threshold constant there
  // instead of extrapolating it.
  auto thr = [&](int r, int c) -> int64_t {
    r = std::clamp(r, 0, by - 1);
    c = std::clamp(c, 0, bx - 1);
    return thresholds[static_cast<size_t>(r) * bx + c];
  };
  const int whole = m_nWholeInUse;
  for (int i = -1; i < by; ++i) {
    for (int k = 0; k < bs; ++k) {
      const int y = half + i * bs + k;
      if (y < 0) continue;
      if (y >= h) break;
      const unsigned char* src = m_channel.bits + offset + static_cast<size_t>(y) * m_channel.bytesPerRow;
      unsigned char* out = bits + static_cast<size_t>(y) * stride;
      for (int j = -1; j < bx; ++j) {
        const int64_t tl = thr(i, j), tr = thr(i, j + 1), bl = thr(i + 1, j), br = thr(i + 1, j + 1);
        const int64_t left = tl * bs + k * (bl - tl), right = tr * bs + k * (br - tr);
        ThresholdTileRow(src, out, half + j * bs, w, bs, left, right, m_nScale, whole, m_bKeepBlack);
      }
    }
  }
}

// Banded mode. The buffer holds one block row held back from the previous
// band (block row 0) and the band's rows from block row 1; threshold array
// row a belongs to buffer block row a - 1, so row 0 is the block row above
// the held-back one. Output lags one block row behind the input.
void VelkoCs::ProcessBand(unsigned char* bits, unsigned stride) {
  const int bs = static_cast<int>(m_nBlocksX > 0 ? m_nBlockSize : 1);
  const int bx = m_nBlocksX, nb = m_nBlocksY;
  const size_t bufStride = static_cast<size_t>(m_channel.bytesPerRow);
  auto row = [&](int a) { return m_pFinal + static_cast<size_t>(a) * bx; };
  if (nb > 0) {
    // The band's thresholds fill array rows 2 to nb + 1, so nb + 2 rows must have been allocated
    // by SetRect.
    if (nb + 2 > m_nArrayRows) TYR_THROW(2, u"CVELKO_CS::SetImage");
    if (m_nStage < 4) {
      // Conversion starts one block row down, leaving the held-back rows at the front of the
      // buffer untouched.
      Conv2SingleCh(&m_channel, static_cast<int>(bufStride * bs));
      m_nStage = 4;
    }
    GetThreshHold(row(2), static_cast<int>(bufStride * bs));
    // The rows really present in the last block: a height of 50 with blocks of 16 gives 2, a
    // height of 48 gives 16.
    const int lastRows = ((m_clip.Height() - 1) % bs) + 1;
    // Nothing lies above the first band, so its top thresholds are repeated upwards. Its last
    // block row waits, because the lower half of it needs thresholds from the next band.
    if (m_bFirstBand) {
      std::memcpy(row(1), row(2), bx);
      std::memcpy(row(0), row(2), bx);
      BinarizeBand(bits, stride, 1, (nb - 1) * bs);
      m_bFirstBand = false;
    } else {
      // Writing begins one block row before bits, so the caller's output for the previous band
      // must lie directly in front of it with the same stride.
      BinarizeBand(bits - static_cast<size_t>(bs) * stride, stride, 0, nb * bs);
    }
    // The last block row and the last two threshold rows move to the front for the next call. With
    // nb = 1 the threshold rows overlap, hence memmove.
    std::memmove(m_channel.bits, m_channel.bits + static_cast<size_t>(nb) * bs * bufStride, bs * bufStride);
    std::memmove(row(0), row(nb), 2 * static_cast<size_t>(bx));
    m_nLastRows = lastRows;
    return;
  }
  // A call without blocks writes out the rows still held back. As no band follows, their own
  // thresholds stand in for the row below, and the next band starts a new series.
  if (m_bFirstBand || m_nLastRows == 0) return;  // nothing held back
  std::memcpy(row(2), row(1), bx);
  BinarizeBand(bits - static_cast<size_t>(m_nLastRows) * stride, stride, 0, m_nLastRows);
  m_nLastRows = 0;
  m_bFirstBand = true;
}

void VelkoCs::BinarizeBand(unsigned char* out, unsigned stride, int firstBlock, int rows) {
  const int bs = static_cast<int>(m_nBlockSize), half = bs / 2, bx = m_nBlocksX;
  const int w = m_clip.Width();
  // Plain division rounds towards zero and would put the first half block into tile 0. With blocks
  // of 16, y = 3 gives -5, which must yield i = -1 and k = 11.
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  auto thr = [&](int a, int c) -> int64_t {
    a = std::clamp(a, 0, m_nArrayRows - 1);
    c = std::clamp(c, 0, bx - 1);
    return m_pFinal[static_cast<size_t>(a) * bx + c];
  };
  for (int r = 0; r < rows; ++r) {
    const int y = firstBlock * bs + r;
    const int i = floorDiv(y - half, bs), k = y - half - i * bs;
    const unsigned char* src = m_channel.bits + static_cast<size_t>(y) * m_channel.bytesPerRow;
    unsigned char* o = out + static_cast<size_t>(r) * stride;
    // Tile by tile along the row, the threshold moving by one addition a
    // pixel as in the whole-area mode.
    for (int j = -1; half + j * bs < w; ++j) {
      const int64_t tl = thr(i + 1, j), tr = thr(i + 1, j + 1), bl = thr(i + 2, j), br = thr(i + 2, j + 1);
      const int64_t left = tl * bs + k * (bl - tl), right = tr * bs + k * (br - tr);
      ThresholdTileRow(src, o, half + j * bs, w, bs, left, right, m_nScale, m_nWholeInUse, m_bKeepBlack);
    }
  }
}
