// The rules of the image-quality page: which groups of controls the scan
// mode and the gamma choice enable, the clamping of what is typed into the
// numeric fields, the gamma steps and the gamma curves.
#pragma once
#include <QImage>
#include <string>

#include "settings/profile_info.h"

// The numeric settings of the page with their sliders.
enum QualityField { Q_DENSITY, Q_RATIO, Q_THRESHOLD, Q_BRIGHTNESS, Q_CONTRAST, Q_GAMMA_MASTER, Q_GAMMA_RED,
                    Q_GAMMA_GREEN, Q_GAMMA_BLUE, Q_FIELD_COUNT };

// Slider range (the reachable maximum is maximum - page + 1) and the edit
// field's length limit.
struct QualitySliderRange {
  int minimum, maximum, page, editChars;
  bool minus, point;
};
const QualitySliderRange& QualityRange(QualityField field);
bool IsGammaField(QualityField field);

// The groups of the page.
struct QualityTabState {
  bool density = false;     // colour detection, both rows
  bool threshold = false;
  bool brightness = false;
  bool contrast = false;
  bool dropOut = false;
  bool gammaRadio[3] = {false, false, false};  // standard, master, custom
  bool masterGroup = false;
  bool customGroup = false;
};

// The state for the profile; `previous` gives the gamma groups where the
// rules leave them unchanged.
QualityTabState UpdateQualityTab(const ProfileInfo& profile, const QualityTabState& previous);

// The key's value, as an int (gamma values times ten for the sliders).
int QualitySliderValue(const ProfileInfo& profile, QualityField field);
// The field's text: integers in decimal, gamma values as "%1.1lf".
std::string QualityFieldText(const ProfileInfo& profile, QualityField field);

// Typed text: answers whether the key was set (the threshold ignores an
// empty text; the others read it as 0 and clamp).
bool SetQualityText(ProfileInfo& profile, QualityField field, const std::string& text);
// A slider at a position.
void SetQualitySlider(ProfileInfo& profile, QualityField field, int position);
// A gamma field's up-down arrow (step -1 or +1): false when the result lies
// outside 0.1 .. 5.0 (nothing changes).
bool StepGamma(ProfileInfo& profile, QualityField field, int step);
// "画質設定を初期化": the eleven keys of the page from the template.
void ResetQualitySettings(ProfileInfo& working, const ProfileInfo& resetTemplate);
// The three gammas the curve window draws for the profile.
void CurveGammas(const ProfileInfo& profile, double* red, double* green, double* blue);

// The gamma curve canvas: N x N, white, a grey grid of four divisions and
// the red, green and blue curves (blue on top).
inline constexpr int kGammaCanvasSize = 300;
QImage DrawGammaCanvas(double red, double green, double blue);
// The curve's y at x = i (1..N).
int GammaCurveY(int n, int i, double gamma);
