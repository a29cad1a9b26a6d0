/*
 * Builds the page that edits the scanner and software switches of a working profile, and the modal
 * dialog that explains the duplex merge. A user's action runs a connected handler, which writes
 * the profile and calls NotifyChanged; where a choice affects other controls, the handler also
 * calls UpdateFromProfile. That method goes the other way, copying the profile and the state from
 * UpdateBasicTab into the widgets. While it does so, loading_ keeps signals raised by the code
 * from being taken as edits. The merge dialog has no link to the profile.
 */
#include "settingsdlg/views/basic_tab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "controls/draw_button.h"
#include "controls/line_ends.h"
#include "controls/num_edit.h"
#include "controls/cp932_text.h"
#include "settings/settings_text.h"
#include "settingsdlg/basic_tab_rules.h"
#include "settingsdlg/views/view_helpers.h"

// Keeps the template as a pointer and reads it only when the reset button is confirmed, so it must
// outlive the page. The widgets are built first, then connected, then filled, and initialised_ is
// set last.
CBasicTabDlg::CBasicTabDlg(ProfileInfo* working, const ProfileInfo* resetTemplate, QWidget* parent)
    : SettingsPage(working, parent), reset_(resetTemplate) {
  auto* page = new QVBoxLayout(this);
  auto* scanner = new QGroupBox(U8("スキャナの設定"), this);
  auto* grid = new QGridLayout(scanner);
  int row = 0;
  rotation_ = new QComboBox(scanner);
  // The handler stores the list position itself in Rotation: 180 degrees is 2 and automatic
  // detection, added last, is 4. Reordering the items would change what the stored numbers mean.
  rotation_->addItems({U8("なし"), U8("右90度（時計回り）"), U8("180度"), U8("左90度（反時計回り）")});
  rotation_->addItem(U8("自動判別"));
  grid->addWidget(new QLabel(U8("回転："), scanner), row, 0);
  grid->addWidget(rotation_, row++, 1, 1, 3);
  transfer_ = new QComboBox(scanner);
  transfer_->addItems({U8("停止せずに続けて搬送"), U8("１枚搬送ごとに一旦停止"), U8("１枚のみ搬送して停止")});
  grid->addWidget(new QLabel(U8("搬送モード："), scanner), row, 0);
  grid->addWidget(transfer_, row++, 1, 1, 3);
  slant_ = new QCheckBox(U8("自動傾き補正"), scanner);
  colorShift_ = new QCheckBox(U8("色ズレ補正"), scanner);
  grid->addWidget(slant_, row, 0, 1, 2);
  grid->addWidget(colorShift_, row++, 2, 1, 2);
  moireLabel_ = new QLabel(U8("モアレ除去："), scanner);
  grid->addWidget(moireLabel_, row, 0);
  moire_ = new QButtonGroup(this);
  int column = 1;
  for (const char* text : {"なし", "速度優先", "画質優先"}) {
    auto* radio = new QRadioButton(U8(text), scanner);
    // The ids run from 0 to 2 while the grid columns run from 1 to 3, because column 0 holds the
    // label. The id is what goes into RemoveMoire.
    moire_->addButton(radio, column - 1);
    grid->addWidget(radio, row, column++);
  }
  ++row;
  frameCut_ = new QCheckBox(U8("原稿の外を白く塗りつぶす"), scanner);
  grid->addWidget(frameCut_, row++, 0, 1, 4);
  blankSkip_ = new QCheckBox(U8("白紙削除"), scanner);
  grid->addWidget(blankSkip_, row++, 0, 1, 4);
  sensitivityLabel_ = new QLabel(U8("白紙削除の感度設定："), scanner);
  grid->addWidget(sensitivityLabel_, row, 0);
  sensitivityBar_ = new QScrollBar(Qt::Horizontal, scanner);
  // Setting a range can move the bar's value. No handler is connected yet, so this cannot reach
  // the profile.
  sensitivityBar_->setRange(kSensitivityMin, kSensitivityMax);
  sensitivityBar_->setPageStep(1);
  grid->addWidget(sensitivityBar_, row, 1, 1, 2);
  auto* editBox = new QHBoxLayout();
  sensitivity_ = new CNumEdit(scanner);
  sensitivity_->setMaxLength(2);
  sensitivity_->setFixedWidth(32);
  sensitivityArrows_ = new UpDown(scanner);
  editBox->addWidget(sensitivity_);
  editBox->addWidget(sensitivityArrows_);
  grid->addLayout(editBox, row++, 3);
  slipCheck_ = new QCheckBox(U8("重なり検知"), scanner);
  grid->addWidget(slipCheck_, row++, 0, 1, 4);
  joinLabel_ = new QLabel(U8("両面合成の向き："), scanner);
  grid->addWidget(joinLabel_, row, 0);
  join_ = new QButtonGroup(this);
  auto* horizontal = new QRadioButton(U8("水平"), scanner);
  auto* vertical = new QRadioButton(U8("垂直"), scanner);
  horizontal->setIcon(PagePairIcon(kIconSideBySide));
  vertical->setIcon(PagePairIcon(kIconOneAboveTheOther));
  for (QRadioButton* radio : {horizontal, vertical}) radio->setIconSize(QSize(24, 24));
  // These ids are the PageJoinType values: 0 for horizontal, 1 for vertical.
  join_->addButton(horizontal, 0);
  join_->addButton(vertical, 1);
  grid->addWidget(horizontal, row, 1);
  grid->addWidget(vertical, row++, 2);
  auto* about = StandardButton(U8("両面合成について..."), QSize(150, 24), scanner);
  grid->addWidget(about, row++, 1, 1, 3, Qt::AlignRight);
  page->addWidget(scanner);

  auto* software = new QGroupBox(U8("スキャンソフトの動作"), this);
  auto* soft = new QVBoxLayout(software);
  continueLaunch_ = new QCheckBox(U8("原稿を追加して連続スキャン"), software);
  resultDisp_ = new QCheckBox(U8("スキャン結果の表示"), software);
  soft->addWidget(continueLaunch_);
  soft->addWidget(resultDisp_);
  page->addWidget(software);
  auto* reset = StandardButton(U8("基本設定を初期化"), QSize(150, 24), this);
  page->addWidget(reset, 0, Qt::AlignRight);
  page->addStretch(1);

  // currentIndexChanged also fires for setCurrentIndex, hence the loading_ test. A position of -1
  // means that nothing is selected and must not be stored.
  connect(rotation_, &QComboBox::currentIndexChanged, this, [this](int position) {
    if (loading_ || position < 0 || position == working_->Rotation) return;
    working_->Rotation = position;
    NotifyChanged();
  });
  connect(transfer_, &QComboBox::currentIndexChanged, this, [this](int position) {
    // The position is not stored directly here: SetTransferModePosition applies it, and a false
    // result ends the handler without a refresh or a notification. After a true result the refresh
    // may set this same list again, but loading_ stops that from running the handler a second
    // time.
    if (loading_ || position < 0 || !SetTransferModePosition(*working_, position)) return;
    UpdateFromProfile();
    NotifyChanged();
  });
  // idClicked comes from clicks and not from setChecked, so no loading_ test is needed. Clicking
  // the button that is already chosen still emits it, and the comparison keeps that from being
  // reported as a change.
  connect(moire_, &QButtonGroup::idClicked, this, [this](int index) {
    if (index == working_->RemoveMoire) return;
    working_->RemoveMoire = index;
    NotifyChanged();
  });
  connect(join_, &QButtonGroup::idClicked, this, [this](int index) {
    if (index == working_->PageJoinType) return;
    working_->PageJoinType = index;
    NotifyChanged();
  });
  connect(colorShift_, &QCheckBox::clicked, this, [this](bool on) {
    working_->ColorShiftCorrect = on ? 1 : 0;
    UpdateFromProfile();  // the moire rule depends on it
    NotifyChanged();
  });
  // The refresh enables or disables the sensitivity bar, box, arrows and label together, and sets
  // the text that the box shows in the new state.
  connect(blankSkip_, &QCheckBox::clicked, this, [this](bool on) {
    working_->BlankSkip = on ? 1 : 0;
    UpdateFromProfile();
    NotifyChanged();
  });
  // These switches change no other control on the page, so they need only the write and the
  // notification.
  OnCheck(slant_, &working_->SlantAdjust);
  OnCheck(frameCut_, &working_->FrameCut);
  OnCheck(slipCheck_, &working_->SlipCheck);
  OnCheck(resultDisp_, &working_->ResultDisp);
  OnCheck(continueLaunch_, &working_->ScanContinueLaunch);
  connect(sensitivityBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (loading_) return;
    // Stored before the text is set, because setText runs the textChanged handler at once and that
    // handler works on the same profile.
    working_->BlankSkipValue = value;
    sensitivity_->setText(QString::number(value));
    NotifyChanged();
  });
  sensitivityArrows_->onStep = [this](int step) {
    // Steps count from the stored value, not from what is being typed. At the maximum, a step of
    // +1 is clamped back to the maximum.
    SetSensitivity(std::clamp(working_->BlankSkipValue + step, kSensitivityMin, kSensitivityMax));
  };
  connect(sensitivity_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!initialised_ || loading_) return;
    // Text that is refused stays in the box without a notification, so a half-typed number is not
    // disturbed. The editingFinished handler puts the stored number back later.
    if (!SetSensitivityText(*working_, ToCp932(text))) return;
    // With loading_ set, moving the bar does not run its handler, which would otherwise rewrite
    // the box while the user is typing in it.
    loading_ = true;
    sensitivityBar_->setValue(working_->BlankSkipValue);
    loading_ = false;
    NotifyChanged();
  });
  connect(sensitivity_, &QLineEdit::editingFinished, this, [this] {
    // Replaces an empty or refused entry with the stored number once the box is left or Enter is
    // pressed. With blank-page removal off, the box keeps the text chosen by UpdateBasicTab.
    if (working_->BlankSkip == 1) sensitivity_->setText(QString::number(working_->BlankSkipValue));
  });
  connect(about, &QPushButton::clicked, this, [this] {
    CUnionDlg dialog(this);
    dialog.exec();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    // Without a yes, neither the profile nor the page is touched. After the reset, the widgets
    // have to be reloaded because they do not follow the profile by themselves.
    if (!SettingsQuestion(this, SettingsText("基本設定の内容を初期化しますか？"))) return;
    ResetBasicSettings(*working_, *reset_);
    UpdateFromProfile();
    NotifyChanged();
  });
  UpdateFromProfile();
  initialised_ = true;
}

