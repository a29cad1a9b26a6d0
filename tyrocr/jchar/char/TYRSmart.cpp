// Outline tracing and direction features over the integer image matrix.
#include "jchar/char/TYRSmart.h"

#include <algorithm>
#include <vector>

namespace {
// Steps run anticlockwise on screen from 0 = right (2 up, 4 left, 6 down); the tracer's modulo-8
// turns depend on this order.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// 16-direction code of a two-point step (rows dy, columns dx, -2 .. 2).
constexpr int kDirection16[5][5] = {
    {6, 5, 4, 3, 2}, {7, 6, 4, 2, 1}, {8, 8, 0, 0, 0}, {9, 10, 12, 14, 15}, {10, 11, 12, 13, 14},
};

constexpr double kBlur[5][5] = {
    {0, 0.0092, 0.0169, 0.0092, 0},
    {0.0092, 0.0573, 0.1054, 0.0573, 0.0092},
    {0.0169, 0.1054, 0.1939, 0.1054, 0.0169},
    {0.0092, 0.0573, 0.1054, 0.0573, 0.0092},
    {0, 0.0092, 0.0169, 0.0092, 0},
};

// Fails without writing once the caller's limit or the store's own capacity is reached.
bool Store(TYRSmart* s, int* count, int limit, int x, int y) {
  if (*count >= limit || *count >= TYRSmart::kPoints) return false;
  s->x[*count] = x;
  s->y[*count] = y;
  ++*count;
  return true;
}
}  // namespace

// The box is inclusive on all four sides; a matrix with no nonzero cell returns 900 and leaves the
// outputs unset.
int nsizeb(const int32_t* matrix, int width, int height, int* left, int* right, int* top, int* bottom) {
  int t = -1, b = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (matrix[y * width + x] != 0) {
        if (t < 0) t = y;
        b = y;
        break;
      }
  if (t < 0) return 900;
  int l = width, r = -1;
  for (int y = t; y <= b; ++y)
    for (int x = 0; x < width; ++x)
      if (matrix[y * width + x] != 0) l = std::min(l, x), r = std::max(r, x);
  *left = l;
  *right = r;
  *top = t;
  *bottom = b;
  return 0;
}

// Follows one outline clockwise around the white side given by `direction`. A closed outline holds
// its start twice, then a (-1, -1) separator; when the store fills up, -1 is returned and the
// points so far remain.
int bdfl8a(int32_t* matrix, int width, int height, TYRSmart* store, int* count, int limit, int x, int y,
           int direction) {
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  auto at = [&](int cx, int cy) -> int32_t {
    if (cx < 0 || cy < 0 || cx >= width || cy >= height) return 0;
    return matrix[cy * width + cx];
  };
  matrix[y * width + x] = -3;
  if (!Store(store, count, limit, x, y)) return -1;
  int search = (direction + 7) % 8;
  for (;;) {
    int found = -1;
    for (int i = 0; i < 8; ++i) {
      const int d = (search - i + 8) % 8;
      if (at(x + kDx[d], y + kDy[d]) != 0) {
        found = d;
        break;
      }
    }
    if (found < 0) break;  // an isolated pixel
    x += kDx[found];
    y += kDy[found];
    if (!Store(store, count, limit, x, y)) return -1;
    int32_t& cell = matrix[y * width + x];
    // The mark -3 ends the walk; every other visited cell becomes 2, which is still black to at()
    // but no longer starts an outline in bdfl8.
    if (cell == -3) break;
    cell = 2;
    // found + 4 points back to the pixel just left, so starting at found + 3 tries that one last:
    // at the tip of a 1-pixel stroke the walk turns round.
    search = (found + 3) % 8;
  }
  return Store(store, count, limit, -1, -1) ? 0 : -1;
}

int bdfl8(int32_t* matrix, int width, int height, TYRSmart* store, int* count, int limit) {
  *count = 0;
  // Outlines start off the border, which keeps the four neighbour reads inside the matrix; the
  // walk itself may still enter border pixels.
  for (int y = 1; y <= height - 2; ++y)
    for (int x = 1; x <= width - 2; ++x) {
      const int32_t* c = matrix + y * width + x;
      if (*c != 1) continue;
      int direction;
      if (c[1] == 0) direction = 0;
      else if (c[-width] == 0) direction = 2;
      else if (c[-1] == 0) direction = 4;
      else if (c[width] == 0) direction = 6;
      else continue;
      if (bdfl8a(matrix, width, height, store, count, limit, x, y, direction) != 0) return -1;
    }
  return 0;
}

// `histogram` needs 8 * g * g entries and `features`, which may be null, 8 * grid * grid.
int fex16to8(const TYRSmart* store, int count, double* features, int width, int height, int32_t* histogram,
             int grid) {
  const int g = 2 * grid - 1;
  if (grid <= 0) return 0;
  const double sx = std::max(1.0, static_cast<double>(width - 1) / g);
  const double sy = std::max(1.0, static_cast<double>(height - 1) / g);
  std::vector<int32_t> counts(static_cast<size_t>(g) * g * 16, 0);
  count = std::min(count, TYRSmart::kPoints);
  for (int i = 0; i + 2 < count; ++i) {
    if (store->x[i] == -1 || store->x[i + 1] == -1 || store->x[i + 2] == -1) continue;
    const int dx = store->x[i + 2] - store->x[i], dy = store->y[i + 2] - store->y[i];
    if (dx < -2 || dx > 2 || dy < -2 || dy > 2) continue;
    const int code = kDirection16[dy + 2][dx + 2];
    // With grid 8 and width 61, g is 15 and sx is 4; x = 60 gives column 15, which the clamp
    // brings back to 14.
    const int row = std::clamp(static_cast<int>(store->y[i] / sy), 0, g - 1);
    const int col = std::clamp(static_cast<int>(store->x[i] / sx), 0, g - 1);
    ++counts[(static_cast<size_t>(row) * g + col) * 16 + code];
  }
  for (int p = 0; p < 8; ++p)
    for (int cell = 0; cell < g * g; ++cell) {
      const int32_t* c = &counts[static_cast<size_t>(cell) * 16];
      // Each step weighs 2 in total: code 4 adds 2 to plane 2, code 3 adds 1 each to planes 1 and
      // 2. Code 15 wraps round to plane 0.
      histogram[p * g * g + cell] = c[(2 * p + 15) % 16] + 2 * c[2 * p] + c[2 * p + 1];
    }
  if (features == nullptr) return 0;
  for (int p = 0; p < 8; ++p)
    for (int r = 0; r < grid; ++r)
      for (int c = 0; c < grid; ++c) {
        double sum = 0;
        for (int ky = -2; ky <= 2; ++ky)
          for (int kx = -2; kx <= 2; ++kx) {
            const int yy = 2 * r + ky, xx = 2 * c + kx;
            // Cells beyond the edge are dropped without rescaling the weights, so border features
            // come out lower for the same density.
            if (yy < 0 || yy >= g || xx < 0 || xx >= g) continue;
            sum += kBlur[ky + 2][kx + 2] * histogram[p * g * g + yy * g + xx];
          }
        features[p * grid * grid + r * grid + c] = sum;
      }
  return 0;
}
