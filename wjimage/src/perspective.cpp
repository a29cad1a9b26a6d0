// Perspective transform: the mapping built from scale, shift, three
// rotations, viewpoint and screen as a product of 4 x 4 matrices (row
// vectors), applied backwards with bilinear sampling.
#include <cmath>
#include <cstring>
#include "argument_checks.h"
#include "geometry_internal.h"
#include "last_error.h"
#include "wjimage/cdib.h"

using namespace wjimage;

// Draws a bitmap as a flat sheet seen in perspective. PerspectLDIB checks its arguments, gets nine
// coefficients of the inverse mapping from PersParam, and computes a source position for each
// target pixel, so the target gets no holes. PersParam chains its steps through matrix, which
// works in a scratch array so that the result may replace an operand. A factor multiplied on the
// right acts later, so reordering those calls changes the picture.
void CDIB::matrix(float a[4][4], float b[4][4], float c[4][4]) {
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
      r[i][j] = sum;
    }
  std::memcpy(c, r, sizeof r);
}

// The coefficients come in threes: out[0..2] give the divisor, out[3..5] the source x and
// out[6..8] the source y, each as factors of X, Y and 1.
void CDIB::PersParam(float out[9], float scaleX, float scaleY, float shiftX, float shiftY, float shiftZ,
                     float angleX, float angleY, float angleZ, float viewpoint, float screen, int halfWidth,
                     int halfHeight) {
  (void)halfHeight;
  // Half the width scales both axes, which keeps the proportions of the picture.
  float f = static_cast<float>(halfWidth);
  auto identity = [](float m[4][4]) {
    std::memset(m, 0, sizeof(float) * 16);
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
  };
  float m[4][4], t[4][4];
  // N: pixels to unit coordinates with y up.
  identity(m);
  m[0][0] = 1 / f;
  m[1][1] = -1 / f;
  identity(t);  // S
  t[0][0] = scaleX;
  t[1][1] = scaleY;
  matrix(m, t, m);
  identity(t);  // T
  t[3][0] = shiftX;
  t[3][1] = shiftY;
  t[3][2] = shiftZ;
  matrix(m, t, m);
  float z = Radians(angleZ), x = Radians(angleX), y = Radians(angleY);
  identity(t);  // Rz
  t[0][0] = std::cos(z);
  t[0][1] = std::sin(z);
  t[1][0] = -std::sin(z);
  t[1][1] = std::cos(z);
  matrix(m, t, m);
  identity(t);  // Rx
  t[1][1] = std::cos(x);
  t[1][2] = std::sin(x);
  t[2][1] = -std::sin(x);
  t[2][2] = std::cos(x);
  matrix(m, t, m);
  identity(t);  // Ry
  t[0][0] = std::cos(y);
  t[0][2] = std::sin(y);
  t[2][0] = -std::sin(y);
  t[2][2] = std::cos(y);
  matrix(m, t, m);
  identity(t);  // V: the viewpoint
  // Turns z into viewpoint - z, the depth as seen from the viewpoint.
  t[2][2] = -1;
  t[3][2] = viewpoint;
  matrix(m, t, m);
  identity(t);  // P: projection on the screen
  // Makes the divisor depth / screen: a point at depth equal to screen keeps its size, one twice
  // as deep is halved.
  t[2][2] = 1 / screen;
  t[2][3] = 1 / screen;
  t[3][2] = -1;
  t[3][3] = 0;
  matrix(m, t, m);
  identity(t);  // D: back to pixels
  t[0][0] = f;
  t[1][1] = -f;
  matrix(m, t, m);
  // H: rows and columns 0, 1 and 3; A = its adjugate.
  const int idx[3] = {0, 1, 3};
  // The sheet lies at z = 0 and the resulting depth is not needed, so row and column 2 drop out.
  float h[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) h[i][j] = m[idx[i]][idx[j]];
  // Taking the indices cyclically builds the sign of each cofactor in.
  auto cof = [&](int r, int c) {
    int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
    return h[r0][c0] * h[r1][c1] - h[r0][c1] * h[r1][c0];
  };
  float a[3][3];
  // The adjugate is the inverse times the determinant, and that factor cancels when the caller
  // divides by w.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = cof(j, i);
  for (int k = 0; k < 3; ++k) {
    out[k] = a[k][2];
    out[3 + k] = a[k][0];
    out[6 + k] = a[k][1];
  }
}

// The angles arrive in the order Y, Z, X, while PersParam takes X, Y, Z. A refused call leaves the
// target untouched.
void CDIB::PerspectLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY,
                        float angleY, float angleZ, float angleX, float shiftX, float shiftY, float shiftZ,
                        float viewpoint, float screen) {
  if (!AllFinite({scaleX, scaleY, angleY, angleZ, angleX, shiftX, shiftY, shiftZ, viewpoint, screen})) {
    SetLastError(kErrFormat);
    return;
  }
  if (!source || !target || source->biSize < 40 || target->biSize < 40 || source->biCompression != BI_RGB ||
      target->biCompression != BI_RGB || source->biBitCount != target->biBitCount || source->biBitCount < 16 ||
      source->biWidth != target->biWidth || std::labs(source->biHeight) != std::labs(target->biHeight) ||
      screen == 0)
    return;
  PixelGrid src(source), dst(target);
  float p[9];
  PersParam(p, scaleX, scaleY, shiftX, shiftY, shiftZ, angleX, angleY, angleZ, viewpoint, screen,
            static_cast<int>(src.HalfW()), static_cast<int>(src.HalfH()));
  bool words = src.Bits() == 16;
  for (long Y = -dst.HalfH(); Y < dst.Height() - dst.HalfH(); ++Y)
    for (long X = -dst.HalfW(); X < dst.Width() - dst.HalfW(); ++X) {
      float fx = static_cast<float>(X), fy = static_cast<float>(Y);
      float w = p[0] * fx + p[1] * fy + p[2];
      int v[3] = {0, 0, 0};
      // Where the divisor is 0 there is no source point, and the pixel is written as 0.
      if (w != 0) BilinearSample(src, source, (p[3] * fx + p[4] * fy + p[5]) / w, (p[6] * fx + p[7] * fy + p[8]) / w, v);
      dst.Set(X, Y, words ? static_cast<uint32_t>(v[0] | (v[1] << 5) | (v[2] << 10))
                          : static_cast<uint32_t>(v[0] | (v[1] << 8) | (v[2] << 16)));
    }
}