// The handler keeps the pointer to the profile field, so the profile must stay at the same address
// as long as the page lives. It listens to clicked rather than toggled, so setChecked in
// UpdateFromProfile does not write back.
void CBasicTabDlg::OnCheck(QCheckBox* box, int* key) {
  connect(box, &QCheckBox::clicked, this, [this, key](bool on) {
    *key = on ? 1 : 0;
    NotifyChanged();
  });
}

// Arrow steps take the same path as typing, so the bar and the notification follow from there. If
// the box already shows this number, setText emits nothing and no change is reported.
void CBasicTabDlg::SetSensitivity(int value) {
  sensitivity_->setText(QString::number(value));  // the text handler takes it
}

void CBasicTabDlg::UpdateFromProfile() {
  // Returns before loading_ is set, so the flag is not left on.
  if (working_ == nullptr) {
    SettingsMessage(this, SettingsText("プロファイル情報の取得に失敗しました"));
    return;
  }
  loading_ = true;
  const BasicTabState s = UpdateBasicTab(*working_);
  rotation_->setCurrentIndex(s.rotationPosition);
  // A negative position stands for no matching entry, and the list then keeps its selection.
  if (s.transferPosition >= 0) transfer_->setCurrentIndex(s.transferPosition);
  // Only 1 counts as on; a switch holding another value is shown unchecked.
  slant_->setChecked(working_->SlantAdjust == 1);
  colorShift_->setChecked(working_->ColorShiftCorrect == 1);
  colorShift_->setEnabled(s.colorShiftEnabled);
  for (int i = 0; i < 3; ++i) moire_->button(i)->setEnabled(s.moireEnabled[i]);
  // The index must be 0 to 2, since button() returns null for an unknown id. Checking one button
  // clears the others, as the group is exclusive.
  moire_->button(s.moireIndex)->setChecked(true);
  moireLabel_->setEnabled(s.moireLabelEnabled);
  frameCut_->setChecked(working_->FrameCut == 1);
  blankSkip_->setChecked(working_->BlankSkip == 1);
  for (QWidget* w : {static_cast<QWidget*>(sensitivityBar_), static_cast<QWidget*>(sensitivity_),
                     static_cast<QWidget*>(sensitivityArrows_), static_cast<QWidget*>(sensitivityLabel_)})
    w->setEnabled(s.blankSkipEnabled);
  // While removal is off, the bar keeps its last position. setValue limits the number to the bar's
  // range, and loading_ keeps a limited number from being written to the profile.
  if (s.blankSkipEnabled) sensitivityBar_->setValue(working_->BlankSkipValue);
  sensitivity_->setText(QString::fromStdString(s.sensitivityText));
  slipCheck_->setChecked(working_->SlipCheck == 1);
  slipCheck_->setEnabled(s.slipCheckEnabled);
  joinLabel_->setEnabled(s.pageJoinEnabled);
  for (int i = 0; i < 2; ++i) join_->button(i)->setEnabled(s.pageJoinEnabled);
  // An index that has no button leaves the present choice standing.
  if (QAbstractButton* b = join_->button(s.pageJoinIndex)) b->setChecked(true);
  continueLaunch_->setChecked(working_->ScanContinueLaunch == 1);
  continueLaunch_->setEnabled(s.continueLaunchEnabled);
  resultDisp_->setChecked(working_->ResultDisp == 1);
  loading_ = false;
}

