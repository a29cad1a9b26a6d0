// The calibration procedure: a machine of 13 steps that takes the sheet in,
// checks the background, adjusts the LED on-times, samples and checks the
// reference lines, writes on-times and references into the scanner and
// ejects the sheet. It reports its progress after every step call.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "calibration/qd_dv_calib.h"
#include "device/qd_dv_internal.h"

namespace {

// Runs the calibration as a loop over numbered steps, where a step with long work is called
// repeatedly and keeps its place in a sub-step counter. One work record carries the data along:
// the LED step leaves the best on-times, the sampling step collects lines under them, the check
// step reduces these to reference lines, and the save step moves both into the device and the
// scanner. The on-times last written sit in a global table, so two calibrations must not run at
// once. Any status other than 0 ends the loop, and the entry function decides whether the sheet
// still has to be ejected.
constexpr int kComplete = -1;
// The position at which each step begins; the adjustment of the on-times, step 5, runs from 25 to
// 50.
constexpr int kTable[13] = {0, 5, 10, 15, 20, 25, 50, 60, 70, 90, 95, 100, 100};
// The index is also the colour index of the led parameters and names, and for the first three the
// register number.
constexpr int kLedLight[4] = {QD_CALIB_LIGHT_RED, QD_CALIB_LIGHT_GREEN, QD_CALIB_LIGHT_BLUE, QD_CALIB_LIGHT_GREY};
// The index is also the plane number in a shading record, so the line with the light off becomes
// plane 4, the black reference.
constexpr int kCisLight[5] = {QD_CALIB_LIGHT_RED, QD_CALIB_LIGHT_GREEN, QD_CALIB_LIGHT_BLUE, QD_CALIB_LIGHT_GREY,
                              QD_CALIB_LIGHT_OFF};
const char* const kLedName[2][4] = {{"600Red", "600Green", "600Blue", "600GrayS"},
                                    {"300Red", "300Green", "300Blue", "300GrayS"}};

int32_t Pixels(int r) { return r == 0 ? QD_DV_SHADE_PIXELS_600 : QD_DV_SHADE_PIXELS_300; }

// The on-times last written to the scanner, per resolution and face.
int32_t g_current[2][2][6];

// Holds lines of n bytes one after the other and a running sum for each pixel. The sums always
// cover exactly the held lines, so an average needs no pass over the samples.
struct SampleBuffer {
  int32_t n = 0;
  int32_t capacity = 0;
  int32_t held = 0;
  std::vector<uint8_t> lines;
  std::vector<uint32_t> sums;

  // Allocates and may throw; SetUp catches that.
  void Size(int32_t pixels, int32_t lineCapacity) {
    n = pixels;
    capacity = lineCapacity;
    lines.assign(static_cast<size_t>(n) * capacity, 0);
    sums.assign(static_cast<size_t>(n), 0);
    held = 0;
  }
  // Keeps the memory, so a measurement can be repeated without allocating.
  void Clear() {
    held = 0;
    std::fill(lines.begin(), lines.end(), 0);
    std::fill(sums.begin(), sums.end(), 0);
  }
  void Append(const uint8_t* line) {
    // Lines beyond the capacity are ignored, so a buffer that is used again has to be cleared
    // first.
    if (held >= capacity) return;
    std::copy(line, line + n, lines.begin() + static_cast<size_t>(held) * n);
    for (int32_t p = 0; p < n; ++p) sums[p] += line[p];
    ++held;
  }
  // The pixel's samples, sorted.
  std::vector<uint8_t> Sorted(int32_t p) const {
    std::vector<uint8_t> s(static_cast<size_t>(held));
    for (int32_t i = 0; i < held; ++i) s[i] = lines[static_cast<size_t>(i) * n + p];
    std::sort(s.begin(), s.end());
    return s;
  }
};

// The plane pointers in ref lead into the buffers of the same record, so it stays in one place for
// the whole run. Buffers of a face that isn't selected are left empty, and the steps skip that
// face.
struct Work {
  HQDDV device;
  QD_DV_CALIB_PARAM p;
  bool face[2];
  int32_t best[2][2][6];
  QD_DV_RAW_SHADE ref[2][2];
  SampleBuffer bgOff[2][2], bgOn[2][2], platen[2][2], cis[2][2][5], led[2];
  std::vector<uint8_t> line;
  bool ejected = false;

  // Converts the 600 dpi position to the resolution: 144 stays 144 at index 0 and becomes 72 at
  // index 1.
  int32_t First(int r) const { return p.nValidFirst / (r + 1); }
  int32_t Last(int r) const { return p.nValidLast / (r + 1); }

