/*
 * Edits one slot's scan settings on a SettingsDlgModel, whose working profile and paper the three
 * tab pages change directly. The choices on the left go through model setters, which answer a mask
 * of the pages to reload; changes on a page come back through its Changed callback to PageChanged.
 * Both ways refresh the summary. Once the model is open, the close button, Enter and the close box
 * store the settings through OnClose.
 */
#include "settingsdlg/views/settings_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/message_service.h"
#include "app/settings_guard.h"
#include "controls/draw_button.h"
#include "controls/quiet_teardown.h"
#include "scan/rk5_scan_context.h"
#include "settings/settings_text.h"
#include "settingsdlg/views/basic_tab.h"
#include "settingsdlg/views/crop_tab.h"
#include "settingsdlg/views/papersize_dialog.h"
#include "settingsdlg/views/quality_tab.h"
#include "settingsdlg/views/view_helpers.h"

namespace {

// The faces of the expand button: a narrow bar with two chevrons pointing
// the way the window will go; the mouse-over face is lighter.
QImage ExpandFace(QSize size, bool pointRight, bool hover) {
  QImage face(size, QImage::Format_ARGB32);
  face.fill(SystemButtonFaceColor());
  QPainter painter(&face);
  painter.setRenderHint(QPainter::Antialiasing);
  const PanelScheme s = StandardButtonScheme(hover ? FACE_MOUSEOVER : FACE_NORMAL);
  QLinearGradient shade(0, 0, size.width(), 0);
  shade.setColorAt(0, s.upperTop);
  shade.setColorAt(1, s.lowerMiddle);
  painter.setPen(QPen(s.lowerBorder, 1));
  painter.setBrush(shade);
  // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing does not
  // smear it over two pixels.
  painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 4, 4);
  painter.setPen(QPen(Qt::white, 2));
  // The sign of d turns the chevrons. With a width of 16, mx is 8: pointing right, each starts at
  // 5.5, has its tip at 10.5 and returns; pointing left, the two are swapped.
  const double mx = size.width() / 2.0, my = size.height() / 2.0, d = pointRight ? 2.5 : -2.5;
  for (double dy : {-6.0, 6.0}) {
    painter.drawLine(QPointF(mx - d, my + dy - 4), QPointF(mx + d, my + dy));
    painter.drawLine(QPointF(mx + d, my + dy), QPointF(mx - d, my + dy + 4));
  }
  return face;
}

}  // namespace

