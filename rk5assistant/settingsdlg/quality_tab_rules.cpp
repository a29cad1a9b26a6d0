/*
 * Decides which control groups of the image-quality page are enabled for a scan mode and gamma
 * choice, converts profile keys to and from their slider and text forms, and draws the gamma
 * curves. A field resolves to one key of the profile handed in, either an int or a gamma double,
 * and that kind decides how its value is read, clamped and scaled. Nothing is kept between calls:
 * the caller passes in the profile and, for the enable rules, the previous state.
 */
#include "settingsdlg/quality_tab_rules.h"

#include <QPainter>
#include <QPen>
#include <cmath>

#include "settings/settings_text.h"
#include "settingsdlg/field_values.h"

namespace {

// Rows stand in QualityField order, since the enum value is the index. The maximum lies page - 1
// above the key's limit: the threshold reaches 259 - 5 + 1 = 255, a gamma 54 - 5 + 1 = 50 tenths,
// which is 5.0.
const QualitySliderRange kRanges[Q_FIELD_COUNT] = {
    {1, 7, 1, 1, false, false},      {1, 7, 1, 1, false, false},     {1, 259, 5, 4, false, false},
    {-127, 131, 5, 4, true, false},  {-127, 131, 5, 4, true, false}, {1, 54, 5, 3, false, true},
    {1, 54, 5, 3, false, true},      {1, 54, 5, 3, false, true},     {1, 54, 5, 3, false, true}};

// Null for a gamma field, which is how callers tell the two kinds apart; GammaKey is the exact
// complement.
int* IntKey(ProfileInfo& p, QualityField f) {
  switch (f) {
    case Q_DENSITY: return &p.ColorDensity;
    case Q_RATIO: return &p.ColorRatio;
    case Q_THRESHOLD: return &p.BwThreshold;
    case Q_BRIGHTNESS: return &p.Brightness;
    case Q_CONTRAST: return &p.Contrast;
    default: return nullptr;
  }
}

double* GammaKey(ProfileInfo& p, QualityField f) {
  switch (f) {
    case Q_GAMMA_MASTER: return &p.GammaMaster;
    case Q_GAMMA_RED: return &p.GammaRed;
    case Q_GAMMA_GREEN: return &p.GammaGreen;
    case Q_GAMMA_BLUE: return &p.GammaBlue;
    default: return nullptr;
  }
}

// Value limits of the integer keys (the typed text is clamped to them).
void IntLimits(QualityField f, int* low, int* high) {
  *low = f == Q_BRIGHTNESS || f == Q_CONTRAST ? -127 : 1;
  *high = f == Q_DENSITY || f == Q_RATIO ? 7 : f == Q_THRESHOLD ? 255 : 127;
}

}  // namespace

const QualitySliderRange& QualityRange(QualityField field) {
  return kRanges[field];
}

// Relies on the gamma fields standing last in the enum; a new integer field must go before
// Q_GAMMA_MASTER.
bool IsGammaField(QualityField field) {
  return field >= Q_GAMMA_MASTER;
}

QualityTabState UpdateQualityTab(const ProfileInfo& p, const QualityTabState& previous) {
  QualityTabState s;
  const int mode = p.ScanMode;
  s.density = mode == 3;
  s.threshold = mode == 0;
  s.brightness = s.contrast = mode == 1 || mode == 2 || mode == 3;
  s.dropOut = mode == 0 || mode == 1;
  if (mode < 1 || mode > 3) return s;  // bi-level: no gamma at all
  s.gammaRadio[0] = s.gammaRadio[1] = true;
  s.gammaRadio[2] = mode == 2;
  if (p.Gamma == 1) {
    s.masterGroup = true;
  } else if (p.Gamma == 2) {
    if (mode == 2) {
      s.customGroup = true;
    } else {
      // Custom gamma outside mode 2 decides nothing here, so both groups stay as the caller last
      // had them.
      s.masterGroup = previous.masterGroup;
      s.customGroup = previous.customGroup;
    }
  }
  return s;
}

int QualitySliderValue(const ProfileInfo& profile, QualityField field) {
  ProfileInfo& p = const_cast<ProfileInfo&>(profile);
  if (int* key = IntKey(p, field)) return *key;
  // Tenths are cut, not rounded: a typed 2.25 puts the slider at 22.
  return static_cast<int>(*GammaKey(p, field) * 10);
}

