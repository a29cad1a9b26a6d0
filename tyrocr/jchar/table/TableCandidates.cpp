// The candidate stage: bands and tiles over the table rectangle, profiles
// without character pixels, band candidates, skew refinement, distribution
// into tiles, line tables at the merged positions, and the tile tests.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableAxes.h"
#include "jchar/table/TableKouho.h"
#include "jchar/table/TableProfiles.h"

using namespace tbl;

namespace {

// Angles in radians, compared below with line slopes: at ten degrees the angle is 0.1745 and the
// tangent 0.1763, near enough for a limit.
constexpr double kTenDegrees = 0.17453292519943295;
constexpr double kFifthDegree = 0.003490658503988659;

// Geometry of one candidate stage.
struct Grid {
  Rect16 rect;
  int W, H, nx, ny, tw, th;
  int s, c;  // sine and cosine x 10000
  int cx() const { return W / 2; }
  int cy() const { return H / 2; }
  // De-skewed y of a point relative to the rectangle.
  int DeskewY(int x, int y) const { return cy() + ((x - cx()) * s + (y - cy()) * c) / 10000; }
  int DeskewX(int x, int y) const { return cx() + ((x - cx()) * c - (y - cy()) * s) / 10000; }
};

// L is the length along a line over which the skew shifts it by one pixel, and step is the sign of
// the skew. s = 100 gives L = 100; a skew too small to show in s counts as none and gets 10000,
// which also avoids dividing by zero.
void SetSkew(Grid& g, double skew, int& L, int& step) {
  g.s = static_cast<int>(skew * 10000);
  g.c = CosineOf(g.s);
  L = g.s == 0 ? 10000 : 10000 / std::abs(g.s);
  step = g.s >= 0 ? 1 : -1;
}

using BoxLists = std::vector<std::vector<const Box*>>;  // [row band * 60 + column band]

struct Group {
  int pos, n;
  double sx, sxx, sy, sxy;
};

// Adds a point to the nearest group within tol or opens a new one, which starts with n = 0 so that
// its mean becomes p. A group of three at 100 that takes p = 104 moves to (300 + 104) / 4 = 101.
// Once there are 256 groups, a point without a match is dropped.
void Join(std::vector<Group>& groups, int p, int tol, double x, double y) {
  Group* best = nullptr;
  for (Group& gr : groups)
    if (std::abs(gr.pos - p) <= tol && (best == nullptr || std::abs(gr.pos - p) < std::abs(best->pos - p)))
      best = &gr;
  if (best == nullptr) {
    if (groups.size() >= 256) return;
    groups.push_back({p, 0, 0, 0, 0, 0});
    best = &groups.back();
  }
  best->pos = (best->pos * best->n + p) / (best->n + 1);
  ++best->n;
  best->sx += x;
  best->sxx += x * x;
  best->sy += y;
  best->sxy += x * y;
}

// Least-squares slope of y over x; when all points share one x the denominator is 0 and the slope
// is given as 0.
double GroupSlope(const Group& g) {
  const double den = g.n * g.sxx - g.sx * g.sx;
  return den == 0 ? 0 : (g.n * g.sxy - g.sx * g.sy) / den;
}

// Small-box test of a weak candidate: a row of small boxes across it.
char SmallBoxMark(const BoxLists& lists, int band, int tile, int prevTile, int line, bool vertical) {
  auto across = [&](const Box* b) { return vertical ? (b->x0 <= line && line <= b->x1) : (b->y0 <= line && line <= b->y1); };
  auto near = [&](const Box* b) {
    return vertical ? (b->x0 >= line - 20 && b->x1 <= line + 20) : (b->y0 >= line - 20 && b->y1 <= line + 20);
  };
  auto at = [&](int t) -> const std::vector<const Box*>& {
    return vertical ? lists[band * kBands + t] : lists[t * kBands + band];
  };
  int crossing = 0;
  for (const Box* b : at(tile)) crossing += across(b);
  if (prevTile >= 0)
    for (const Box* b : at(prevTile)) crossing += across(b);
  if (crossing < 4) return 0;
  int nearby = 0;
  for (const Box* b : at(tile)) nearby += near(b);
  // Small boxes on the line with few others beside it make it dotted; many beside it speak against
  // a line. Six crossing and nine nearby leave 3, so dotted; six and twenty leave 14, so dropped.
  return nearby - crossing < 10 ? kDotted : kDropped;
}

}  // namespace