  // Captures count lines of a face into the buffer; shaded lines are
  // cleared outside the valid range to 0, raw ones to 128.
  int32_t Capture(SampleBuffer* buf, int r, int f, int light, int count, bool shaded) {
    for (int i = 0; i < count; ++i) {
      const uint32_t n = static_cast<uint32_t>(Pixels(r));
      // The shaded capture counts faces from 0 and the raw one from 1.
      int32_t status = shaded ? QdCalib_CaptureShadedLine(device, f, light, r, line.data(), n)
                              : QdCalib_CaptureLine(device, f + 1, light, r, line.data(), n, nullptr);
      if (status != 0) return status;
      // A constant fill gives the pixels outside the valid range no spread and no difference, so
      // they don't count in those checks.
      const uint8_t fill = shaded ? 0 : 128;
      for (int32_t x = 0; x < static_cast<int32_t>(n); ++x)
        if (x < First(r) || x >= Last(r)) line[x] = fill;
      buf->Append(line.data());
    }
    return 0;
  }
};

// The number of pixels whose sample spread exceeds the level; -1 without samples.
bool VariationFails(const SampleBuffer& b, int32_t level, int32_t count) {
  // Without samples nothing can be judged, and that counts as a failure.
  if (b.held == 0) return true;
  int32_t over = 0;
  for (int32_t x = 0; x < b.n; ++x) {
    std::vector<uint8_t> s = b.Sorted(x);
    // The samples are sorted, so last minus first is the spread between the brightest and the
    // darkest.
    if (s.back() - s.front() > level) ++over;
  }
  // Reaching the count is already a failure: with 20, 19 pixels pass and 20 fail. The second
  // condition keeps a count of 0 from failing when no pixel is over.
  return over >= count && over >= 1;
}

bool DifferenceFails(const SampleBuffer& a, const SampleBuffer& b, int32_t level, int32_t count) {
  if (a.n != b.n || a.held == 0 || b.held == 0) return true;
  int32_t over = 0;
  for (int32_t x = 0; x < a.n; ++x) {
    // Both averages are cut to whole levels first: sums of 613 and 400 over 5 lines give 122 - 80
    // = 42, which is over a limit of 40.
    const int32_t d = static_cast<int32_t>(a.sums[x] / a.held) - static_cast<int32_t>(b.sums[x] / b.held);
    if (std::abs(d) > level) ++over;
  }
  return over >= count && over >= 1;
}

// Bright runs on the platen; *pos the start of the last counted window.
bool RunFails(const SampleBuffer& b, int32_t level, int32_t run, int32_t count, int32_t* pos) {
  // Takes the brightest sample of each pixel, so one bright line among several is enough.
  std::vector<uint8_t> peak(static_cast<size_t>(b.n), 0);
  for (int32_t x = 0; x < b.n; ++x)
    for (int32_t i = 0; i < b.held; ++i) peak[x] = std::max(peak[x], b.lines[static_cast<size_t>(i) * b.n + x]);
  int32_t found = 0;
  // The windows overlap: 8 bright pixels in a row with a run of 6 count as 3 windows. The position
  // isn't set when none is found.
  for (int32_t x = 0; x + run <= b.n; ++x) {
    bool all = true;
    for (int32_t i = x; i < x + run && all; ++i) all = peak[i] >= level;
    if (all) {
      ++found;
      *pos = x;
    }
  }
  return found >= count && found >= 1;
}

// Writes an on-time for a light into the current record and the scanner.
int32_t WriteOnTime(Work& w, int r, int f, int c, int32_t t) {
  int32_t* cur = g_current[r][f];
  // The colours use registers 0 to 2. Grey uses 3 to 5 and is divided below.
  if (c < 3) {
    cur[c] = t;
    return QdCalib_WriteRegister(w.device, f, c, r, t);
  }
  // The grey time is shared out in the ratio of the colour times, so these must be adjusted first.
  // Times of 3000, 2000 and 1000 split 4000 into 2000, 1333 and 667; blue takes the remainder, so
  // the parts always add up to the whole. If the colour times are all 0, each light gets about a
  // third.
  const int32_t sum = cur[0] + cur[1] + cur[2];
  const int32_t red = sum > 0 ? t * cur[0] / sum : t / 3;
  const int32_t green = sum > 0 ? t * cur[1] / sum : t / 3;
  const int32_t parts[3] = {red, green, t - red - green};
  for (int i = 0; i < 3; ++i) {
    cur[3 + i] = parts[i];
    int32_t status = QdCalib_WriteRegister(w.device, f, 3 + i, r, parts[i]);
    if (status != 0) return status;
  }
  return 0;
}

int32_t StepBackground(Work& w, int* sub) {
  // The comma expression marks the step as complete and returns 0.
  if (!w.p.bCheckBackground) return *sub = kComplete, 0;
  // The first call does no work, so the progress receiver is told of this step before the long
  // captures begin.
  if (*sub == 0) return *sub = 1, 0;
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      if (!w.face[f]) continue;
      w.bgOff[r][f].Clear();
      w.bgOn[r][f].Clear();
      int32_t status = w.Capture(&w.bgOff[r][f], r, f, QD_CALIB_LIGHT_OFF, w.p.nBgSamples, false);
      if (status == 0) status = w.Capture(&w.bgOn[r][f], r, f, QD_CALIB_LIGHT_GREY, w.p.nBgSamples, false);
      if (status != 0) return status;
      if (VariationFails(w.bgOff[r][f], w.p.nBgVarLimit, w.p.nBgVarCount)) return QDDV_STS_CALIB_BG_OFF + f;
      if (VariationFails(w.bgOn[r][f], w.p.nBgVarLimit, w.p.nBgVarCount)) return QDDV_STS_CALIB_BG_ON + f;
      // The background has to look the same with the light on as with it off; a lit average that
      // moves away from the dark one by more than the limit means that something reflects.
      if (DifferenceFails(w.bgOff[r][f], w.bgOn[r][f], w.p.nBgDiffLimit, w.p.nBgDiffCount))
        return QDDV_STS_CALIB_BG_DIFF + f;
    }
  *sub = kComplete;
  return 0;
}