namespace {

// The width the explanation's texts wrap at.
constexpr int kUnionTextWidth = 510;

// How a folded sheet goes into the carrier sheet for a merge (bitmaps 114
// and 115): the carrier with the folded sheet, its fold on the right
// (horizontal) or at the bottom (vertical), the feed direction, and the
// merged image that results: the two halves side by side or one above the
// other.
QImage MergePicture(bool vertical) {
  QImage picture(300, 130, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 60, 110), paper(250, 250, 245), fold(210, 40, 40), carrier(120, 170, 220);
  // The carrier sheet with the folded document in it.
  const QRectF carrierRect(20, 15, 90, 105);
  p.setPen(QPen(carrier, 2));
  p.setBrush(QColor(230, 242, 252));
  p.drawRoundedRect(carrierRect, 4, 4);
  // The sheet spans 30 to 100 across and 29 to 112 down, inside a carrier of 20 to 110 and 15 to
  // 120, which leaves more room at the top than at the bottom.
  const QRectF sheet = carrierRect.adjusted(10, 14, -10, -8);
  p.setPen(QPen(ink, 1));
  p.setBrush(paper);
  p.drawRect(sheet);
  p.setPen(QPen(fold, 3));
  if (vertical) p.drawLine(sheet.bottomLeft(), sheet.bottomRight());
  else p.drawLine(sheet.topRight(), sheet.bottomRight());
  // The feed direction: the top edge goes in first.
  p.setPen(QPen(ink, 2));
  // 65 is the carrier's middle, 20 + 90 / 2, and the arrow ends above its top edge at 15.
  p.drawLine(QPointF(65, 12), QPointF(65, 2));
  p.drawLine(QPointF(65, 2), QPointF(60, 8));
  p.drawLine(QPointF(65, 2), QPointF(70, 8));
  // The arrow to the result.
  p.drawLine(QPointF(125, 67), QPointF(160, 67));
  p.drawLine(QPointF(160, 67), QPointF(153, 61));
  p.drawLine(QPointF(160, 67), QPointF(153, 73));
  // The merged image: front and back, joined where the fold was.
  const QRectF first = vertical ? QRectF(200, 8, 70, 56) : QRectF(175, 30, 56, 70);
  // Shifting by its own size makes the second half share an edge with the first: 175 to 231 and
  // 231 to 287 across, or 8 to 64 and 64 to 120 down.
  const QRectF second = vertical ? first.translated(0, first.height()) : first.translated(first.width(), 0);
  for (const QRectF& half : {first, second}) {
    p.setPen(QPen(ink, 1));
    p.setBrush(paper);
    p.drawRect(half);
    p.setPen(QPen(QColor(150, 160, 180), 2));
    for (int line = 0; line < 4; ++line) {
      // Four text lines are spread by the height: a half 70 high has them at 10, 23.5, 37 and 50.5
      // below its top, one 56 high at 10, 20, 30 and 40.
      const double y = half.top() + 10 + line * (half.height() - 16) / 4;
      p.drawLine(QPointF(half.left() + 8, y), QPointF(half.right() - 8, y));
    }
  }
  p.setPen(QPen(fold, 2, Qt::DashLine));
  // Drawn last so that the dashes lie over the outlines of both halves.
  if (vertical) p.drawLine(second.topLeft(), second.topRight());
  else p.drawLine(second.topLeft(), second.bottomLeft());
  return picture;
}

}  // namespace

