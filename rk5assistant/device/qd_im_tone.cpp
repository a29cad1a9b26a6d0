// Gamma, brightness and contrast curves, the united tone table and its
// application to page images.
#include "device/qd_im_tone.h"

#include <cmath>

namespace {

// Must equal the length of the xs and ys arrays in the Bezier functions, whose loops run to this
// count.
inline constexpr int kSamples = 20;

// One quadratic Bezier piece written into curve[first..last].
void FillBezier(double curve[256], int first, int last, double x0, double y0, double x1, double y1, double x2,
                double y2) {
  double xs[kSamples];
  double ys[kSamples];
  // The curve is given by a parameter, not by x, so it is sampled first and then read at each
  // whole v by interpolation.
  MakeBezierTable(x0, y0, x1, y1, x2, y2, xs, ys);
  for (int v = first; v <= last && v <= 255; ++v) {
    if (v >= 0) curve[v] = BezierValue(xs, ys, v);
  }
}

// The curve read at a fractional position, between its neighbouring entries.
double CurveAt(const double curve[256], double position) {
  if (!(position > 0)) return curve[0];
  // Stops here because the interpolation below reads entry low + 1, which would lie past the table
  // at 255.
  if (position >= 255) return curve[255];
  int low = static_cast<int>(position);
  double frac = position - low;
  return curve[low] + (curve[low + 1] - curve[low]) * frac;
}

uint8_t TableByte(double value) {
  double v = value + 0.5;
  // The negated test also sends NaN to 0, ahead of a cast that is undefined for it.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

void MakeBezierTable(double x0, double y0, double x1, double y1, double x2, double y2, double xs[20],
                     double ys[20]) {
  for (int i = 0; i < kSamples; ++i) {
    // t runs from 0 to 1 in 19 steps, so the first and last samples are the end points themselves
    // and neighbouring pieces meet exactly.
    double t = static_cast<double>(i) / (kSamples - 1);
    double a = (1 - t) * (1 - t);
    double b = 2 * t * (1 - t);
    double c = t * t;
    xs[i] = a * x0 + b * x1 + c * x2;
    ys[i] = a * y0 + b * y1 + c * y2;
  }
}

// Takes the first segment whose right end reaches x and interpolates linearly in it; an x outside
// the samples gets the nearer end's value.
double BezierValue(const double xs[20], const double ys[20], double x) {
  if (x <= xs[0]) return ys[0];
  for (int i = 1; i < kSamples; ++i) {
    if (x <= xs[i]) {
      double span = xs[i] - xs[i - 1];
      if (span <= 0) return ys[i];
      return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / span;
    }
  }
  return ys[kSamples - 1];
}

int32_t MakeGammaTable(const double baseGammas[3], const double gammas[3], double curves[3][256]) {
  if (baseGammas == nullptr || gammas == nullptr || curves == nullptr) return QDIM_STS_PARAM_ERR;
  for (int c = 0; c < 3; ++c) {
    // Written so that NaN is refused as well.
    if (!(baseGammas[c] > 0) || !(gammas[c] > 0)) return QDIM_STS_PARAM_ERR;
  }
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) {
      // The two powers act in turn, together an exponent of 1 / (base x gamma). Values above 1
      // brighten: base 2 with gamma 1 takes 64 to about 127.7, while 0 and 255 stay fixed.
      double g = 255.0 * std::pow(v / 255.0, 1.0 / baseGammas[c]);
      curves[c][v] = 255.0 * std::pow(g / 255.0, 1.0 / gammas[c]);
    }
  }
  return QDIM_STS_SUCCESS;
}