int32_t StepLed(Work& w, int* sub) {
  const int a = *sub;
  // One counter holds four positions, the face changing fastest, then the light, the resolution
  // and the point. 13 stands for point 0, 300 dpi, blue, back face. Grey comes after the three
  // colours, as its split needs.
  const int point = a / 16, r = (a / 8) % 2, c = (a / 2) % 4, f = a % 2;
  if (w.face[f]) {
    const QD_DV_LED_ENTRY& e = w.p.led[r][c];
    int32_t t = e.nStartTime;
    SampleBuffer& buf = w.led[r];
    for (int k = 0; k < 3; ++k) {
      const int32_t s = e.nStep[k];
      const int32_t target = e.nTarget[k];
      // The previous pass may have left the range by one step, so the time is brought back in. The
      // inner max keeps the bounds of clamp in order even if the minimum was set above the
      // maximum.
      t = std::clamp(t, e.nMinTime, std::max(e.nMinTime, e.nMaxTime));
      for (;;) {
        int32_t status = WriteOnTime(w, r, f, c, t);
        if (status != 0) return status;
        // The buffer holds just one measurement and is shared by both faces; without clearing, the
        // new lines would be ignored.
        buf.Clear();
        status = w.Capture(&buf, r, f, kLedLight[c], w.p.nLedSamples, false);
        if (status != 0) return status;
        uint32_t m = 0;
        // The brightest pixel decides, with its average rounded up: a sum of 715 over 3 lines is
        // 238.3 and counts as 239.
        for (int32_t x = 0; x < buf.n; ++x) m = std::max(m, (buf.sums[x] + buf.held - 1) / buf.held);
        // A rising pass ends above the target and a falling one below it; the next pass starts
        // from there with its own step.
        if ((s > 0 && m > static_cast<uint32_t>(target)) || (s < 0 && m < static_cast<uint32_t>(target))) break;
        if (s == 0) break;  // a zero step would measure the same on-time for ever
        t += s;
        // Leaving here means that the out-of-range time was never written; the scanner keeps the
        // last one inside the range.
        if (t < e.nMinTime || t > e.nMaxTime) break;
      }
    }
    if (t > e.nMaxTime)
      QdCd_PrintHistory(&w.device->channel.history, ';', "CCalibration::LedOnTime is Upper:Light=%s iTime=%d",
                        kLedName[r][c], e.nMaxTime);
    else if (t < e.nMinTime)
      QdCd_PrintHistory(&w.device->channel.history, ';', "CCalibration::LedOnTime is Lower:Light=%s iTime=%d",
                        kLedName[r][c], e.nMinTime);
    if (c == 3) {
      const int32_t* cur = g_current[r][f];
      int32_t* best = w.best[r][f];
      // The point that needed the least colour time in total wins. All six times are copied
      // together because the grey split was made from these colour times.
      if (cur[0] + cur[1] + cur[2] < best[0] + best[1] + best[2]) std::copy(cur, cur + 6, best);
    }
  }
  *sub = a + 1;
  if (c == 3 && f == 1) {
    int32_t status = QdCalib_SheetMove(w.device, w.p.nLedMove);
    if (status != 0) return status;
    if (point == w.p.nLedPoints - 1) *sub = kComplete;
  }
  return 0;
}