CSettingsDlg::CSettingsDlg(RK5_SCAN_CONTEXT* context, int slot, const std::string& profileFile,
                           PaperRenameList* renames, QWidget* owner, const ProfileInfo* current)
    : QDialog(owner),
      model_(std::make_unique<SettingsDlgModel>(profileFile, slot, renames, current)),
      context_(context) {
  // The override cursor is a stack, so both ways out of the constructor have to restore it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setWindowTitle(U8("スキャンの詳細設定"));
  auto* root = new QHBoxLayout(this);
  // The window follows its layout's size hint and cannot be resized by hand, so it grows and
  // shrinks with the tab pages.
  root->setSizeConstraint(QLayout::SetFixedSize);

  auto* left = new QVBoxLayout();
  auto* choices = new QGridLayout();
  scanType_ = new QButtonGroup(this);
  auto* types = new QHBoxLayout();
  const char* typeTexts[] = {"片面", "両面", "両面合成"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(U8(typeTexts[i]), this);
    scanType_->addButton(radio, i);
    types->addWidget(radio);
  }
  choices->addWidget(new QLabel(U8("スキャンタイプ："), this), 0, 0);
  choices->addLayout(types, 0, 1, 1, 2);
  paper_ = new QComboBox(this);
  paper_->setMinimumWidth(200);
  edit_ = StandardButton(U8("編集..."), QSize(70, 22), this);
  choices->addWidget(new QLabel(U8("用紙サイズ："), this), 1, 0);
  choices->addWidget(paper_, 1, 1);
  choices->addWidget(edit_, 1, 2);
  scanMode_ = new QComboBox(this);
  scanMode_->addItems({U8("白黒2値"), U8("グレースケール"), U8("フルカラー"), U8("自動判別")});
  choices->addWidget(new QLabel(U8("スキャンモード："), this), 2, 0);
  choices->addWidget(scanMode_, 2, 1);
  resolution_ = new QComboBox(this);
  resolution_->addItems({"100dpi", "150dpi", "200dpi", "300dpi", "600dpi"});
  choices->addWidget(new QLabel(U8("解像度："), this), 3, 0);
  choices->addWidget(resolution_, 3, 1);
  left->addLayout(choices);

  auto* group = new QGroupBox(U8("設定内容一覧"), this);
  summary_ = new QGridLayout(group);
  summary_->setVerticalSpacing(2);
  left->addWidget(group);
  auto* buttons = new QHBoxLayout();
  reset_ = StandardButton(U8("初期化"), QSize(90, 24), this);
  close_ = StandardButton(U8("閉じる"), QSize(90, 24), this);
  buttons->addStretch(1);
  buttons->addWidget(reset_);
  buttons->addWidget(close_);
  left->addLayout(buttons);
  root->addLayout(left);

  expand_ = new CDrawButton(this);
  expand_->setFixedWidth(16);
  expand_->setMinimumHeight(300);
  expand_->SetCaption(">>");
  root->addWidget(expand_);
  tabs_ = new QTabWidget(this);
  root->addWidget(tabs_);

  // If the model does not open, the constructor ends before the pages, the handlers and ready_ =
  // true, and OpenSettingsDialog does not run the dialog.
  if (!model_->Open()) {
    QApplication::restoreOverrideCursor();
    return;
  }
  // The summary rows in two columns: the feed settings, then the tone and
  // crop settings.
  const std::vector<SummaryRow> rows = model_->Summary();
  for (size_t i = 0; i < rows.size(); ++i) {
    // The first twelve rows use grid columns 0 and 1, the rest columns 2 and 3 from the top again:
    // row 14 of the summary lands in column 2, grid row 2.
    const int column = i < 12 ? 0 : 2, row = static_cast<int>(i < 12 ? i : i - 12);
    summary_->addWidget(new QLabel(Ui(rows[i].label), group), row, column);
    auto* value = new QLabel(group);
    value->setMinimumWidth(60);
    // The crop areas change while a frame is dragged on the crop page: their
    // values take the width of the longest rectangle text, so that the
    // dialog keeps its width.
    if (rows[i].id == 1039 || rows[i].id == 1040)
      value->setFixedWidth(value->fontMetrics().horizontalAdvance("(00.0, 00.0)-(00.0, 00.0)") + 4);
    summary_->addWidget(value, row, column + 1);
    // The value label is kept with its row id, by which UpdateSummary and SummaryText find it.
    summaryValues_.emplace_back(rows[i].id, value);
  }
  FillPaperList();
  SetControlsFromProfile();

  // The pages are given the addresses of the model's objects, so the model has to change these in
  // place while the pages exist.
  ProfileInfo* working = &model_->Working();
  basic_ = new CBasicTabDlg(working, &model_->ResetTemplate(), tabs_);
  quality_ = new CQualityTabDlg(working, &model_->ResetTemplate(), tabs_);
  crop_ = new CCutoutTabDlg(working, &model_->WorkingPaper(), tabs_);
  tabs_->addTab(basic_, U8("基本設定"));
  tabs_->addTab(quality_, U8("画質設定"));
  tabs_->addTab(crop_, U8("範囲選択"));
  for (SettingsPage* page : {static_cast<SettingsPage*>(basic_), static_cast<SettingsPage*>(quality_),
                             static_cast<SettingsPage*>(crop_)})
    page->Changed = [this] { PageChanged(); };
  tabs_->setEnabled(false);
  tabs_->hide();
  SetExpandFaces();

  // idClicked comes only from the user's clicks, not from setChecked, so this handler needs no
  // loading_ test; the combo box handlers below do.
  connect(scanType_, &QButtonGroup::idClicked, this, [this](int type) { Reload(model_->SetScanType(type)); });
  connect(scanMode_, &QComboBox::currentIndexChanged, this, [this](int mode) {
    if (!loading_) Reload(model_->SetScanMode(mode));
  });
  connect(resolution_, &QComboBox::currentIndexChanged, this, [this](int position) {
    if (!loading_) Reload(model_->SetResolutionPosition(position));
  });
  connect(paper_, &QComboBox::currentIndexChanged, this, [this](int position) {
    if (loading_) return;
    const int pages = model_->SelectPaper(position);
    // The combo boxes and radio buttons are set again from the profile whenever the new paper had
    // an effect. Zero means there is nothing to reload.
    if (pages != 0) SetControlsFromProfile();
    Reload(pages);
  });
  connect(edit_, &QPushButton::clicked, this, [this] {
    CPaperSizeManager* store = model_->Papers();
    const std::string text = store->GetTextFromName(model_->Working().PaperName);
    // The editor works directly on the model's store. After a cancel nothing is read again; after
    // OK the model catches up first, because the paper list and the controls are then filled from
    // it.
    CPapersizeDlg editor(store, text, model_->Renames() != nullptr, model_->Renames(), this);
    if (editor.exec() != QDialog::Accepted) return;
    const bool complete = model_->AfterPaperEditor();
    FillPaperList();
    SetControlsFromProfile();
    if (!complete) SettingsMessage(this, SettingsText("プロファイル情報の取得に失敗しました"));
    if (crop_ != nullptr) crop_->UpdateFromProfile();
  });
  connect(reset_, &QPushButton::clicked, this, [this] {
    if (!SettingsQuestion(this, SettingsText("スキャンの設定内容を初期化しますか？"))) return;
    // Here the mask only says whether to reload: any nonzero value refreshes all three pages.
    const int pages = model_->ResetAll();
    SetControlsFromProfile();
    for (SettingsPage* page : {static_cast<SettingsPage*>(basic_), static_cast<SettingsPage*>(quality_),
                               static_cast<SettingsPage*>(crop_)})
      if (pages) page->UpdateFromProfile();
  });
  connect(close_, &QPushButton::clicked, this, [this] { OnClose(); });
  connect(expand_, &QPushButton::clicked, this, [this] { OnExpand(); });
  if (context_ != nullptr) context_->settingsDialog = this;
  ready_ = true;
  QApplication::restoreOverrideCursor();
}