std::string QualityFieldText(const ProfileInfo& profile, QualityField field) {
  ProfileInfo& p = const_cast<ProfileInfo&>(profile);
  if (int* key = IntKey(p, field)) return std::to_string(*key);
  return FormatFixed(*GammaKey(p, field), 1);
}

bool SetQualityText(ProfileInfo& p, QualityField field, const std::string& text) {
  if (double* gamma = GammaKey(p, field)) {
    *gamma = ClampDouble(ReadDecimalFraction(text), 0.1, 5.0);
    return true;
  }
  if (field == Q_THRESHOLD && text.empty()) return false;
  int low, high;
  IntLimits(field, &low, &high);
  *IntKey(p, field) = ClampInt(ReadDecimalInt(text), low, high);
  return true;
}

void SetQualitySlider(ProfileInfo& p, QualityField field, int position) {
  const QualitySliderRange& r = kRanges[field];
  // Clamps to the reachable maximum, not the table's: position 259 for the threshold becomes 255.
  position = ClampInt(position, r.minimum, r.maximum - r.page + 1);
  if (double* gamma = GammaKey(p, field)) {
    *gamma = position / 10.0;
  } else {
    // The slider reaches the key's limits exactly.
    *IntKey(p, field) = position;
  }
}

bool StepGamma(ProfileInfo& p, QualityField field, int step) {
  double* gamma = GammaKey(p, field);
  if (gamma == nullptr) return false;
  // Steps on whole tenths, so finer typed digits are dropped first: 1.25 goes up to 1.3 and down
  // to 1.1.
  const int position = static_cast<int>(*gamma * 10) + (step < 0 ? -1 : step > 0 ? 1 : 0);
  const double value = position / 10.0;
  // The small tolerance keeps the end values 0.1 and 5.0 themselves acceptable despite binary
  // rounding.
  if (value < 0.1 - 1e-9 || value > 5.0 + 1e-9) return false;
  *gamma = value;
  return true;
}

// Leaves the scan mode, the paper, the name and the Type of w alone; marking the profile as
// changed is up to the caller.
void ResetQualitySettings(ProfileInfo& w, const ProfileInfo& t) {
  w.ColorDensity = t.ColorDensity;
  w.ColorRatio = t.ColorRatio;
  w.BwThreshold = t.BwThreshold;
  w.Brightness = t.Brightness;
  w.Contrast = t.Contrast;
  w.DropOutColor = t.DropOutColor;
  w.Gamma = t.Gamma;
  w.GammaMaster = t.GammaMaster;
  w.GammaRed = t.GammaRed;
  w.GammaGreen = t.GammaGreen;
  w.GammaBlue = t.GammaBlue;
}

void CurveGammas(const ProfileInfo& p, double* red, double* green, double* blue) {
  // Gamma 0 gives straight lines; a value other than 0 or 1 takes the three channel gammas.
  if (p.Gamma == 0) {
    *red = *green = *blue = 1.0;
  } else if (p.Gamma == 1) {
    *red = *green = *blue = p.GammaMaster;
  } else {
    *red = p.GammaRed;
    *green = p.GammaGreen;
    *blue = p.GammaBlue;
  }
}

// Image rows grow downwards, hence the subtraction from n. With n = 300, gamma 2 and i = 75 the
// root of 0.25 is 0.5, so y = 300 - 150 - 1 = 149. At i = n the result is -1, just above the
// canvas.
int GammaCurveY(int n, int i, double gamma) {
  return n - static_cast<int>(n * std::pow(static_cast<double>(i) / n, 1.0 / gamma)) - 1;
}

QImage DrawGammaCanvas(double red, double green, double blue) {
  const int n = kGammaCanvasSize, divisions = 4;
  QImage canvas(n, n, QImage::Format_RGB888);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 1));
  const int step = n / divisions;
  // Starts one step in, so 300 / 4 = 75 gives lines at 75, 150 and 225 and none on the border.
  for (int v = step; v < n; v += step) {
    painter.drawLine(0, v, n - 1, v);
    painter.drawLine(v, 0, v, n - 1);
  }
  const double gammas[3] = {red, green, blue};
  const QColor colours[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
  for (int c = 0; c < 3; ++c) {
    painter.setPen(QPen(colours[c], 2));
    QPoint last(1, n - 1);
    // The last point, x = n, lies just outside the image and is clipped by the painter; it carries
    // the curve to the edge.
    for (int i = 1; i <= n; ++i) {
      const QPoint next(i, GammaCurveY(n, i, gammas[c]));
      painter.drawLine(last, next);
      last = next;
    }
  }
  return canvas;
}
