// The image-quality page ("画質設定") over the working profile: colour
// detection, threshold, brightness, contrast, drop-out colour and gamma,
// each number with a slider, an edit field and arrows that stay in step,
// and the window that draws the gamma curves.
#pragma once
#include <QImage>

#include "settingsdlg/quality_tab_rules.h"
#include "settingsdlg/views/settings_page.h"

class CNumEdit;
class QButtonGroup;
class QComboBox;
class QLabel;
class QScrollBar;
class UpDown;

// The gamma curve window: its canvas stretched over the window.
class GammaCurve : public QWidget {
 public:
  explicit GammaCurve(QWidget* parent);
  void SetGamma(double red, double green, double blue);
  const QImage& Canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage canvas_;
};

class CQualityTabDlg : public SettingsPage {
 public:
  CQualityTabDlg(ProfileInfo* working, const ProfileInfo* resetTemplate, QWidget* parent);
  void UpdateFromProfile() override;

  CNumEdit* Edit(QualityField field) const { return rows_[field].edit; }
  QScrollBar* Slider(QualityField field) const { return rows_[field].slider; }
  QButtonGroup* GammaRadios() const { return gamma_; }
  GammaCurve* Curve() const { return curve_; }

 private:
  struct Row {
    QScrollBar* slider = nullptr;
    CNumEdit* edit = nullptr;
    UpDown* arrows = nullptr;
    QLabel* label = nullptr;
  };
  void AddRow(QualityField field, const char* label, QWidget* box, class QGridLayout* grid, int row);
  void EnableRow(QualityField field, bool on);
  void ShowRow(QualityField field);
  void UpdateCurve();

  const ProfileInfo* reset_;
  bool initialised_ = false;
  bool loading_ = false;
  Row rows_[Q_FIELD_COUNT];
  QComboBox* dropOut_;
  QLabel* dropOutLabel_;
  QButtonGroup* gamma_;
  GammaCurve* curve_;
  QualityTabState state_;
};