// The body runs before model_ is destroyed and before the base class deletes the child widgets,
// whose late signals could otherwise reach handlers that use the model.
CSettingsDlg::~CSettingsDlg() {
  QuietChildrenForTeardown(this);
  // Cleared only if it still points to this dialog, so that another dialog's entry is not lost.
  if (context_ != nullptr && context_->settingsDialog == this) context_->settingsDialog = nullptr;
}

void CSettingsDlg::SetExpandFaces() {
  FaceImages faces;
  // Before the first layout the button may be lower than its minimum height, so the larger of the
  // two sizes the face.
  const QSize size(expand_->width(), std::max(expand_->height(), expand_->minimumHeight()));
  faces[FACE_NORMAL] = ExpandFace(size, !expanded_, false);
  faces[FACE_MOUSEOVER] = ExpandFace(size, !expanded_, true);
  expand_->SetBitmaps(faces);
}

// Clearing and filling the box moves its current index, which loading_ keeps from being taken as a
// choice of paper. Afterwards the box stands on its first item, so callers go on to
// SetControlsFromProfile to select the right one.
void CSettingsDlg::FillPaperList() {
  loading_ = true;
  paper_->clear();
  for (const std::string& text : model_->PaperTexts()) paper_->addItem(Ui(text));
  loading_ = false;
}