int32_t MakeBrightnessTable(double curve[256], int32_t brightness) {
  if (curve == nullptr || brightness < -127 || brightness > 127) return QDIM_STS_PARAM_ERR;
  const int b = brightness;
  if (b == 0) {
    for (int v = 0; v < 256; ++v) curve[v] = v;
  } else if (b == -127) {
    for (int v = 0; v < 256; ++v) curve[v] = v <= 127 ? 0 : v - 127;
  } else if (b == 127) {
    for (int v = 0; v < 256; ++v) curve[v] = v <= 127 ? v + 128 : 255;
  } else if (b < 0) {
    // The control point lies on the line y = v + b, so the bend runs into the straight part
    // without a kink. For b = -50 it is about (75.7, 25.7), the bend ends at (128, 78), and entry
    // 129 is 79.
    double c = (127.0 - 2.0 * b) / 3.0;
    FillBezier(curve, 0, 128, 0, 0, c, b + c, 128, b + 128);
    for (int v = 129; v < 256; ++v) curve[v] = v + b;
  } else {
    // The mirrored case: a straight shift first, then a bend that reaches 255 only at the end
    // instead of clipping. For b = 50, entry 127 is 177 and the bend goes from (128, 178) by (179,
    // 229) to (255, 255).
    double c = (318.5 - b) * 2.0 / 3.0;
    for (int v = 0; v <= 127; ++v) curve[v] = v + b;
    FillBezier(curve, 128, 255, 128, b + 128, c, b + c, 255, 255);
  }
  return QDIM_STS_SUCCESS;
}

int32_t MakeContrastTable(double curve[256], int32_t contrast) {
  if (curve == nullptr || contrast < -127 || contrast > 127) return QDIM_STS_PARAM_ERR;
  const int k = contrast;
  if (k == 0) {
    for (int v = 0; v < 256; ++v) curve[v] = v;
  } else if (k < 0) {
    // A straight line turning about 127, which maps to itself at every setting; at -127 the slope
    // is 0 and all entries become 127.
    for (int v = 0; v < 256; ++v) curve[v] = (k + 127) / 127.0 * v - k;
  } else if (k == 127) {
    for (int v = 0; v < 256; ++v) curve[v] = v <= 126 ? 0 : (v == 127 ? 127 : 255);
  } else {
    // The S-curve passes through (e, f), (127, 127) and (p, q). For k = 60, h is 30 and the outer
    // points are (93.5, 33.5) and (161.5, 221.5), so the four pieces fill 0..93, 94..127, 128..161
    // and 162..255, each entry once.
    const int h = k / 2;
    const double e = h + 63.5, f = 63.5 - h, p = 191.5 - h, q = h + 191.5;
    const int eLast = static_cast<int>(e);
    const int pLast = static_cast<int>(p);
    // First piece: (0, 0) to (e, f).
    double c1 = e + k - k * e / 127.0;
    double g1 = f - (c1 - e);
    // The control point is where the line from the origin through (c1, g1) meets the line of slope
    // 1 through (e, f). For k = 60 that is about (71.6, 11.6).
    double x = c1 * (e - f) / (c1 - g1);
    double y = x * g1 / c1;
    FillBezier(curve, 0, eLast, 0, 0, x, y, e, f);
    // Second piece: (e, f) to (127, 127).
    double t = (g1 - 128) / (c1 - 128);
    x = (e + 128 - 128 * t - f) / (1 - t);
    // Also on the slope 1 line through (e, f), so the first two pieces share a tangent there. The
    // third and fourth do the same at (p, q).
    y = f + x - e;
    FillBezier(curve, eLast + 1, 127, e, f, x, y, 127, 127);
    // Third piece: (127, 127) to (p, q).
    double a = q + (255 - q) * k / 127.0;
    double bb = p - (a - q);
    t = (a - 128) / (bb - 128);
    x = (p + 128 - 128 * t - q) / (1 - t);
    y = q + x - p;
    FillBezier(curve, 128, pLast, 127, 127, x, y, p, q);
    // Fourth piece: (p, q) to (255, 255).
    x = (p - q) / (1 - (a - 255) / (bb - 255)) + 255;
    y = q + x - p;
    FillBezier(curve, pLast + 1, 255, p, q, x, y, 255, 255);
  }
  return QDIM_STS_SUCCESS;
}

