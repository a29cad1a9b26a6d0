// IVelkoCsImp::ColorSegmentation and its helpers.
#include "preproc/velkocs/ColorSegmentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "preproc/velkocs/BitFieldChannel.h"
#include "preproc/velkocs/IVelkoCsImp.h"
#include "velko/image/TYRDib.h"

// The channels come in as blue, green, red. v is the largest channel and s is scaled to 0..255. h
// is not an angle but the sine of the hue moved into 0..255, which puts the three on one scale for
// the distances in ColorSegmentation. Different hues may share a value: red (0 degrees) and cyan
// (180) both give 127.5, as does grey.
void rgbToHsv(const unsigned char& first, const unsigned char& second, const unsigned char& third, double& h,
              double& s, double& v) {
  const int b = first, g = second, r = third;
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  v = mx;
  double hue = 0;
  // Grey has no hue, and this branch also keeps black from dividing by zero.
  if (mx == mn) {
    s = 0;
  } else {
    s = (mx - mn) * 255.0 / mx;
    const double range = mx - mn;
    // Pure blue gives 60 * 0 / 255 + 240 = 240 degrees, so h = (-0.866 + 1) * 127.5, about 17.
    if (b == mx) hue = 60.0 * (r - g) / range + 240;
    else if (g == mx) hue = 60.0 * (b - r) / range + 120;
    else hue = 60.0 * (g - b) / range;
  }
  // The sine repeats after 360 degrees, so the negative hues of the red branch need no correction,
  // and hues just below and above 0 stay close together.
  h = (std::sin(hue * M_PI / 180) + 1) * 127.5;
}

namespace {
// Row-major matrix of doubles, (column, row) access; 0 outside.
class matrix {
 public:
  // Rows come first here, but at and get take the column first.
  matrix(int rows, int cols) : m_rows(rows), m_cols(cols), m_v(static_cast<size_t>(rows) * cols, 0.0) {}
  // Unchecked, unlike get: the caller must stay inside the matrix.
  double& at(int col, int row) { return m_v[static_cast<size_t>(row) * m_cols + col]; }
  double get(int col, int row) const {
    return (col < 0 || row < 0 || col >= m_cols || row >= m_rows) ? 0 : m_v[static_cast<size_t>(row) * m_cols + col];
  }
  int rows() const { return m_rows; }
  int cols() const { return m_cols; }