// After the adjustment the scanner holds the times of the last measurement, not the best ones.
// This puts the best ones in place before the references are sampled.
int32_t StepWriteBest(Work& w) {
  static const int kOrder[6] = {3, 4, 5, 0, 1, 2};
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      if (!w.face[f]) continue;
      for (int reg : kOrder) {
        int32_t status = QdCalib_WriteRegister(w.device, f, reg, r, w.best[r][f][reg]);
        if (status != 0) return status;
      }
    }
  return 0;
}

int32_t StepCisSampling(Work& w, int* sub) {
  const int a = *sub;
  // Each call takes one light for all selected faces and resolutions; five calls make up a point.
  const int kind = a % 5, point = a / 5;
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      if (!w.face[f]) continue;
      // The buffer isn't cleared between points, so it gathers them all: 3 samples at 7 points
      // fill its 21 lines.
      int32_t status = w.Capture(&w.cis[r][f][kind], r, f, kCisLight[kind], w.p.nCisSamples, false);
      if (status != 0) return status;
    }
  *sub = a + 1;
  // The sheet moves only after the fifth light, so all lights of a point see the same place.
  if (kind == 4) {
    int32_t status = QdCalib_SheetMove(w.device, w.p.nCisMove);
    if (status != 0) return status;
    if (point == w.p.nCisPoints - 1) *sub = kComplete;
  }
  return 0;
}

int32_t StepCisCheck(Work& w) {
  QD_CD_HISTORY* history = &w.device->channel.history;
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      if (!w.face[f]) continue;
      for (int k = 0; k < 5; ++k) {
        const SampleBuffer& b = w.cis[r][f][k];
        for (int32_t x = 0; x < b.n; ++x) {
          if (x < w.First(r) || x >= w.Last(r) || b.held == 0) {
            w.ref[r][f].pData[k][x] = 0xFF;
          } else {
            std::vector<uint8_t> s = b.Sorted(x);
            // The middle sample becomes the reference, the eleventh of 21, so a few outlying
            // values don't shift it as they would an average.
            w.ref[r][f].pData[k][x] = s[s.size() / 2];
          }
        }
      }
    }
  // Tested in the order black, grey, red, green, blue; the statuses below stand in the same order,
  // two apart to leave room for the face.
  static const int kVarKinds[5] = {4, 3, 0, 1, 2};
  static const int32_t kVarStatus[5] = {QDDV_STS_CALIB_CIS_VAR_BLACK, QDDV_STS_CALIB_CIS_VAR_WHITE,
                                        QDDV_STS_CALIB_CIS_VAR_RED, QDDV_STS_CALIB_CIS_VAR_RED + 2,
                                        QDDV_STS_CALIB_CIS_VAR_RED + 4};
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      if (!w.face[f]) continue;
      for (int i = 0; i < 5; ++i)
        if (VariationFails(w.cis[r][f][kVarKinds[i]], w.p.nCisVarLimit, w.p.nCisVarCount)) return kVarStatus[i] + f;
    }
  static const int kRangeKinds[4] = {0, 1, 2, 3};
  static const char* const kRangeName[4] = {"Red", "Green", "Blue", "White"};
  static const int32_t kRangeStatus[4] = {QDDV_STS_CALIB_RED_RANGE, QDDV_STS_CALIB_RED_RANGE + 2,
                                          QDDV_STS_CALIB_RED_RANGE + 4, QDDV_STS_CALIB_WHITE_RANGE};
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      if (!w.face[f]) continue;
      QD_DV_RAW_SHADE& ref = w.ref[r][f];
      uint8_t* black = ref.pData[4];
      int32_t over = 0;
      // Only the valid range is tested, so the 255 filled in around it doesn't count.
      for (int32_t x = w.First(r); x < w.Last(r); ++x) {
        if (black[x] <= w.p.nBlackUpper) continue;
        if (over++ == 0)
          QdCd_PrintHistory(history, ';', "CCalibration::Cis Black Level is Upper:ResoType=%d Face=%d Pos=%d Level=%d",
                            r, f, x, black[x]);
      }
      // Here the count itself is still allowed: with 20, the 21st pixel fails, unlike in
      // VariationFails.
      if (over > w.p.nBlackCount) return QDDV_STS_CALIB_BLACK_UPPER + f;
      for (int i = 0; i < 4; ++i) {
        uint8_t* white = ref.pData[kRangeKinds[i]];
        int32_t under = 0;
        for (int32_t x = w.First(r); x < w.Last(r); ++x) {
          // The distance between white and black must reach the limit: 95 over 40 is 55 and too
          // little for 60.
          if (white[x] - black[x] >= w.p.nRangeLimit) continue;
          if (under++ == 0)
            QdCd_PrintHistory(history, ';', "CCalibration::Cis %s Level is Lower:ResoType=%d Face=%d Pos=%d Level=%d",
                              kRangeName[i], r, f, x, white[x]);
          // A white reference at or below black would make a useless gain.
          if (white[x] <= black[x]) white[x] = static_cast<uint8_t>(std::min(255, black[x] + 1));
        }
        if (under > w.p.nRangeCount) return kRangeStatus[i] + f;
      }
    }
  return 0;
}