// Candidate positions and section bounds are relative to rect, while tiles, boxes and test strips
// are in page coordinates. *skew is read to lay out the grid and overwritten with the refined
// value; the number and nominal size of the tiles are not worked out again.
void TYRTableEngine::brecog_sub(Rect16 rect, double* skew, const Box* boxes) {
  TableWork& wk = *m_pWork;
  Grid g{};
  g.rect = rect;
  g.W = rect.width;
  g.H = rect.height;
  SetSkew(g, *skew, m_nStripLen, m_nStripStep);
  // A band is about three strips wide, so a line drifts by some three pixels inside it; a small
  // skew would make that too wide, and bands of about 160 pixels or less are used instead. s = 500
  // gives strips of 20 and bands of 60; no skew and W = 1000 give 7 bands.
  const int P = 3 * m_nStripLen;
  if (P < 161) {
    g.nx = g.W / P;
    g.ny = g.H / P;
  } else {
    g.nx = (g.W + 159) / 160;
    g.ny = (g.H + 159) / 160;
  }
  g.nx = std::min(g.nx, kBands);
  g.ny = std::min(g.ny, kBands);
  // The bands of one direction share one profile buffer, nx bands of H rows or ny bands of W
  // columns, so their number is cut until they fit.
  if (g.nx * g.H > kProfile) g.nx = kProfile / g.H;
  if (g.ny * g.W > kProfile) g.ny = kProfile / g.W;
  // A table narrower than one band gives 0, which would be a divisor below.
  g.nx = std::max(g.nx, 1);
  g.ny = std::max(g.ny, 1);
  // The extra pixel makes nx * tw greater than W, so every offset in the table maps to a band
  // below nx. W = 1000 with 7 bands gives tiles of 143 and a last one of 142.
  g.tw = g.W / g.nx + 1;
  g.th = g.H / g.ny + 1;
  const int nx = g.nx, ny = g.ny, tw = g.tw, th = g.th, W = g.W, H = g.H;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      Rect16& t = wk.tile[j][i];
      // The last tile takes the rest; with many bands the rounded-up tile
      // size can pass the table's edge before the last band, so every tile
      // is clipped to the table (a tile wholly past it is empty, at the edge).
      t.x = static_cast<int16_t>(rect.x + std::min(i * tw, W));
      t.y = static_cast<int16_t>(rect.y + std::min(j * th, H));
      auto side = [](int k, int n, int size, int total) {
        const int rest = total - k * size;
        return static_cast<int16_t>(std::max(0, k == n - 1 ? rest : std::min(size, rest)));
      };
      t.width = side(i, nx, tw, W);
      t.height = side(j, ny, th, H);
    }
  // Profiles of every band, tile by tile.
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const Rect16& t = wk.tile[j][i];
      if (t.width <= 0 || t.height <= 0) continue;
      TYRTBF_GetPPvPPh2(t.x, t.y, t.width, t.height, m_pImage->bits, m_pImage->bytesPerRow,
                        &wk.rowProfile[i * H + (t.y - rect.y)], &wk.colProfile[j * W + (t.x - rect.x)]);
    }
  // Sub_RectHist4: character pixels leave the profiles.
  for (const Box* b = boxes; b != nullptr; b = b->next) {
    const int bw = b->x1 - b->x0 + 1, bh = b->y1 - b->y0 + 1;
    // Only boxes of character size in both directions, and at most five times as long as wide, are
    // taken out; ruled lines, being thin or long, keep their pixels.
    if (bw <= m_nHalfChar || bh <= m_nHalfChar || bw >= m_nUpperBox || bh >= m_nUpperBox) continue;
    if (bw > 5 * bh || bh > 5 * bw) continue;
    for (int y = std::max<int>(b->y0, rect.y); y <= b->y1 && y < rect.y + H; ++y)
      for (int x = std::max<int>(b->x0, rect.x); x <= b->x1 && x < rect.x + W; ++x) {
        if (!Black(*m_pImage, x, y)) continue;
        const int i = std::min((x - rect.x) / tw, nx - 1), j = std::min((y - rect.y) / th, ny - 1);
        --wk.rowProfile[i * H + (y - rect.y)];
        --wk.colProfile[j * W + (x - rect.x)];
      }
  }

  // --- Call_Select_Kouho ---
  BoxLists small(kBands * kBands);
  for (const Box* b = boxes; b != nullptr; b = b->next) {
    // Only boxes of at most 12 pixels each way are kept, and each is filed once, under the tile
    // that holds its upper left corner.
    if (b->x1 - b->x0 >= 12 || b->y1 - b->y0 >= 12) continue;
    if (b->x0 < rect.x || b->y0 < rect.y) continue;
    const int i = (b->x0 - rect.x) / tw, j = (b->y0 - rect.y) / th;
    if (i >= nx || j >= ny) continue;
    small[j * kBands + i].push_back(b);
  }
  // Candidates of every band; weak ones meet the small-box test.
  auto select = [&](bool vertical) {
    const int nb = vertical ? ny : nx, len = vertical ? W : H, size = vertical ? th : tw;
    const int tile = vertical ? tw : th, nt = vertical ? nx : ny;
    for (int b = 0; b < nb; ++b) {
      BandCand& bc = vertical ? wk.bandV[b] : wk.bandH[b];
      const int32_t* prof = vertical ? &wk.colProfile[b * W] : &wk.rowProfile[b * H];
      bc.count = Select_Kouho_NEW(prof, len, size * 15 / 100, 20, 50, size, m_nStripLen, bc.pos, bc.mark, bc.thick,
                                  bc.contrast, kBandCand);
      for (int k = 0; k < bc.count; ++k) {
        // The old mark is remembered because a steep candidate, though now strong, still takes the
        // small-box test and may be marked anew by it.
        const char was = bc.mark[k];
        if (was == kSteep) bc.mark[k] = kStrong;
        if (was != kWeak && was != kSteep) continue;
        const int t = std::min(bc.pos[k] / tile, nt - 1);
        // A small box crossing a candidate just inside a tile may have its corner, and so its
        // entry, in the tile before; within 7 pixels of the border both tiles are searched.
        const int prev = (t > 0 && bc.pos[k] - t * tile <= 7) ? t - 1 : -1;
        const char mk = SmallBoxMark(small, b, t, prev, (vertical ? rect.x : rect.y) + bc.pos[k], vertical);
        if (mk != 0) bc.mark[k] = mk;
      }
    }
  };
  select(false);
  select(true);

  // ChangeSlope: refine the skew from the strong candidates.
  {
    double cur = *skew;
    for (int pass = 0; pass < 10; ++pass) {
      // The first pass has only the incoming skew to go by, so it groups with a wider tolerance:
      // tiles of 143 give 10 + 9 = 19 pixels, later passes 9.
      const int tol = pass == 0 ? tw / 14 + 9 : 9;
      std::vector<Group> gh, gv;
      for (int i = 0; i < nx; ++i)
        for (int k = 0; k < wk.bandH[i].count; ++k) {
          const char m = wk.bandH[i].mark[k];
          if (m == kWeak || m == kDropped) continue;
          const int x = tw / 2 + i * tw, y = wk.bandH[i].pos[k];
          // Grouping uses the de-skewed position but the fit uses the raw point, so each pass
          // yields the whole skew and not a correction to the last one.
          Join(gh, g.DeskewY(x, y), tol, x, y);
        }
      for (int j = 0; j < ny; ++j)
        for (int k = 0; k < wk.bandV[j].count; ++k) {
          const char m = wk.bandV[j].mark[k];
          if (m == kWeak || m == kDropped) continue;
          const int y = th / 2 + j * th, x = wk.bandV[j].pos[k];
          // Along a vertical line y is the running value; its slope has the opposite sign to that
          // of a horizontal line under the same skew, hence the subtraction below.
          Join(gv, g.DeskewX(x, y), tol, y, x);
        }
      double sum = 0;
      int n = 0;
      for (const Group& gr : gh)
        if (gr.n > nx / 2 && gr.n > 3) {
          sum += GroupSlope(gr);
          ++n;
        }
      for (const Group& gr : gv)
        if (gr.n > ny / 2 && gr.n > 3) {
          sum -= GroupSlope(gr);
          ++n;
        }
      if (n == 0) break;
      // DeskewY adds x * s, so a line falling to the right needs a negative s to come out level.
      const double mean = sum / n, next = -mean;
      if (std::fabs(next - cur) < kFifthDegree) {
        cur = next;
        break;
      }
      // A slope above ten degrees, or no settling within ten passes, discards the estimate and
      // falls back to no skew.
      if (std::fabs(mean) > kTenDegrees || pass == 9) {
        cur = 0;
        break;
      }
      cur = next;
      SetSkew(g, cur, m_nStripLen, m_nStripStep);
    }
    *skew = cur;
    SetSkew(g, cur, m_nStripLen, m_nStripStep);
  }

  // Strong candidates are copied as weak ones into the neighbouring bands.
  auto spread = [&](BandCand* bands, int nb, int shift) {
    for (int b = 0; b < nb; ++b)
      for (int k = 0; k < bands[b].count; ++k) {
        const char m = bands[b].mark[k];
        if (m == kWeak || m == kDropped) continue;
        for (int d : {-1, 1}) {
          const int nbi = b + d;
          if (nbi < 0 || nbi >= nb) continue;
          BandCand& o = bands[nbi];
          if (o.count >= kBandCand - 1) continue;
          const int p = bands[b].pos[k] + (d < 0 ? shift : -shift);
          bool near = false;
          int at = o.count;
          // One loop finds both a candidate already within 8 pixels, which makes the copy
          // needless, and the slot that keeps positions ascending; the distribution into tiles
          // relies on that order.
          for (int q = 0; q < o.count; ++q) {
            if (std::abs(o.pos[q] - p) <= 8) near = true;
            if (at == o.count && o.pos[q] > p) at = q;
          }
          if (near) continue;
          for (int q = o.count; q > at; --q) {
            o.pos[q] = o.pos[q - 1];
            o.mark[q] = o.mark[q - 1];
            o.thick[q] = o.thick[q - 1];
            o.contrast[q] = o.contrast[q - 1];
          }
          o.pos[at] = p;
          // The weak mark stops the copy from being copied on when the loop reaches its new band,
          // so a candidate spreads by only one band each way.
          o.mark[at] = kWeak;
          o.thick[at] = bands[b].thick[k];
          o.contrast[at] = 0;
          ++o.count;
        }
      }
  };
  const int f = g.s * th / 10000, gsh = -g.s * tw / 10000;
  spread(wk.bandH, nx, f);
  spread(wk.bandV, ny, gsh);

  // Distribution into tiles.
  auto distribute = [&](bool vertical) {
    const int nb = vertical ? ny : nx, nt = vertical ? nx : ny;
    BandCand* bands = vertical ? wk.bandV : wk.bandH;
    const int shift = vertical ? gsh : f;
    for (int b = 0; b < nb; ++b) {
      // The first try takes weak candidates too when a neighbour supports them; if a tile
      // overflows, the band is redone from its first tile with strong and black ones only.
      for (int strict = 0; strict < 2; ++strict) {
        bool overflow = false;
        int k = 0;
        for (int t = 0; t < nt && !overflow; ++t) {
          TileCand& tc = vertical ? wk.tileV[b][t] : wk.tileH[t][b];
          tc.count = 0;
          const Rect16& tr = vertical ? wk.tile[b][t] : wk.tile[t][b];
          const int end = vertical ? tr.x + tr.width - rect.x : tr.y + tr.height - rect.y;
          // k runs on from tile to tile, which works because positions ascend; a candidate past
          // this tile's end waits for the next.
          for (; k < bands[b].count && bands[b].pos[k] < end; ++k) {
            char& m = bands[b].mark[k];
            if (m == kDropped) continue;
            if (strict && m != kStrong && m != kBlack) {
              m = kDropped;
              continue;
            }
            if (m == kWeak) {
              bool keep = false;
              for (int d : {-1, 1}) {
                const int o = b + d;
                if (o < 0 || o >= nb) continue;
                for (int q = 0; q < bands[o].count && !keep; ++q) {
                  const char om = bands[o].mark[q];
                  if (om != kStrong && om != kBlack && om != kDotted) continue;
                  // The shift has the same sign and size as in the spreading, so a copied
                  // candidate falls exactly on its source and finds its support there.
                  const int corr = bands[o].pos[q] + (d < 0 ? -shift : shift);
                  if (std::abs(corr - bands[b].pos[k]) <= 9) keep = true;
                }
              }
              if (!keep) {
                m = kDropped;
                continue;
              }
            }
            if (tc.count >= kTileCand) {
              if (!strict) {
                overflow = true;
                break;
              }
              // The second try cannot overflow: what exceeds the tile's room is passed over and k
              // still advances, so every tile of the band is filled anew.
              continue;
            }
            tc.pos[tc.count] = static_cast<int16_t>(bands[b].pos[k]);
            tc.thick[tc.count] = bands[b].thick[k];
            ++tc.count;
          }
        }
        if (!overflow) break;
      }
    }
  };
  distribute(false);
  distribute(true);

  // Frame positions.
  std::vector<int> dx(ny), dy(nx);
  long long sumX = 0, sumY = 0;
  const int as = std::abs(g.s);
  for (int k = 0; k < ny; ++k) {
    // With H = 1000, s = 100 and four bands the values are 2, 5, 7 and 10; their mean 6 becomes
    // the left frame position and W - 6 the right one. A negative skew leans the other way and
    // reverses the order.
    dx[k] = g.s >= 0 ? (H * as * (k + 1) / ny) / 10000 : (H * as * (ny - k) / ny) / 10000;
    sumX += dx[k];
  }
  for (int l = 0; l < nx; ++l) {
    dy[l] = g.s >= 0 ? (W * as * (nx - l) / nx) / 10000 : (W * as * (l + 1) / nx) / 10000;
    sumY += dy[l];
  }
  const int frameL = static_cast<int>(sumX / ny), frameR = W - frameL;
  const int frameT = static_cast<int>(sumY / nx), frameB = H - frameT;

  // Bits 1, 2, 4 and 8 stand for the top, right, bottom and left side: set, the side itself bounds
  // the tile's sections; cleared, a candidate already lies on it. Bits 0x10, 0x20, 0x40 and 0x80
  // say for the same sides that a line is to be looked up there.
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) wk.flag[j][i] = 15;

  // CallAddHVTable2: line tables at the merged positions.
  auto merge = [&](bool vertical) {
    MergeTable& mt = vertical ? wk.mergeV : wk.mergeH;
    mt.count = 0;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const TileCand& tc = vertical ? wk.tileV[j][i] : wk.tileH[j][i];
        for (int k = 0; k < tc.count; ++k) {
          const int p = vertical ? g.DeskewX(tc.pos[k], th / 2 + j * th) : g.DeskewY(tw / 2 + i * tw, tc.pos[k]);
          int below = -1;
          for (int q = 0; q < mt.count && mt.pos[q] <= p; ++q) below = q;
          int hit = -1;
          if (below >= 0 && p - mt.pos[below] < 9)
            hit = below;
          else if (below + 1 < mt.count && mt.pos[below + 1] - p < 9)
            hit = below + 1;
          if (hit >= 0) {
            // pos only steers the matching and moves halfway each time, while sum and num keep the
            // true mean for later. 100, 104 and 106 move pos to 102 and then 104, but the mean is
            // 310 / 3 = 103.
            mt.pos[hit] = static_cast<int16_t>((mt.pos[hit] + p) / 2);
            mt.sum[hit] += p;
            ++mt.num[hit];
            continue;
          }
          if (mt.count >= kMerge) TYRTBF_TableError(768);
          for (int q = mt.count; q > below + 1; --q) {
            mt.pos[q] = mt.pos[q - 1];
            mt.sum[q] = mt.sum[q - 1];
            mt.num[q] = mt.num[q - 1];
          }
          mt.pos[below + 1] = static_cast<int16_t>(p);
          mt.sum[below + 1] = p;
          mt.num[below + 1] = 1;
          ++mt.count;
        }
      }
    for (int q = 0; q < mt.count; ++q) mt.pos[q] = static_cast<int16_t>(mt.sum[q] / mt.num[q]);
    _TYR_lineList* list = vertical ? m_pTable->vLines : m_pTable->hLines;
    const int lo = vertical ? frameL : frameT, hi = vertical ? frameR : frameB;
    if (mt.count == 0) {
      NewLineTable(list, lo);
      NewLineTable(list, hi);
      return;
    }
    // A frame line is added only when the first merged line lies more than 22 pixels inside the
    // frame position; a closer one serves as the frame.
    if (mt.pos[0] > lo + 22) NewLineTable(list, lo);
    for (int q = 0; q < mt.count; ++q) {
      if (q + 1 < mt.count && mt.pos[q + 1] - mt.pos[q] < 10) {
        // Means may end up closer together than the positions were when matched; two less than 10
        // apart become one line, 200 and 208 a line at 204.
        NewLineTable(list, (mt.pos[q] + mt.pos[q + 1]) / 2);
        ++q;
      } else {
        NewLineTable(list, mt.pos[q]);
      }
    }
    if (mt.pos[mt.count - 1] < hi - 22) NewLineTable(list, hi);
  };
  merge(true);
  merge(false);

  // Frame skew moves, then the tile borders snap to nearby candidates.
  for (int k = 0; k < ny; ++k) {
    // The distribution read the tile ends, so they may move only now. The right side takes the
    // values in reverse: with 2, 5, 7 and 10 the first row loses 2 on the left and 10 on the
    // right.
    Rect16& a = wk.tile[k][0];
    a.x = static_cast<int16_t>(a.x + dx[k]);
    a.width = static_cast<int16_t>(a.width - dx[k]);
    wk.tile[k][nx - 1].width = static_cast<int16_t>(wk.tile[k][nx - 1].width - dx[ny - 1 - k]);
  }
  for (int l = 0; l < nx; ++l) {
    Rect16& a = wk.tile[0][l];
    a.y = static_cast<int16_t>(a.y + dy[l]);
    a.height = static_cast<int16_t>(a.height - dy[l]);
    wk.tile[ny - 1][l].height = static_cast<int16_t>(wk.tile[ny - 1][l].height - dy[nx - 1 - l]);
  }
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j + 1 < ny; ++j) {
      Rect16 &up = wk.tile[j][i], &dn = wk.tile[j + 1][i];
      const TileCand &cu = wk.tileH[j][i], &cd = wk.tileH[j + 1][i];
      const int border = dn.y - rect.y;
      const int a = cu.count ? border - cu.pos[cu.count - 1] : 1000;
      const int b = cd.count ? cd.pos[0] - border : 1000;
      // The border moves onto the nearer candidate. At 300, with the last candidate above at 292
      // and the first below at 315, it goes to 292: the upper tile has that candidate in its own
      // list and loses bit 4, while the lower one must look the line up and gets 0x10.
      if (a < b && a < 22) {
        up.height = static_cast<int16_t>(up.height - a);
        dn.y = static_cast<int16_t>(dn.y - a);
        dn.height = static_cast<int16_t>(dn.height + a);
        wk.flag[j][i] &= ~4;
        wk.flag[j + 1][i] |= 0x10;
      } else if (b < 22) {
        up.height = static_cast<int16_t>(up.height + b);
        dn.y = static_cast<int16_t>(dn.y + b);
        dn.height = static_cast<int16_t>(dn.height - b);
        wk.flag[j + 1][i] &= ~1;
        wk.flag[j][i] |= 0x40;
      }
    }
    Rect16& top = wk.tile[0][i];
    const TileCand& ct = wk.tileH[0][i];
    // The outer side moves inward only, onto a first candidate at most 21 pixels away; failing
    // that it stays and its line is looked up.
    if (ct.count && ct.pos[0] - (top.y - rect.y) <= 21 && ct.pos[0] >= top.y - rect.y) {
      const int d = ct.pos[0] - (top.y - rect.y);
      top.y = static_cast<int16_t>(top.y + d);
      top.height = static_cast<int16_t>(top.height - d);
      wk.flag[0][i] &= ~1;
    } else {
      wk.flag[0][i] |= 0x10;
    }
    Rect16& bot = wk.tile[ny - 1][i];
    const TileCand& cb = wk.tileH[ny - 1][i];
    const int bottom = bot.y + bot.height - rect.y;
    if (cb.count && bottom - cb.pos[cb.count - 1] <= 21 && cb.pos[cb.count - 1] <= bottom) {
      bot.height = static_cast<int16_t>(bot.height - (bottom - cb.pos[cb.count - 1]));
      wk.flag[ny - 1][i] &= ~4;
    } else {
      wk.flag[ny - 1][i] |= 0x40;
    }
  }
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i + 1 < nx; ++i) {
      Rect16 &lt = wk.tile[j][i], &rt = wk.tile[j][i + 1];
      const TileCand &cl = wk.tileV[j][i], &cr = wk.tileV[j][i + 1];
      const int border = rt.x - rect.x;
      const int a = cl.count ? border - cl.pos[cl.count - 1] : 1000;
      const int b = cr.count ? cr.pos[0] - border : 1000;
      // The same choice for a border between columns: the tile owning the candidate loses its side
      // bit, and the other gets the look-up bit.
      if (a < b && a < 22) {
        lt.width = static_cast<int16_t>(lt.width - a);
        rt.x = static_cast<int16_t>(rt.x - a);
        rt.width = static_cast<int16_t>(rt.width + a);
        wk.flag[j][i] &= ~2;
        wk.flag[j][i + 1] |= 0x80;
      } else if (b < 22) {
        lt.width = static_cast<int16_t>(lt.width + b);
        rt.x = static_cast<int16_t>(rt.x + b);
        rt.width = static_cast<int16_t>(rt.width - b);
        wk.flag[j][i + 1] &= ~8;
        wk.flag[j][i] |= 0x20;
      }
    }
    Rect16& lft = wk.tile[j][0];
    const TileCand& cl = wk.tileV[j][0];
    if (cl.count && cl.pos[0] - (lft.x - rect.x) <= 21 && cl.pos[0] >= lft.x - rect.x) {
      const int d = cl.pos[0] - (lft.x - rect.x);
      lft.x = static_cast<int16_t>(lft.x + d);
      lft.width = static_cast<int16_t>(lft.width - d);
      wk.flag[j][0] &= ~8;
    } else {
      wk.flag[j][0] |= 0x80;
    }
    Rect16& rgt = wk.tile[j][nx - 1];
    const TileCand& cr = wk.tileV[j][nx - 1];
    const int right = rgt.x + rgt.width - rect.x;
    if (cr.count && right - cr.pos[cr.count - 1] <= 21 && cr.pos[cr.count - 1] <= right) {
      rgt.width = static_cast<int16_t>(rgt.width - (right - cr.pos[cr.count - 1]));
      wk.flag[j][nx - 1] &= ~2;
    } else {
      wk.flag[j][nx - 1] |= 0x20;
    }
  }

  // Tile tests.
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const Rect16& t = wk.tile[j][i];
      if (t.width <= 0 || t.height <= 0) continue;
      const int fl = wk.flag[j][i];
      const TileCand &ch = wk.tileH[j][i], &cv = wk.tileV[j][i];
      // These are the band centres used in the merging, so each candidate de-skews to the value it
      // was merged with and finds its line again.
      const int bandCy = th / 2 + j * th, bandCx = tw / 2 + i * tw;
      auto nearestAny = [](const _TYR_lineList* list, int p) -> _TYR_lineTable* {
        _TYR_lineTable* best = nullptr;
        for (int q = 0; q < list->count; ++q)
          if (best == nullptr || std::abs(list->line[q]->position - p) < std::abs(best->position - p))
            best = list->line[q];
        return best;
      };
      auto border = [&](const _TYR_lineList* list, int p) -> _TYR_lineTable* {
        _TYR_lineTable* l = nearestAny(list, p);
        return (l != nullptr && std::abs(l->position - p) < 45) ? l : nullptr;
      };
      _TYR_lineTable* vLine[kTileCand];
      _TYR_lineTable* hLine[kTileCand];
      for (int k = 0; k < cv.count; ++k) vLine[k] = nearestAny(m_pTable->vLines, g.DeskewX(cv.pos[k], bandCy));
      for (int k = 0; k < ch.count; ++k) hLine[k] = nearestAny(m_pTable->hLines, g.DeskewY(bandCx, ch.pos[k]));
      const int tl = t.x - rect.x, tr = t.x + t.width - rect.x, tt = t.y - rect.y, tb = t.y + t.height - rect.y;
      _TYR_lineTable* leftL = (!(fl & 8) || (fl & 0x80)) ? border(m_pTable->vLines, g.DeskewX(tl, bandCy)) : nullptr;
      _TYR_lineTable* rightL = (!(fl & 2) || (fl & 0x20)) ? border(m_pTable->vLines, g.DeskewX(tr, bandCy)) : nullptr;
      _TYR_lineTable* topL = (!(fl & 1) || (fl & 0x10)) ? border(m_pTable->hLines, g.DeskewY(bandCx, tt)) : nullptr;
      _TYR_lineTable* botL = (!(fl & 4) || (fl & 0x40)) ? border(m_pTable->hLines, g.DeskewY(bandCx, tb)) : nullptr;

      // Call_Linetest: sections between the boundaries, one strip a candidate.
      auto run = [&](bool vertical) {
        struct Bound {
          int at;
          _TYR_lineTable* line;
        } bounds[kTileCand + 2];
        int nbnd = 0;
        const TileCand& across = vertical ? ch : cv;  // the section boundaries
        const TileCand& cands = vertical ? cv : ch;
        _TYR_lineTable** acrossLines = vertical ? hLine : vLine;
        _TYR_lineTable** candLines = vertical ? vLine : hLine;
        const int firstBit = vertical ? 1 : 8, lastBit = vertical ? 4 : 2;
        const int firstOn = vertical ? 0x10 : 0x80, lastOn = vertical ? 0x40 : 0x20;
        // A side whose low bit is cleared is left out, because the candidate lying on it is
        // already among the boundaries.
        if (fl & firstBit) bounds[nbnd++] = {vertical ? tt : tl, (fl & firstOn) ? (vertical ? topL : leftL) : nullptr};
        for (int k = 0; k < across.count; ++k) bounds[nbnd++] = {across.pos[k], acrossLines[k]};
        if (fl & lastBit) bounds[nbnd++] = {vertical ? tb : tr, (fl & lastOn) ? (vertical ? botL : rightL) : nullptr};
        int from = 0;
        for (int q = 0; q + 1 < nbnd; ++q) {
          const Bound& s0 = bounds[from];
          const Bound& s1 = bounds[q + 1];
          // Two candidates merged into one line bound no section between them. For the first pair
          // the later one becomes the start; further on the earlier one is kept. Null lines never
          // count as the same.
          if (s0.line != nullptr && s0.line == s1.line) {
            if (q == 0) from = q + 1;
            continue;
          }
          from = q + 1;
          const int limit = vertical ? m_pImage->width : m_pImage->height;
          for (int k = 0; k < cands.count; ++k) {
            // Half the thickness plus a margin of 3 pixels: a thickness of 3 gives 5 each way.
            const int p = cands.pos[k], hw = (cands.thick[k] + 1) / 2 + 3;
            int lo = p - hw, hi = p + hw;
            // Close candidates split the gap so that their strips do not overlap: at 94 and 100
            // with hw = 5 both strips stop at 97.
            if (k > 0 && p - cands.pos[k - 1] < 2 * hw) lo = p - (p - cands.pos[k - 1] + 1) / 2;
            if (k + 1 < cands.count && cands.pos[k + 1] - p < 2 * hw) hi = p + (cands.pos[k + 1] - p) / 2;
            const int origin = vertical ? rect.x : rect.y;
            lo = std::max(lo + origin, 0);
            hi = std::min(hi + origin, limit);
            if (hi <= lo) continue;
            // The strip needs page coordinates to address the image, while the end points passed
            // beside it stay relative to the table.
            const int a0 = (vertical ? rect.y : rect.x) + s0.at, a1 = (vertical ? rect.y : rect.x) + s1.at;
            if (a1 <= a0) continue;
            Rect16 strip;
            if (vertical) {
              strip = {static_cast<int16_t>(lo), static_cast<int16_t>(a0), static_cast<int16_t>(hi - lo),
                       static_cast<int16_t>(a1 - a0)};
              Test_and_AddVline(strip, p, s0.at, p, s1.at, s0.line, s1.line, candLines[k], rect.x);
            } else {
              strip = {static_cast<int16_t>(a0), static_cast<int16_t>(lo), static_cast<int16_t>(a1 - a0),
                       static_cast<int16_t>(hi - lo)};
              Test_and_AddHline(strip, s0.at, p, s1.at, p, s0.line, s1.line, candLines[k], rect.y);
            }
          }
        }
      };
      run(true);
      run(false);
    }
}