CUnionDlg::CUnionDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(U8("両面合成について"));
  auto* layout = new QVBoxLayout(this);
  // The dialog takes the size its contents ask for and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Wrapped texts of a fixed width, so that each takes the height it needs.
  auto wrapped = [this](const char* utf8, int width, QWidget* parent) {
    auto* label = new QLabel(KeepLineEndsTogether(U8(utf8)), parent ? parent : this);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    return label;
  };
  layout->addWidget(wrapped(
      "「両面合成」は、A3サイズ以上の原稿をスキャンしたい場合や、両面印刷の原稿をスキャンして両面を並べた１つの画像にしたい場合に使用します。\n\n"
      "A3サイズ以上の原稿は別売りの「キャリアシート」を使用し、原稿を２つ折りにしてスキャンします。２つ折りにした原稿をそのままスキャンすると、"
      "原稿の破損、紙詰まりの原因になりますので、必ずキャリアシートをご使用ください。\n"
      "「キャリアシート」使用方法の詳細は「スキャナユーザーズガイド」を参照してください。",
      kUnionTextWidth, nullptr));
  const struct {
    const char* title;
    const char* body;
    bool vertical;
  } groups[] = {{"●水平合成：画像を水平方向に合成します",
                 "２つ折りの原稿をスキャンする場合は、スキャナに向かって右側に原稿の折り側をセットしてください。", false},
                {"●垂直合成：画像を垂直方向に合成します",
                 "２つ折り原稿をスキャンする場合は、下側に原稿の折り側をセットしてください。", true}};
  for (const auto& g : groups) {
    auto* group = new QGroupBox(U8(g.title), this);
    auto* inner = new QVBoxLayout(group);
    // 510 - 24 = 486, because the group box adds its own margins around the text.
    inner->addWidget(wrapped(g.body, kUnionTextWidth - 24, group));
    auto* picture = new QLabel(group);
    // The names tell the two otherwise alike labels apart, using the bitmap numbers given at
    // MergePicture.
    picture->setObjectName(g.vertical ? "picture115" : "picture114");
    picture->setPixmap(QPixmap::fromImage(MergePicture(g.vertical)));
    picture->setAlignment(Qt::AlignCenter);
    inner->addWidget(picture);
    layout->addWidget(group);
  }
  layout->addWidget(wrapped("※「キャリアシート」を使用する場合は、用紙サイズを「自動サイズ検知」にしてください。\n"
                            "    また、必ずスキャナ本体から「パッドユニット」を外してください。",
                            kUnionTextWidth, nullptr));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