int32_t StepSave(Work& w) {
  HQDDV d = w.device;
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) std::copy(w.best[r][f], w.best[r][f] + 6, d->calibration + r * 12 + f * 6);
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      if (!w.face[f]) continue;
      QD_DV_RAW_SHADE& raw = d->rawShade[r][f];
      // The copy has its own memory, so the plane pointers are set anew below; those in the work
      // record would dangle once it is freed. A face that wasn't selected keeps the shading read
      // in step 1, which the later write of both faces needs.
      raw.buffer = w.ref[r][f].buffer;
      raw.nCount = w.ref[r][f].nCount;
      for (int k = 0; k < 5; ++k) raw.pData[k] = raw.buffer.data() + static_cast<size_t>(k) * raw.nCount;
    }
  // The raw references have changed, so anything computed from the old ones no longer applies.
  d->shadeComputed = false;
  // The registers are written before they are stored, and the first status other than 0 stops the
  // sequence.
  int32_t status = QdCalib_WriteRegisters(d);
  if (status == 0) status = QdCalib_StoreRegisters(d);
  if (status == 0) status = QdCalib_WriteShading(d);
  return status;
}

int32_t StepPlaten(Work& w) {
  if (!w.p.bCheckPlaten) return 0;
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      if (!w.face[f]) continue;
      SampleBuffer& b = w.platen[r][f];
      b.Clear();
      // The sheet is out by now, so the lines show the platen itself, shaded with the references
      // saved in step 9.
      int32_t status = w.Capture(&b, r, f, QD_CALIB_LIGHT_GREY, w.p.nPlatenSamples, true);
      if (status != 0) return status;
      int32_t pos = 0;
      // The run is given in 600 dpi pixels: 6 becomes 3 at 300 dpi, the same width on the platen.
      if (RunFails(b, w.p.nPlatenLevel, w.p.nPlatenRun / (r + 1), w.p.nPlatenCount, &pos)) {
        QdCd_PrintHistory(&w.device->channel.history, ';', "CCalibration::Platen is Upper:ResoType=%d Face=%d Pos=%d",
                          r, f, pos);
        return QDDV_STS_CALIB_PLATEN + f;
      }
    }
  return 0;
}

int32_t RunStep(Work& w, int step, int* sub) {
  int32_t status = 0;
  switch (step) {
    case 1:
      status = QdCalib_ReadRegisters(w.device);
      if (status == 0) status = QdDv_ReadShading(w.device);
      break;
    case 2: status = QdCalib_SheetIn(w.device); break;
    // Steps 3, 5 and 7 set the sub-step themselves and return directly; the others are complete
    // after one call.
    case 3: return StepBackground(w, sub);
    case 4: status = QdCalib_SheetMove(w.device, w.p.nStartMove); break;
    case 5: return StepLed(w, sub);
    case 6: status = StepWriteBest(w); break;
    case 7: return StepCisSampling(w, sub);
    case 8: status = StepCisCheck(w); break;
    case 9: status = StepSave(w); break;
    case 10:
      status = QdCalib_SheetOut(w.device);
      // Set even if the command failed, so the entry function doesn't eject a second time. A
      // failed ejection matters only when the platen check follows, which needs the sheet gone.
      w.ejected = true;
      if (!w.p.bCheckPlaten) status = 0;
      break;
    case 11: status = StepPlaten(w); break;
    default: break;
  }
  *sub = kComplete;
  return status;
}