// Gamma comes first; then brightness before contrast when contrast is zero or more, contrast
// before brightness when it is negative. The steps pass fractional values on through CurveAt, and
// rounding happens once, at the end.
void UniteTable(const double contrastCurve[256], const double gammaCurves[3][256], const double brightnessCurve[256],
                bool contrastNotNegative, uint8_t table[QDIM_TONE_TABLE_SIZE]) {
  for (int v = 0; v < 256; ++v) {
    for (int c = 0; c < 3; ++c) {
      double g = gammaCurves[c][v];
      double out = contrastNotNegative ? CurveAt(contrastCurve, CurveAt(brightnessCurve, g))
                                       : CurveAt(brightnessCurve, CurveAt(contrastCurve, g));
      table[3 * v + c] = TableByte(out);
    }
  }
}

int32_t QdIm_MakeTableWithParam(const double baseGammas[3], const double gammas[3], int32_t brightness,
                                int32_t contrast, uint8_t table[QDIM_TONE_TABLE_SIZE]) {
  // The curves are built in local arrays and the table is written last, so a refused parameter
  // leaves the caller's table as it was.
  if (table == nullptr) return QDIM_STS_PARAM_ERR;
  double gammaCurves[3][256];
  double brightnessCurve[256];
  double contrastCurve[256];
  int32_t status = MakeGammaTable(baseGammas, gammas, gammaCurves);
  if (status != QDIM_STS_SUCCESS) return status;
  status = MakeBrightnessTable(brightnessCurve, brightness);
  if (status != QDIM_STS_SUCCESS) return status;
  status = MakeContrastTable(contrastCurve, contrast);
  if (status != QDIM_STS_SUCCESS) return status;
  UniteTable(contrastCurve, gammaCurves, brightnessCurve, contrast >= 0, table);
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_TransImageWithTable(QD_IM_IMAGE* image, const uint8_t table[QDIM_TONE_TABLE_SIZE]) {
  if (image == nullptr || table == nullptr) return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!QdIm_ViewHoldsImage(image)) return QDIM_STS_PARAM_ERR;
  int32_t row = QdIm_RowBytes(image->width, image->bits);
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* p = image->data + static_cast<size_t>(y) * row;
    if (image->bits == 8) {
      // Grey pages use only the first of the three columns, so differing gammas for the other two
      // have no effect on them.
      for (int32_t x = 0; x < image->width; ++x) p[x] = table[3 * p[x]];
    } else {
      for (int32_t x = 0; x < image->width; ++x, p += 3) {
        // Pixels are stored blue, green, red but table columns run red, green, blue, hence 2 - i:
        // a blue byte of 10 reads table[32].
        for (int i = 0; i < 3; ++i) p[i] = table[3 * p[i] + (2 - i)];
      }
    }
  }
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_TransImageWithParam(QD_IM_IMAGE* image, const double baseGammas[3], const double gammas[3],
                                 int32_t brightness, int32_t contrast) {
  uint8_t table[QDIM_TONE_TABLE_SIZE];
  // The table is made before the image is looked at, so a bad tone parameter is reported first and
  // no pixel has changed.
  int32_t status = QdIm_MakeTableWithParam(baseGammas, gammas, brightness, contrast, table);
  if (status != QDIM_STS_SUCCESS) return status;
  return QdIm_TransImageWithTable(image, table);
}

int32_t QdIm_TransYWithTable(const uint8_t table[QDIM_TONE_TABLE_SIZE], int32_t bits, int32_t* level) {
  if (table == nullptr || level == nullptr) return QDIM_STS_PARAM_ERR;
  // Looks up the entries for input level 114, the only one this function reads; an identity table
  // gives 114 back at either depth. With bits other than 24 the first column alone counts, as in
  // QdIm_TransImageWithTable for 8 bits.
  const uint8_t* entry = table + 3 * 114;
  if (bits == 24) {
    *level = static_cast<int32_t>(0.299 * entry[0] + 0.587 * entry[1] + 0.114 * entry[2] + 0.5);
  } else {
    *level = entry[0];
  }
  return QDIM_STS_SUCCESS;
}