void CSettingsDlg::SetControlsFromProfile() {
  loading_ = true;
  const ProfileInfo& p = model_->Working();
  resolution_->setCurrentIndex(model_->ResolutionPosition());
  // A mode outside 0 to 3 is shown as the first item; the profile's own value is not changed.
  scanMode_->setCurrentIndex(p.ScanMode >= 0 && p.ScanMode <= 3 ? p.ScanMode : 0);
  if (QAbstractButton* b = scanType_->button(p.ScanType)) b->setChecked(true);
  paper_->setCurrentIndex(model_->PaperPosition());
  loading_ = false;
  UpdateSummary();
}

void CSettingsDlg::UpdateSummary() {
  for (const SummaryRow& row : model_->Summary())
    for (auto& [id, label] : summaryValues_)
      if (id == row.id) label->setText(Ui(row.value));
}

QString CSettingsDlg::SummaryText(int id) const {
  for (const auto& [rowId, label] : summaryValues_)
    if (rowId == id) return label->text();
  return QString();
}

// Refreshes the summary and then only the pages whose bit is set. The setters' answers come here,
// and zero leaves everything as it is.
void CSettingsDlg::Reload(int pages) {
  if (pages == 0) return;
  UpdateSummary();
  if ((pages & PAGE_BASIC) && basic_ != nullptr) basic_->UpdateFromProfile();
  if ((pages & PAGE_QUALITY) && quality_ != nullptr) quality_->UpdateFromProfile();
  if ((pages & PAGE_CROP) && crop_ != nullptr) crop_->UpdateFromProfile();
}

// Runs after a page has written to the working profile, so no page is reloaded here.
void CSettingsDlg::PageChanged() {
  UpdateSummary();
  model_->MarkChanged();
}

void CSettingsDlg::OnExpand() {
  // Only opening needs the scan context; an expanded dialog can always be folded again.
  if (!expanded_ && context_ == nullptr) {
    SettingsMessage(this, SettingsText("デバイス情報がありません"));
    return;
  }
  expanded_ = !expanded_;
  expand_->SetCaption(expanded_ ? "<<" : ">>");
  tabs_->setEnabled(expanded_);
  tabs_->setVisible(expanded_);
  SetExpandFaces();
  // The new size has to be in place before the frame is measured below.
  adjustSize();
  // Keep the widened window on the virtual screen.
  if (expanded_ && screen() != nullptr) {
    const QRect desk = screen()->virtualGeometry();
    QRect frame = frameGeometry();
    // The left edge is tested last, so it wins when the window is wider than the desktop. On a
    // desktop from 0 to 1919, a frame from 1500 to 2099 moves to 1320 to 1919.
    if (frame.right() > desk.right()) frame.moveRight(desk.right());
    if (frame.left() < desk.left()) frame.moveLeft(desk.left());
    move(frame.topLeft());
  }
}

// The dialog closes even when the file did not take the settings. The result kSettingsNotStored
// then lets OpenSettingsDialog copy the working profile out for its caller.
void CSettingsDlg::OnClose() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int error = model_->Close();
  QApplication::restoreOverrideCursor();
  if (error != 0)
    ShowMessageBox(MB_OK | MB_ICONERROR, this, nullptr, nullptr,
                   "設定情報の保存に失敗しました。" + SettingsNotStoredLines(model_->FileName(), error) +
                       "\r\n変更した設定は保持し、次に設定を保存するときにもう一度保存します。",
                   kAssistantCaption);
  done(error == 0 ? QDialog::Accepted : kSettingsNotStored);
}

void CSettingsDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OnClose();
    return;
  }
  // Escape is swallowed here, while Enter above stores and closes like the close button.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

void CSettingsDlg::closeEvent(QCloseEvent* event) {
  // After done() the result is no longer Rejected, so a close event that follows does not store a
  // second time. A dialog that never became ready has nothing to store.
  if (ready_ && result() == QDialog::Rejected) OnClose();
  // QDialog::closeEvent is not called, because it closes through reject(), which does nothing in
  // this class.
  event->accept();
}

void CSettingsDlg::reject() {
  // Escape does nothing; the close box stores like the close button.
}
