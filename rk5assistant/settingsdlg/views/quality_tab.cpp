/*
 * Binds the image-quality controls to the working profile that the dialog and the other pages
 * share. In each row the control the user moved writes to the profile through the quality rules,
 * then the others are brought into step under loading_, so their own handlers stay quiet. Gamma
 * changes also redraw the curve, and NotifyChanged tells the dialog. UpdateFromProfile goes the
 * other way: it works out which rows apply and refills them.
 */
#include "settingsdlg/views/quality_tab.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "controls/cp932_text.h"
#include "controls/draw_button.h"
#include "controls/num_edit.h"
#include "settings/settings_text.h"
#include "settingsdlg/views/view_helpers.h"

// The canvas starts with all gammas at 1.0, so there is an image to paint before the first
// SetGamma.
GammaCurve::GammaCurve(QWidget* parent) : QWidget(parent), canvas_(DrawGammaCanvas(1.0, 1.0, 1.0)) {}

void GammaCurve::SetGamma(double red, double green, double blue) {
  canvas_ = DrawGammaCanvas(red, green, blue);
  update();
}

void GammaCurve::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), canvas_);
  painter.setPen(palette().color(QPalette::Mid));
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
  // hence the -1: a 120-pixel window gets a 119-wide rectangle.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Builds one row and its three handlers. A null label leaves column 0 free, and EnableRow allows
// for the missing widget.
void CQualityTabDlg::AddRow(QualityField field, const char* label, QWidget* box, QGridLayout* grid, int row) {
  Row& r = rows_[field];
  const QualitySliderRange& range = QualityRange(field);
  if (label != nullptr) {
    r.label = new QLabel(U8(label), box);
    grid->addWidget(r.label, row, 0);
  }
  r.slider = new QScrollBar(Qt::Horizontal, box);
  // The range keeps a page free at its end: a maximum of 109 with a page of 10 would stop the bar
  // at 100. The arrows test the same limit.
  r.slider->setRange(range.minimum, range.maximum - range.page + 1);
  r.slider->setPageStep(range.page);
  r.slider->setMinimumWidth(90);
  r.edit = new CNumEdit(box);
  r.edit->SetDecimalPlaces(range.point ? 1 : 0);
  r.edit->SetAllowMinus(range.minus ? 1 : 0);
  r.edit->setMaxLength(range.editChars);
  r.edit->setFixedWidth(40);
  r.arrows = new UpDown(box);
  grid->addWidget(r.slider, row, 1);
  grid->addWidget(r.edit, row, 2);
  grid->addWidget(r.arrows, row, 3);

  connect(r.slider, &QScrollBar::valueChanged, this, [this, field](int position) {
    if (loading_) return;
    SetQualitySlider(*working_, field, position);
    loading_ = true;
    rows_[field].edit->setText(QString::fromStdString(QualityFieldText(*working_, field)));
    loading_ = false;
    if (IsGammaField(field)) UpdateCurve();
    NotifyChanged();
  });
  connect(r.edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
    // Text set while the constructor runs is not input. A text that SetQualityText refuses leaves
    // the slider, the curve and the changed state alone.
    if (!initialised_ || loading_) return;
    if (!SetQualityText(*working_, field, ToCp932(text))) return;
    // Without loading_ the slider's handler would write its position back to the profile and
    // replace the text still being typed.
    loading_ = true;
    rows_[field].slider->setValue(QualitySliderValue(*working_, field));
    loading_ = false;
    if (IsGammaField(field)) UpdateCurve();
    NotifyChanged();
  });
  connect(r.edit, &QLineEdit::editingFinished, this, [this, field] {
    // A disabled row shows an empty field, which ShowRow would fill again.
    if (rows_[field].edit->isEnabled()) ShowRow(field);
  });
  // A step beyond the slider's limits is dropped, not cut to the limit. Gamma fields leave this
  // test to StepGamma.
  r.arrows->onStep = [this, field](int step) {
    if (IsGammaField(field)) {
      if (!StepGamma(*working_, field, step)) return;
    } else {
      const QualitySliderRange& q = QualityRange(field);
      const int value = QualitySliderValue(*working_, field) + step;
      if (value < q.minimum || value > q.maximum - q.page + 1) return;
      SetQualitySlider(*working_, field, value);
    }
    loading_ = true;
    ShowRow(field);
    rows_[field].slider->setValue(QualitySliderValue(*working_, field));
    loading_ = false;
    if (IsGammaField(field)) UpdateCurve();
    NotifyChanged();
  };
}