 private:
  int m_rows, m_cols;
  std::vector<double> m_v;
};

struct Run {
  int start, end, row;  // end inclusive
};

// The blobs of a mask: 8-connected groups of row runs, in the order of their
// first run; groups of more than 2 runs.
std::vector<std::vector<Run>> Blobs(const std::vector<unsigned char>& mask, int w, int h) {
  std::vector<Run> runs;
  // The runs of row y are rowFirst[y] up to, but not including, rowFirst[y + 1]; an empty row
  // gives two equal values. The extra entry closes the last row.
  std::vector<int> rowFirst(h + 1, 0);
  for (int y = 0; y < h; ++y) {
    rowFirst[y] = static_cast<int>(runs.size());
    for (int x = 0; x < w;) {
      if (!mask[static_cast<size_t>(y) * w + x]) {
        ++x;
        continue;
      }
      int e = x;
      while (e + 1 < w && mask[static_cast<size_t>(y) * w + e + 1]) ++e;
      runs.push_back({x, e, y});
      x = e + 1;
    }
  }
  rowFirst[h] = static_cast<int>(runs.size());
  std::vector<int> parent(runs.size());
  std::iota(parent.begin(), parent.end(), 0);
  // Finds the root of a run's group and shortens the chain on the way, so later lookups stay
  // quick.
  auto find = [&](int a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  // Each run is compared with those of the row above. The + 1 lets diagonal neighbours join: runs
  // 2-4 and 5-7 touch, 2-4 and 6-8 do not.
  for (int y = 1; y < h; ++y)
    for (int i = rowFirst[y]; i < rowFirst[y + 1]; ++i)
      for (int k = rowFirst[y - 1]; k < rowFirst[y]; ++k)
        if (runs[k].start <= runs[i].end + 1 && runs[i].start <= runs[k].end + 1) {
          const int a = find(i), b = find(k);
          // The smaller index becomes the root, so a root is the first run of its group, which
          // gives the blobs their order.
          if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
  std::vector<int> order(runs.size(), -1);
  std::vector<std::vector<Run>> blobs;
  // Numbers are given only after the last union, because a later row can join groups that were
  // separate so far, as at the bottom of a U.
  for (size_t i = 0; i < runs.size(); ++i) {
    const int root = find(static_cast<int>(i));
    if (order[root] < 0) {
      order[root] = static_cast<int>(blobs.size());
      blobs.emplace_back();
    }
    blobs[order[root]].push_back(runs[i]);
  }
  std::vector<std::vector<Run>> kept;
  for (auto& b : blobs)
    if (b.size() > 2) kept.push_back(std::move(b));
  return kept;
}

double Mean(const std::vector<double>& v) {
  // An empty list gives 0 instead of a division by zero.
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}
}  // namespace

// Tells whether a profile rises and falls regularly, as the darkness across lines of text does. It
// needs at least three peaks, peak distances that spread by less than half their mean, and peaks
// that stand above the valleys by more than a quarter of their height. The profile 5 0 5 0 5 0
// passes: peaks at 0, 2 and 4, distances 2 and 2, means 5 and 0.
bool TYRTextLikeProfile(const double* p, int n) {
  if (n < 2) return false;
  enum Kind { None, Peak, Valley, End };
  std::vector<Kind> kind(n, None);
  // Starting as not falling means that a profile that drops at once has a peak at index 0, while a
  // first rise marks nothing.
  bool falling = false;
  // Equal neighbours change nothing, so a plateau is marked at its last sample: 1 4 4 2 has its
  // peak at index 2.
  for (int i = 0; i + 1 < n; ++i) {
    if (p[i + 1] < p[i] && !falling) {
      kind[i] = Peak;
      falling = true;
    } else if (p[i] < p[i + 1] && falling) {
      kind[i] = Valley;
      falling = false;
    }
  }
  kind[n - 1] = End;
  Kind previous = None;
  for (int i = 0; i < n; ++i) {
    if (kind[i] == None) continue;
    const Kind k = kind[i];
    if (k == previous) kind[i] = None;
    previous = k;
  }
  std::vector<double> peaks, valleys, spacing;
  int lastPeak = -1;
  for (int i = 0; i < n; ++i) {
    if (kind[i] == Peak) {
      peaks.push_back(p[i]);
      if (lastPeak >= 0) spacing.push_back(i - lastPeak);
      lastPeak = i;
    } else if (kind[i] == Valley) {
      valleys.push_back(p[i]);
    }
  }
  // Two distances mean three peaks; fewer say nothing about regularity.
  if (spacing.size() < 2) return false;
  const double m = Mean(spacing);
  double var = 0;
  for (double d : spacing) var += (d - m) * (d - m);
  const double sigma = std::sqrt(var / static_cast<double>(spacing.size()));
  const double peak = Mean(peaks), valley = Mean(valleys);
  // Distances 8, 10 and 12 have mean 10 and sigma 1.63, a ratio of 0.16, and pass; 4, 6 and 20
  // have the same mean but sigma 7.1 and fail.
  return m > 1 && sigma / m < 0.5 && peak - valley > 0.25 * peak;
}

namespace {

// Reduced picture, blue-green-red bytes, rows from the top.
std::vector<unsigned char> Reduce(const BITMAPINFOHEADER* dib, const unsigned char* bits, int* rw, int* rh) {
  // The longer side is limited to 512 and the other follows in proportion; smaller pictures are
  // not enlarged. A page of 2480 x 3508 becomes 361 x 512.
  const int W = dib->biWidth, H = std::abs(dib->biHeight), bpp = dib->biBitCount;
  int w2, h2;
  if (H > W) {
    h2 = std::min(H, 512);
    w2 = static_cast<int>(static_cast<int64_t>(W) * h2 / H);
  } else {
    w2 = std::min(W, 512);
    h2 = static_cast<int>(static_cast<int64_t>(H) * w2 / W);
  }
  *rw = w2;
  *rh = h2;
  std::vector<unsigned char> out(static_cast<size_t>(w2) * h2 * 3, 0);
  // A very flat picture can round down to nothing, 4000 x 5 to a height of 0. ColorSegmentation
  // then returns without boxes.
  if (w2 <= 0 || h2 <= 0) return out;
  const size_t stride = ((static_cast<size_t>(W) * bpp + 31) / 32) * 4;
  const RGBQUAD* table = GetDIBPalettePtr(dib);
  const uint32_t entries = GetDIBColorEntries(dib);
  uint32_t masks[3] = {0, 0, 0};
  // With bit fields, the place of the colour table holds the three masks, red first, which is why
  // they fill c from index 2 down.
  if (bpp == 16 && dib->biCompression == BI_BITFIELDS) std::memcpy(masks, table, 12);
  auto pixel = [&](int x, int y, int* c) {
    const unsigned char* row = bits + static_cast<size_t>(H - 1 - y) * stride;
    c[0] = c[1] = c[2] = 0;
    if (bpp <= 8) {
      unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? ((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4))
                                                  : ((row[x >> 3] >> (7 - (x & 7))) & 1);
      // An index outside the table is left black.
      if (table != nullptr && idx < entries) c[0] = table[idx].rgbBlue, c[1] = table[idx].rgbGreen, c[2] = table[idx].rgbRed;
    } else if (bpp == 16) {
      const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
      if (dib->biCompression == BI_BITFIELDS) {
        for (int k = 0; k < 3; ++k)
          c[2 - k] = TYRBitFieldChannel16(v, masks[k]);
      } else {
        c[0] = (v & 31) * 8, c[1] = ((v >> 5) & 31) * 8, c[2] = ((v >> 10) & 31) * 8;
      }
    } else {
      const int n = bpp / 8;
      c[0] = row[n * x], c[1] = row[n * x + 1], c[2] = row[n * x + 2];
    }
  };
  for (int i = 0; i < h2; ++i)
    for (int j = 0; j < w2; ++j) {
      // The source pixel for this output pixel; 64-bit products keep large pictures from
      // overflowing.
      const int sx = static_cast<int>(static_cast<int64_t>(j) * W / w2), sy = static_cast<int>(static_cast<int64_t>(i) * H / h2);
      int sum[3] = {0, 0, 0}, count = 0;
      // Averages the 3x3 square around that pixel, not the whole area the output pixel stands for.
      // At the border only the pixels inside count; the centre is inside, so count is at least 1.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = sx + dx, y = sy + dy;
          if (x < 0 || y < 0 || x >= W || y >= H) continue;
          int c[3];
          pixel(x, y, c);
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
          ++count;
        }
      for (int k = 0; k < 3; ++k) out[(static_cast<size_t>(i) * w2 + j) * 3 + k] = static_cast<unsigned char>(sum[k] / count);
    }
  return out;
}

// Replaces each pixel by one of K colours. The entries start as evenly spaced greys and move to
// the running mean of the pixels they attract, so the result depends on the scan order. A second
// pass then assigns the final entries.
void Quantise(std::vector<unsigned char>& px, int K) {
  // One entry would divide by zero below, so for K under 2 the picture stays as it is.
  if (K < 2) return;
  std::vector<int> entry(static_cast<size_t>(K) * 3);
  std::vector<int64_t> count(K, 0);
  for (int k = 0; k < K; ++k) entry[3 * k] = entry[3 * k + 1] = entry[3 * k + 2] = 255 * k / (K - 1);
  auto nearest = [&](const unsigned char* p) {
    int best = 0;
    int64_t bestD = 3ll * 255 * 255;
    for (int k = 0; k < K; ++k) {
      int64_t d = 0;
      for (int c = 0; c < 3; ++c) d += static_cast<int64_t>(p[c] - entry[3 * k + c]) * (p[c] - entry[3 * k + c]);
      if (d < bestD) bestD = d, best = k;
    }
    return best;
  };
  for (size_t i = 0; i < px.size(); i += 3) {
    const int k = nearest(&px[i]);
    // n includes the current pixel, so the first one replaces the starting grey completely. If it
    // was 100 in a channel and the next is 131, the entry becomes (131 + 100) / 2 = 115, rounded
    // down.
    const int64_t n = ++count[k];
    for (int c = 0; c < 3; ++c)
      entry[3 * k + c] = std::clamp(static_cast<int>((px[i + c] + (n - 1) * entry[3 * k + c]) / n), 0, 255);
  }
  // The nearest entry is looked up again because the entries have moved since the pixel was first
  // assigned.
  for (size_t i = 0; i < px.size(); i += 3) {
    const int k = nearest(&px[i]);
    for (int c = 0; c < 3; ++c) px[i + c] = static_cast<unsigned char>(entry[3 * k + c]);
  }
}

// Kind of a blob: 1 text-like, -1 uniform, 0 degenerate, -2 other.
int JudgeBlob(const matrix& V, const std::vector<unsigned char>& painted, int w, unsigned char number, int left,
              int top, int right, int bottom) {
  std::vector<double> values;
  // The limits start inside out, so the first pixel found sets all four. They narrow the given box
  // to the pixels that carry the number.
  int tl = right, tt = bottom, tr = left - 1, tb = top - 1;
  double g = 0;
  for (int r = top; r < bottom; ++r)
    for (int c = left; c < right; ++c)
      if (painted[static_cast<size_t>(r) * w + c] == number) {
        const double v = V.get(c, r);
        values.push_back(v);
        g = std::max(g, v);
        tl = std::min(tl, c), tr = std::max(tr, c), tt = std::min(tt, r), tb = std::max(tb, r);
      }
  const double mean = Mean(values);
  double var = 0;
  for (double v : values) var += (v - mean) * (v - mean);
  // A brightness spread below 10 of 255 counts as uniform. The test for no values comes first and
  // guards the division.
  if (values.empty() || std::sqrt(var / static_cast<double>(values.size())) < 10) return -1;
  // A single row or column of pixels gives no profile to judge.
  if (tr <= tl || tb <= tt) return 0;
  std::vector<double> R(tb - tt + 1, 0), C(tr - tl + 1, 0);
  for (int r = tt; r <= tb; ++r)
    for (int c = tl; c <= tr; ++c)
      if (painted[static_cast<size_t>(r) * w + c] == number) {
        // Darkness is measured from the brightest pixel of the blob, and pixels with other numbers
        // add nothing.
        R[r - tt] += g - V.get(c, r);
        C[c - tl] += g - V.get(c, r);
      }
  // Moving the lowest value to 0 removes the darkness common to the whole profile. Peaks of 120
  // over valleys of 100 would fail the quarter test with 20 against 30; as 20 over 0 they pass.
  for (auto* p : {&R, &C}) {
    const double m = *std::min_element(p->begin(), p->end());
    for (double& v : *p) v -= m;
  }
  return (TYRTextLikeProfile(R.data(), static_cast<int>(R.size())) ||
          TYRTextLikeProfile(C.data(), static_cast<int>(C.size())))
             ? 1
             : -2;
}
}  // namespace

// Fills boxes with the text-like areas of a picture, in its own pixel coordinates. The picture is
// reduced, quantised and split into hue, saturation and brightness; parts with strong local
// contrast become a mask, its blobs become boxes, and JudgeBlob gives each its kind. Old boxes are
// removed first, so a null or empty picture leaves the list empty.
void IVelkoCsImp::ColorSegmentation(CBox* boxes, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (boxes == nullptr) return;
  boxes->RemoveAll();
  if (dib == nullptr || dib->biWidth <= 0 || dib->biHeight == 0) return;
  if (bits == nullptr) bits = GetDIBBitsPtr(dib);
  // Pixels per metre to dots per inch, rounded: 11811 gives 300. A missing resolution gives 0, and
  // then the size test below drops only boxes without extent.
  const int dpiX = static_cast<int>((static_cast<int64_t>(dib->biXPelsPerMeter) * 254 + 5000) / 10000);
  const int dpiY = static_cast<int>((static_cast<int64_t>(dib->biYPelsPerMeter) * 254 + 5000) / 10000);
  int w = 0, h = 0;
  std::vector<unsigned char> px = Reduce(dib, bits, &w, &h);
  if (w <= 0 || h <= 0) return;
  Quantise(px, m_nSegColors);
  matrix H(h, w), S(h, w), V(h, w);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const unsigned char* p = &px[(static_cast<size_t>(i) * w + j) * 3];
      rgbToHsv(p[0], p[1], p[2], H.at(j, i), S.at(j, i), V.at(j, i));
    }
  matrix hsv0 = S;  // saturation before the edge values overwrite it
  for (int i = 0; i + 1 < h; ++i)
    for (int j = 0; j + 1 < w; ++j) {
      auto dist = [&](int c, int r) {
        const double dv = V.get(j, i) - V.get(c, r), ds = hsv0.get(j, i) - hsv0.get(c, r), dh = H.get(j, i) - H.get(c, r);
        return std::sqrt((dv * dv + ds * ds + dh * dh) / 3);
      };
      // S now holds the edge strength, the largest colour distance to the neighbours below, right
      // and diagonally between. The hue, saturation and brightness differences are averaged as
      // squares, so it stays within 0..255.
      S.at(j, i) = std::max({dist(j, i + 1), dist(j + 1, i + 1), dist(j + 1, i)});
    }
  // One factor serves both directions, because Reduce keeps the proportions.
  const double scale = static_cast<double>(std::abs(dib->biHeight)) / h;
  // The first pass looks at brightness. The second, on edge strength with a higher limit, runs
  // only if a blob of the first covered most of the picture, and adds its boxes to those already
  // found.
  for (int pass = 1; pass <= 2; ++pass) {
    const matrix& source = pass == 1 ? V : S;
    const int limit = pass == 1 ? 40 : 90;
    std::vector<unsigned char> mask(static_cast<size_t>(w) * h, 1);
    if (h > 6 && w > 6) {
      for (int i = 3; i + 3 < h; ++i) {
        // The seven rows are copied before row i changes, so pixels cleared in this row do not
        // affect their neighbours. Rows above are already filtered, and what was cleared there no
        // longer counts.
        std::vector<unsigned char> before(mask.begin() + static_cast<ptrdiff_t>(i - 3) * w,
                                          mask.begin() + static_cast<ptrdiff_t>(i + 4) * w);
        for (int j = 3; j + 3 < w; ++j) {
          int mx = 0, mn = 255;
          for (int r = 0; r < 7; ++r)
            for (int c = j - 3; c <= j + 3; ++c)
              if (before[static_cast<size_t>(r) * w + c]) {
                const int v = static_cast<int>(source.get(c, i - 3 + r));
                mx = std::max(mx, v), mn = std::min(mn, v);
              }
          // Too little contrast in the 7x7 window clears the pixel: values from 170 to 200 differ
          // by 30, below the first pass's 40.
          if (mx - mn < limit) mask[static_cast<size_t>(i) * w + j] = 0;
        }
      }
      // The border is cleared after the filter because the windows above still read it.
      for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
          if (i < 3 || j < 3 || i >= h - 3 || j >= w - 3) mask[static_cast<size_t>(i) * w + j] = 0;
    }
    // A pixel stays only if its 3x3 square is set, which cuts links thinner than 3 pixels between
    // areas. A second buffer is needed, since erasing in place would affect the following pixels.
    std::vector<unsigned char> eroded(mask.size(), 0);
    for (int i = 1; i + 1 < h; ++i)
      for (int j = 1; j + 1 < w; ++j) {
        bool all = true;
        for (int dy = -1; dy <= 1 && all; ++dy)
          for (int dx = -1; dx <= 1 && all; ++dx) all = mask[static_cast<size_t>(i + dy) * w + j + dx] != 0;
        eroded[static_cast<size_t>(i) * w + j] = all ? 1 : 0;
      }
    const auto blobs = Blobs(eroded, w, h);
    // Every blob is painted with its number (a byte: the 256th blob and the
    // later ones wrap onto the numbers of earlier blobs) before any is judged;
    // from the 256th blob on no box is made.
    std::vector<unsigned char> painted = eroded;
    struct Bounds {
      int left, right, top, bottom;
    };
    std::vector<Bounds> bounds(blobs.size());
    for (size_t k = 0; k < blobs.size(); ++k) {
      const unsigned char number = static_cast<unsigned char>(k + 1);
      Bounds& b = bounds[k];
      b = {w, 0, h, 0};
      for (const Run& r : blobs[k]) {
        for (int x = r.start; x < r.end; ++x) painted[static_cast<size_t>(r.row) * w + x] = number;
        b.left = std::min(b.left, r.start), b.right = std::max(b.right, r.end);
        b.top = std::min(b.top, r.row), b.bottom = std::max(b.bottom, r.row);
      }
    }
    bool tooLarge = false;
    for (size_t k = 0; k < blobs.size() && k < 255; ++k) {
      const unsigned char number = static_cast<unsigned char>(k + 1);
      const int left = bounds[k].left, right = bounds[k].right, top = bounds[k].top, bottom = bounds[k].bottom;
      const int bw = right - left, bh = bottom - top;
      int64_t count = 0;
      for (int r = top; r < bottom; ++r)
        for (int c = left; c < right; ++c) count += painted[static_cast<size_t>(r) * w + c] == number;
      // The blob must fill more than a fifth of its box: at 100 x 50 that takes at least 1001
      // pixels.
      if (!(static_cast<int64_t>(bh) * bw / 5 < count)) continue;
      // Drops boxes up to 0.3 inch high or wide, measured in the reduced picture. At 300 dpi and a
      // scale of 6.85 the limit is 90 / 6.85 = 13.1, so 13 pixels are too few.
      if (dpiY * 0.3 / scale >= bh || dpiX * 0.3 / scale >= bw) continue;
      // A blob over more than 80 % of the picture separates nothing, so it gets no box and asks
      // for the second pass.
      if (static_cast<double>(bh) * bw > 0.8 * h * w) {
        tooLarge = true;
        continue;
      }
      // Back to page pixels; right and bottom get 1 more because rounding down would cut the edge.
      // At 6.85 a right side of 50 becomes 342 + 1 = 343.
      const TYR::ITYRRect box(static_cast<int>(std::floor(left * scale)), static_cast<int>(std::floor(top * scale)),
                              static_cast<int>(std::floor(right * scale)) + 1,
                              static_cast<int>(std::floor(bottom * scale)) + 1);
      // The judgement uses brightness in both passes, even when the blob was found on edge
      // strength.
      boxes->AddToTail(box, JudgeBlob(V, painted, w, number, left, top, right, bottom), true);
    }
    if (pass == 1 && !tooLarge) break;
  }
  // Only the text-like boxes stay.
  for (int i = boxes->GetCount() - 1; i >= 0; --i)
    if (boxes->GetAt(i)->kind != 1) boxes->DeleteBoxAt(i);
}