bool SetUp(Work& w) {
  // All buffers are allocated before the first command, so a lack of memory shows while the sheet
  // is still outside.
  try {
    for (int r = 0; r < 2; ++r) {
      const int32_t n = Pixels(r);
      w.led[r].Size(n, w.p.nLedSamples);
      for (int f = 0; f < 2; ++f) {
        // Side 0 selects both faces; 1 and 2 select the face with index 0 and 1.
        const int32_t s = w.p.nSide == 0 || w.p.nSide == f + 1 ? 1 : 0;
        w.face[f] = s != 0;
        if (!w.face[f]) continue;
        w.bgOff[r][f].Size(n, w.p.nBgSamples);
        w.bgOn[r][f].Size(n, w.p.nBgSamples);
        w.platen[r][f].Size(n, w.p.nPlatenSamples);
        for (SampleBuffer& b : w.cis[r][f]) b.Size(n, w.p.nCisSamples * w.p.nCisPoints);
        QD_DV_RAW_SHADE& ref = w.ref[r][f];
        ref.buffer.assign(static_cast<size_t>(n) * 5, 0);
        ref.nCount = n;
        for (int k = 0; k < 5; ++k) ref.pData[k] = ref.buffer.data() + static_cast<size_t>(k) * n;
      }
    }
    w.line.assign(QD_CALIB_LINE_READ_MAX, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      // The start values have the largest permitted colour total, 3 * 7500 at 600 dpi, so any set
      // with a smaller total replaces them. The grey parts add up to one full on-time.
      const int32_t t = r == 0 ? 7500 : 3750;
      const int32_t g = r == 0 ? 2500 : 1250;
      const int32_t start[6] = {t, t, t, g, g, g};
      std::copy(start, start + 6, w.best[r][f]);
    }
  return true;
}

int32_t RunMachine(Work& w, const QdDvCalibProgress& progress) {
  int step = 0, sub = 0;
  for (;;) {
    int32_t status = RunStep(w, step, &sub);
    const bool complete = sub == kComplete;
    const int next = std::min(step + 1, 12);
    // Within a step the sub-step is added to its start but never passes the start of the next:
    // sub-step 7 of step 5 gives 32, and 25 or more stays at 50.
    const int position = complete ? (step == 12 ? 100 : kTable[next])
                                  : std::min(kTable[step] + sub, kTable[next]);
    // Called before the status is looked at, so a failing step is reported too. An empty receiver
    // is allowed.
    const bool stop = progress && progress(position, complete ? next : step);
    if (status != 0) return status;
    if (step == 12) return 0;
    // A stop is honoured up to step 8. From step 9 on the scanner is being written, and breaking
    // off would leave it with a partly saved calibration.
    if (stop && step < 9) return QDDV_STS_CALIB_CANCELLED;
    if (complete) step = next, sub = 0;
  }
}

}  // namespace

int32_t QdDv_ReqCalibration(HQDDV device, const QD_DV_CALIB_PARAM* param, const QdDvCalibProgress& progress) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_ReqCalibration");
  errno = 0;
  auto w = std::make_unique<Work>();
  w->device = device;
  int32_t status = 0;
  QdDv_GetDefaultCalibrationParam(&w->p);
  // Without parameters the defaults apply. Invalid ones end the call before any command is sent.
  if (param) {
    if (QdDv_IsValidCalibrationParam(*param)) w->p = *param;
    else status = QDDV_STS_PARAM_ERR;
  }
  if (status == 0 && !SetUp(*w)) status = QDDV_STS_MEM_ALLOC_ERR;
  if (status == 0) {
    status = RunMachine(*w, progress);
    // The check failures share their upper 24 bits: 0x20313021 masked gives 0x20313000.
    const bool failedCheck = (static_cast<uint32_t>(status) & 0xFFFFFF00u) == 0x20313000u;
    // After a failed check or a stop the sheet is still inside and is ejected here; a platen
    // failure comes after the ejection. Other errors leave it where it is. The result of this
    // command is ignored, so the caller sees the original status.
    if ((failedCheck && !w->ejected) || status == QDDV_STS_CALIB_CANCELLED) QdCalib_SheetOut(device);
  }
  w.reset();
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_ReqCalibration");
}