CQualityTabDlg::CQualityTabDlg(ProfileInfo* working, const ProfileInfo* resetTemplate, QWidget* parent)
    : SettingsPage(working, parent), reset_(resetTemplate) {
  auto* page = new QVBoxLayout(this);
  auto* detect = new QGroupBox(U8("グレースケール/フルカラー自動判別"), this);
  auto* detectGrid = new QGridLayout(detect);
  AddRow(Q_DENSITY, "色の濃さ：", detect, detectGrid, 0);
  AddRow(Q_RATIO, "色の占める割合：", detect, detectGrid, 1);
  page->addWidget(detect);

  auto* tone = new QGroupBox(U8("色調整"), this);
  auto* toneGrid = new QGridLayout(tone);
  AddRow(Q_THRESHOLD, "白黒2値化のしきい値：", tone, toneGrid, 0);
  AddRow(Q_BRIGHTNESS, "明るさ：", tone, toneGrid, 1);
  AddRow(Q_CONTRAST, "コントラスト：", tone, toneGrid, 2);
  dropOutLabel_ = new QLabel(U8("ドロップアウトカラー："), tone);
  dropOut_ = new QComboBox(tone);
  dropOut_->addItems({U8("なし"), U8("赤"), U8("緑"), U8("青")});
  toneGrid->addWidget(dropOutLabel_, 3, 0);
  toneGrid->addWidget(dropOut_, 3, 1);
  page->addWidget(tone);

  auto* gammaBox = new QGroupBox(U8("ガンマの設定"), this);
  auto* gammaLayout = new QHBoxLayout(gammaBox);
  auto* gammaGrid = new QGridLayout();
  gamma_ = new QButtonGroup(this);
  const char* radios[] = {"標準", "マスター", "カスタム"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(U8(radios[i]), gammaBox);
    gamma_->addButton(radio, i);
    gammaGrid->addWidget(radio, i, 0);
  }
  // The master row shares grid row 1 with its radio button, which stands in for the label. The
  // colour rows begin at 3, below the last radio button.
  AddRow(Q_GAMMA_MASTER, nullptr, gammaBox, gammaGrid, 1);
  AddRow(Q_GAMMA_RED, "R：", gammaBox, gammaGrid, 3);
  AddRow(Q_GAMMA_GREEN, "G：", gammaBox, gammaGrid, 4);
  AddRow(Q_GAMMA_BLUE, "B：", gammaBox, gammaGrid, 5);
  gammaLayout->addLayout(gammaGrid, 1);
  curve_ = new GammaCurve(gammaBox);
  curve_->setFixedSize(120, 120);
  gammaLayout->addWidget(curve_, 0, Qt::AlignTop);
  page->addWidget(gammaBox);
  auto* reset = StandardButton(U8("画質設定を初期化"), QSize(150, 24), this);
  page->addWidget(reset, 0, Qt::AlignRight);
  page->addStretch(1);

  connect(dropOut_, &QComboBox::currentIndexChanged, this, [this](int position) {
    if (loading_ || position < 0 || position == working_->DropOutColor) return;
    working_->DropOutColor = position;
    NotifyChanged();
  });
  connect(gamma_, &QButtonGroup::idClicked, this, [this](int index) {
    // The button ids are the values stored in Gamma, and clicking the button already chosen
    // changes nothing. Another choice enables other rows, so the whole page is refilled.
    if (index == working_->Gamma) return;
    working_->Gamma = index;
    UpdateFromProfile();
    NotifyChanged();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    if (!SettingsQuestion(this, SettingsText("画質設定の内容を初期化しますか？"))) return;
    ResetQualitySettings(*working_, *reset_);
    UpdateFromProfile();
    NotifyChanged();
  });
  UpdateFromProfile();
  initialised_ = true;
}

// Restores the earlier loading_ instead of clearing it, because EnableRow and the arrows call this
// with the flag set and still move the slider afterwards.
void CQualityTabDlg::ShowRow(QualityField field) {
  const bool was = loading_;
  loading_ = true;
  rows_[field].edit->setText(QString::fromStdString(QualityFieldText(*working_, field)));
  loading_ = was;
}

// Expects loading_ to be set by the caller, since filling or clearing the field would otherwise
// reach the text handler. A disabled row only looks empty; its value stays in the profile.
void CQualityTabDlg::EnableRow(QualityField field, bool on) {
  Row& r = rows_[field];
  for (QWidget* w : {static_cast<QWidget*>(r.slider), static_cast<QWidget*>(r.edit), static_cast<QWidget*>(r.arrows),
                     static_cast<QWidget*>(r.label)})
    if (w != nullptr) w->setEnabled(on);
  if (on) {
    ShowRow(field);
    r.slider->setValue(QualitySliderValue(*working_, field));
  } else {
    r.edit->clear();
  }
}

void CQualityTabDlg::UpdateCurve() {
  double red, green, blue;
  CurveGammas(*working_, &red, &green, &blue);
  curve_->SetGamma(red, green, blue);
}

void CQualityTabDlg::UpdateFromProfile() {
  if (working_ == nullptr) {
    SettingsMessage(this, SettingsText("プロファイル情報の取得に失敗しました"));
    return;
  }
  loading_ = true;
  // The previous state goes in and the new one comes out, so state_ has to be kept between calls.
  state_ = UpdateQualityTab(*working_, state_);
  EnableRow(Q_DENSITY, state_.density);
  EnableRow(Q_RATIO, state_.density);
  EnableRow(Q_THRESHOLD, state_.threshold);
  EnableRow(Q_BRIGHTNESS, state_.brightness);
  EnableRow(Q_CONTRAST, state_.contrast);
  dropOut_->setEnabled(state_.dropOut);
  dropOutLabel_->setEnabled(state_.dropOut);
  dropOut_->setCurrentIndex(working_->DropOutColor);
  for (int i = 0; i < 3; ++i) gamma_->button(i)->setEnabled(state_.gammaRadio[i]);
  // A Gamma value without a button gives null, and the radio buttons stay as they are.
  if (QAbstractButton* b = gamma_->button(working_->Gamma)) b->setChecked(true);
  EnableRow(Q_GAMMA_MASTER, state_.masterGroup);
  for (QualityField f : {Q_GAMMA_RED, Q_GAMMA_GREEN, Q_GAMMA_BLUE}) EnableRow(f, state_.customGroup);
  UpdateCurve();
  loading_ = false;
}
