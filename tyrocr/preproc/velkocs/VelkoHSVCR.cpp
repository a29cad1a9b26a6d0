/*
 * Maps pixels to bytes by their distance to the nearest of a few colours sampled from the page
 * itself, so that sampled colours come out light and others darker. Each conversion samples afresh
 * before the inherited conversion runs, because the pixel mapping reads the table the sampling
 * leaves. Distances use whole numbers and a cosine table filled at construction.
 */
#include "preproc/velkocs/VelkoHSVCR.h"

#include <algorithm>
#include <cmath>

VelkoHSVCR::VelkoHSVCR() {
  for (int i = 0; i < 360; ++i) m_cos100[i] = static_cast<int32_t>(std::trunc(100 * std::cos(i * M_PI / 180)));
  m_bIgnoreGround = true;
  m_nVarThresh = 1;
  m_nBlockVarThresh = 25;
  m_nWholeSetting = 0;
}

// Hue is worked out in hundredths of a degree and cut to whole degrees: (200, 0, 100) gives -3000,
// wrapped to 33000, so 330.
void VelkoHSVCR::RGBtoHSV(int red, int green, int blue, int* hue, int* saturation, int* value) {
  const int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
  *value = mx;
  if (mx == mn) {
    *hue = 0;
    *saturation = 0;
    return;
  }
  *saturation = mx - mn;
  int h;
  if (red == mx) h = 6000 * (green - blue) / (mx - mn);
  else if (green == mx) h = 6000 * (blue - red) / (mx - mn) + 12000;
  else h = 6000 * (red - green) / (mx - mn) + 24000;
  if (h < 0) h += 36000;
  if (h > 36000) h -= 36000;
  *hue = h / 100;
}

int VelkoHSVCR::CalcHSVDist(const int* a, const int* b) const {
  // The difference is brought into 0..359 because it indexes the cosine table: from 350 to 10 is
  // -340, which becomes 20.
  int delta = b[0] - a[0];
  if (delta < 0) delta += 360;
  delta %= 360;
  const int64_t sa = a[1], sb = b[1], dv = b[2] - a[2];
  return static_cast<int>(2 * (sb * (50 * sb - sa * m_cos100[delta]) + 50 * (dv * dv + sa * sa)));
}

int VelkoHSVCR::CalcHSVDist(unsigned char r1, unsigned char g1, unsigned char b1, unsigned char r2, unsigned char g2,
                            unsigned char b2) const {
  int a[3], b[3];
  RGBtoHSV(r1, g1, b1, &a[0], &a[1], &a[2]);
  RGBtoHSV(r2, g2, b2, &b[0], &b[1], &b[2]);
  return CalcHSVDist(a, b);
}

void VelkoHSVCR::SetCenterRGB(const _TYR_DROPCOLOR& color) {
  RGBtoHSV(color.r, color.g, color.b, &m_nHue, &m_nSat, &m_nVal);
  IVelkoCsImp::SetCenterRGB(color);
  SetBlockVarThresh(0);
}

// Holds for dark pixels with little colour, which Learn must not take for background.
bool VelkoHSVCR::IsGrayColor(const unsigned char* p) const {
  if (p[0] > m_cDark || p[1] > m_cDark || p[2] > m_cDark) return false;
  int h, s, v;
  RGBtoHSV(p[2], p[1], p[0], &h, &s, &v);
  return s < m_cGraySat && v < 128;
}

void VelkoHSVCR::Learn() {
  m_nLearnt = 0;
  const int w = m_clip.Width(), h = m_clip.Height();
  int left = 5 * w / 6 + m_cMargin, top = w / 50 + m_cMargin, right = w - (w / 10 + m_cMargin),
      bottom = h / 10 - m_cMargin;
  left = std::max(left, 0), top = std::max(top, 0), right = std::min(right, w), bottom = std::min(bottom, h);
  // Small areas leave the window empty: a height of 200 gives bottom 10, and top is at least 10.
  // The top right quarter is used instead.
  if (left >= right || top >= bottom) {
    left = w / 2, top = 0, right = w, bottom = h / 2;
  }
  const int bytes = m_nBitCount == 24 ? 3 : m_nBitCount == 32 ? 4 : 1;
  int hsv[3] = {0, 0, 0};
  // Window rows count from the area's visual top: on a bottom-up page that
  // is the area's last stored row, so the window stays inside the area.
  for (int y = top; y < bottom; ++y) {
    const int row = m_clip.Top() + (m_bTopDown ? y : h - 1 - y);
    const unsigned char* r = ImageRow(row);
    for (int x = left; x < right; ++x) {
      const unsigned char* p = r + static_cast<size_t>(m_clip.Left() + x) * bytes;
      if (bytes >= 3) RGBtoHSV(p[2], p[1], p[0], &hsv[0], &hsv[1], &hsv[2]);
      bool near = false;
      // The limit is 100 * 50 * 50, so a pixel within 50 of a learnt colour adds nothing. Entries
      // are the first pixel met, not an average.
      for (int k = 0; k < m_nLearnt && !near; ++k) near = CalcHSVDist(m_learnt[k], hsv) < m_nThClusterDist;
      if (near) continue;
      if (bytes >= 3 && IsGrayColor(p)) continue;
      std::copy(hsv, hsv + 3, m_learnt[m_nLearnt]);
      // The table has ten places, so sampling must stop here.
      if (++m_nLearnt == 10) return;
    }
  }
}

void VelkoHSVCR::Conv2SingleCh(tagTYR_IMAGE* out, int offset) {
  Learn();
  IVelkoCsImp::Conv2SingleCh(out, offset);
}

unsigned char VelkoHSVCR::Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const {
  const unsigned char px[3] = {blue, green, red};
  return Convert1Pix(px);
}

unsigned char VelkoHSVCR::Convert1Pix(const unsigned char* p) const {
  int hsv[3];
  RGBtoHSV(p[2], p[1], p[0], &hsv[0], &hsv[1], &hsv[2]);
  if (hsv[1] <= 25 && hsv[2] >= 216) return 255;
  // Without this, d would keep its starting maximum and overflow in the scaling below.
  if (m_nLearnt == 0) return 255;
  int64_t d = INT64_MAX;
  for (int k = 0; k < m_nLearnt; ++k) d = std::min<int64_t>(d, CalcHSVDist(m_learnt[k], hsv));
  // A distance of 100 gives d = 1000000, scaled 19 and result 236; from about 360 on the result is
  // 0.
  const int64_t scaled = 2 * ((128 * d) / 100) / (2 * 255 * 255);
  return static_cast<unsigned char>(255 - std::min<int64_t>(255, scaled));
}

IVelkoCs* VelkoHSVCRCreator::Create() { return new VelkoHSVCR(); }
