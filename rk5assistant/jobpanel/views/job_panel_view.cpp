// The job panel's view.
#include "jobpanel/views/job_panel_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "app/launch_job_manager.h"
#include "dialogs/views/app_dlg.h"
#include "dialogs/views/check_job_dlg.h"
#include "dialogs/views/file_dlg.h"
#include "app/message_service.h"
#include "controls/draw_button.h"
#include "controls/text_edit.h"
#include "job/job_window.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "settings/profile_manager.h"
#include "settingsdlg/views/open_settings_dialog.h"
#include "settingsdlg/views/settings_dialog.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
// The panel's state, such as Name, Folder and Apps, holds code page 932 text, while the widgets
// hold QString. The conversion goes through UTF-8, because QString::fromStdString reads its input
// as UTF-8 and would garble raw code page 932 bytes.
QString FromRecord(const std::string& cp932) { return QString::fromStdString(platform::Cp932ToUtf8(cp932)); }
// The way back for what the user types: the handlers pass their text through here before it
// reaches CJobPanel.
std::string ToRecord(const QString& text) { return platform::Utf8ToCp932(text.toStdString()); }

// Used both for the drawn faces and for the buttons' fixed size. The two must stay equal, or the
// face no longer fits its button.
constexpr QSize kJobButtonSize(290, 50);
constexpr QSize kCommandButtonSize(78, 24);
const QColor kPanelGrey(0xED, 0xED, 0xED);

// A group's grid with narrow sides and spacing.
void NarrowSides(QGridLayout* grid) {
  const QMargins m = grid->contentsMargins();
  grid->setContentsMargins(6, m.top(), 6, m.bottom());
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(3);
}

// Derives the in-between shades from three colours. darker(103) divides a colour's brightness by
// 1.03 and lighter(103) multiplies it, so a top of 252 falls to about 245 and a bottom of 232
// rises to about 239. The border's second shade is 15 percent darker by the same rule.
PanelScheme JobScheme(QColor top, QColor bottom, QColor border) {
  return PanelScheme{top, top.darker(103), bottom.lighter(103), bottom, border, border.darker(115), Qt::white};
}
}  // namespace

// The normal and the focused face share one fill and differ in the border alone, grey against
// blue. The mouse-over and chosen faces change the fill as well.
FaceImages JobButtonBaseFaces() {
  const QRect rect(QPoint(0, 0), kJobButtonSize);
  FaceImages faces;
  DrawRoundPanel(JobScheme(QColor(252, 252, 252), QColor(222, 226, 232), QColor(150, 160, 175)), rect,
                 &faces[FACE_NORMAL]);
  DrawRoundPanel(JobScheme(QColor(252, 252, 252), QColor(222, 226, 232), QColor(40, 110, 210)), rect,
                 &faces[FACE_FOCUSED]);
  DrawRoundPanel(JobScheme(QColor(240, 247, 255), QColor(200, 222, 250), QColor(90, 140, 210)), rect,
                 &faces[FACE_MOUSEOVER]);
  DrawRoundPanel(JobScheme(QColor(70, 140, 225), QColor(25, 85, 175), QColor(20, 60, 130)), rect,
                 &faces[FACE_CHOSEN]);
  return faces;
}

CJobPanelView::CJobPanelView(JobWindow& window, QWidget* parent) : QWidget(parent), CJobPanel(window) {
  setObjectName("jobPanel");
  // Refresh uses the control pointers without a null check, so the controls must exist before the
  // lists are filled or anything else can lead to a refresh.
  BuildControls();
  FillApplicationList();
  FillPaperSizeList();
  // The sample carries the time the next file would get: it follows the clock.
  auto* clock = new QTimer(this);
  connect(clock, &QTimer::timeout, this, [this] { RefreshSample(); });
  // One tick a second matches the finest step of the time in the name. The timer is a child of the
  // view and ends with it.
  clock->start(1000);
}

// Names the widget after its id, so id 1001 becomes "c1001", and enters it in controls_. Refresh
// enables and disables what is in that map, so a control created without Add keeps its state. The
// map does not own the widgets, their Qt parents do. A second widget under the same id would
// replace the first in the map.
template <class T>
T* CJobPanelView::Add(int id, T* widget) {
  widget->setObjectName(QString("c%1").arg(id));
  controls_[id] = widget;
  return widget;
}

QWidget* CJobPanelView::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// Creates all controls, lays them out and connects the handlers last. The order of the items in
// the fixed lists is part of the logic's contract, since positions, not texts, are exchanged with
// CJobPanel.
void CJobPanelView::BuildControls() {
  auto label = [this](int id, const char* text, QWidget* parent) { return Add(id, new QLabel(U(text), parent)); };
  auto command = [this](int id, const char* caption, const QColor& background, QWidget* parent) {
    auto* button = Add(id, new CDrawButton(parent));
    SetButtonFace(button, StandardButtonPanels(kCommandButtonSize, background), U(caption));
    button->setFixedSize(kCommandButtonSize);
    return button;
  };
  // Lists of fixed items show their longest item whole; the application
  // and paper lists, whose items the user names, a generous width.
  auto combo = [this](int id, QWidget* parent) {
    auto* box = Add(id, new QComboBox(parent));
    if (id == IDC_APP || id == IDC_PAPER) {
      // The width comes from a length of 18 characters and not from the items, so a long name
      // given by the user cannot widen the panel.
      box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      box->setMinimumContentsLength(18);
    } else {
      box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    return box;
  };

  auto* grid = new QGridLayout(this);
  // Narrow margins at the sides: the expanded main window fits a screen
  // 1024 pixels wide.
  grid->setContentsMargins(4, 8, 6, 8);
  grid->setVerticalSpacing(4);
  grid->addWidget(label(IDC_NAME_LABEL, "登録名：", this), 0, 0);
  auto* name = Add(IDC_NAME, new CTextEdit(this));
  name->SetByteLimit(40);
  // QLineEdit has no signal for focus loss alone, so eventFilter watches the field for it.
  name->installEventFilter(this);
  name_ = name;
  grid->addWidget(name_, 0, 1, 1, 2);
  grid->addWidget(label(IDC_START_LABEL, "起動の種類：", this), 1, 0);
  // The position is the StartType value: 0 saves only, 1 saves and starts the application, 2 only
  // starts it. A new item in between would shift the meaning of the later ones.
  start_ = combo(IDC_START, this);
  for (const char* item : {"ファイル保存のみ", "ファイル保存とアプリケーション起動", "アプリケーション起動のみ"})
    start_->addItem(U(item));
  grid->addWidget(start_, 1, 1, 1, 2);
  grid->addWidget(label(IDC_APP_LABEL, "アプリケーション：", this), 2, 0);
  app_ = combo(IDC_APP, this);
  grid->addWidget(app_, 2, 1);
  grid->addWidget(command(IDC_APP_EDIT, "編集...", kPanelGrey, this), 2, 2);

  auto* scan = Add(IDC_SCAN_GROUP, new QGroupBox(U("スキャン設定"), this));
  auto* sg = new QGridLayout(scan);
  NarrowSides(sg);
  sg->addWidget(label(IDC_SCANTYPE_LABEL, "スキャンタイプ：", scan), 0, 0);
  auto* radios = new QHBoxLayout;
  scanType_ = new QButtonGroup(this);
  const int radioIds[] = {IDC_SIMPLEX, IDC_DUPLEX, IDC_MERGE};
  const char* radioTexts[] = {"片面", "両面", "両面合成"};
  for (int n = 0; n < 3; ++n) {
    auto* radio = Add(radioIds[n], new QRadioButton(U(radioTexts[n]), scan));
    // The button's id in the group is the ScanType value: 0 one side, 1 both sides, 2 both sides
    // merged. Refresh finds the radio button by this id.
    scanType_->addButton(radio, n);
    radios->addWidget(radio);
  }
  sg->addLayout(radios, 0, 1, 1, 2);
  sg->addWidget(label(IDC_PAPER_LABEL, "用紙サイズ：", scan), 1, 0);
  paper_ = combo(IDC_PAPER, scan);
  sg->addWidget(paper_, 1, 1, 1, 2);
  sg->addWidget(label(IDC_MODE_LABEL, "スキャンモード：", scan), 2, 0);
  // The position is the ScanMode value, from 0 for black and white to 3 for automatic.
  mode_ = combo(IDC_MODE, scan);
  for (const char* item : {"白黒2値", "グレースケール", "フルカラー", "自動判別"}) mode_->addItem(U(item));
  sg->addWidget(mode_, 2, 1, 1, 2);
  sg->addWidget(label(IDC_RES_LABEL, "解像度：", scan), 3, 0);
  // The logic gets the position in this list, not the dpi value: 300dpi is position 3.
  res_ = combo(IDC_RES, scan);
  for (const char* item : {"100dpi", "150dpi", "200dpi", "300dpi", "600dpi"}) res_->addItem(U(item));
  sg->addWidget(res_, 3, 1);
  sg->addWidget(command(IDC_SCAN_SETTINGS, "詳細設定...", kPanelGrey, scan), 3, 2);
  grid->addWidget(scan, 3, 0, 1, 3);

  auto* save = Add(IDC_SAVE_GROUP, new QGroupBox(U("ファイル保存"), this));
  auto* fg = new QGridLayout(save);
  NarrowSides(fg);
  fg->addWidget(label(IDC_FOLDER_LABEL, "保存フォルダ：", save), 0, 0);
  auto* folder = Add(IDC_FOLDER, new CPathEdit(save));
  folder->SetByteLimit(186);
  folder_ = folder;
  fg->addWidget(folder_, 0, 1);
  fg->addWidget(command(IDC_BROWSE, "参照...", kPanelGrey, save), 0, 2);
  fg->addWidget(label(IDC_SAMPLE_LABEL, "ファイル名(例)：", save), 1, 0);
  sample_ = Add(IDC_SAMPLE, new QLineEdit(save));
  sample_->setReadOnly(true);
  // Measured in the field's own font, so a name of this length is readable whole, with 8 pixels to
  // spare.
  sample_->setMinimumWidth(sample_->fontMetrics().horizontalAdvance(U("無題2000-01-01-00-00-00-01.tiff")) + 8);
  fg->addWidget(sample_, 1, 1);
  fg->addWidget(command(IDC_NAMING, "詳細設定...", kPanelGrey, save), 1, 2);
  fg->addWidget(label(IDC_FORMAT_LABEL, "保存形式：", save), 2, 0);
  // Stays empty here. Refresh fills it from Formats, as the choice of formats belongs to the
  // logic's state.
  format_ = combo(IDC_FORMAT, save);
  fg->addWidget(format_, 2, 1, 1, 2);
  fg->addWidget(label(IDC_QUALITY_LABEL, "画像品質：", save), 3, 0);
  auto* row = new QHBoxLayout;
  row->addWidget(label(IDC_QUALITY_LOW, "低", save));
  quality_ = Add(IDC_QUALITY, new QScrollBar(Qt::Horizontal, save));
  quality_->setRange(0, 4);
  // Qt's default page step of 10 would throw the bar from one end to the other on a click beside
  // the thumb; with 1 it moves a single position of the five.
  quality_->setPageStep(1);
  row->addWidget(quality_, 1);
  row->addWidget(label(IDC_QUALITY_HIGH, "高", save));
  fg->addLayout(row, 3, 1, 1, 2);
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  const int scaleIds[2][3] = {{IDC_SCALE1, IDC_SCALE2, IDC_SCALE3}, {IDC_SCALE4, IDC_SCALE5, IDC_SCALE6}};
  const char* scaleTexts[2][3] = {{"強い    ←", "圧縮", "→    弱い"}, {"小さい    ←", "データ容量", "→    大きい"}};
  // Two caption rows below the quality bar, in grid rows 4 and 5. The three captions share the
  // width equally and are aligned left, centre and right, so they mark the low end, the middle and
  // the high end.
  for (int r = 0; r < 2; ++r) {
    auto* scale = new QHBoxLayout;
    for (int c = 0; c < 3; ++c) {
      QLabel* caption = label(scaleIds[r][c], scaleTexts[r][c], save);
      caption->setFont(small);
      caption->setAlignment(c == 0 ? Qt::AlignLeft : c == 1 ? Qt::AlignHCenter : Qt::AlignRight);
      scale->addWidget(caption, 1);
    }
    fg->addLayout(scale, 4 + r, 1, 1, 2);
  }
  grid->addWidget(save, 4, 0, 1, 3);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(command(IDC_RESET, "初期化", kPanelGrey, this));
  bottom->addStretch(1);
  bottom->addWidget(command(IDC_HELP, "ヘルプ...", Qt::white, this));
  grid->addLayout(bottom, 5, 0, 1, 3);
  // The empty row 6 takes all spare height, which keeps the groups together at the top.
  grid->setRowStretch(6, 1);

  // The handlers; the fill of the controls does not reach them.
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (syncing_) return;
    // When the logic returns true, Refresh shows its text in place of the typed one, and setText
    // moves the cursor to the end. The cursor is therefore saved first and put back one place to
    // the left, as if the last typed character had not been entered: 5 becomes 4, and 0 stays 0.
    const int cursor = name_->cursorPosition();
    if (OnChangeJobName(ToRecord(text))) {
      Refresh();
      name_->setCursorPosition(std::max(0, cursor - 1));
    }
  });
  connect(folder_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (syncing_) return;
    const int cursor = folder_->cursorPosition();
    if (OnChangeSaveFolder(ToRecord(text))) {
      Refresh();
      folder_->setCursorPosition(std::max(0, cursor - 1));
    }
  });
  connect(start_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!syncing_) OnSelectStartType(i);
  });
  connect(app_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!syncing_) OnSelectApplication(i);
  });
  auto scanSetting = [this] {
    // One handler serves three signals and passes all three settings together. checkedId gives -1
    // when no radio button is checked, which is passed on as 0, one side.
    if (!syncing_) OnChangeScanSetting(std::max(0, scanType_->checkedId()), paper_->currentIndex(), res_->currentIndex());
  };
  // idClicked comes from a click and not from setChecked, so the check mark set in Refresh does
  // not raise it.
  connect(scanType_, &QButtonGroup::idClicked, this, scanSetting);
  connect(paper_, &QComboBox::currentIndexChanged, this, scanSetting);
  connect(res_, &QComboBox::currentIndexChanged, this, scanSetting);
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!syncing_) OnSelectScanMode(i);
  });
  connect(format_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!syncing_) OnSelectFileFormat(i);
  });
  connect(quality_, &QScrollBar::valueChanged, this, [this](int v) {
    // Arrows, keys and dragging all end in valueChanged, so each is reported as a thumb move with
    // the absolute position, 0 to 4.
    if (!syncing_) OnHScroll(SCROLL_THUMB, v);
  });
  // The cast relies on the id having been registered by the command helper above, which creates a
  // CDrawButton. An id of another control type must not be used here.
  connect(static_cast<CDrawButton*>(Control(IDC_BROWSE)), &QPushButton::clicked, this, [this] { OnBrowseSaveFolder(); });
  connect(static_cast<CDrawButton*>(Control(IDC_RESET)), &QPushButton::clicked, this, [this] { OnInitializeJob(); });
  connect(static_cast<CDrawButton*>(Control(IDC_HELP)), &QPushButton::clicked, this, [this] { OnHelp(); });
  connect(static_cast<CDrawButton*>(Control(IDC_APP_EDIT)), &QPushButton::clicked, this,
          [this] { OnEditApplications(); });
  connect(static_cast<CDrawButton*>(Control(IDC_SCAN_SETTINGS)), &QPushButton::clicked, this,
          [this] { OnScanSettings(); });
  connect(static_cast<CDrawButton*>(Control(IDC_NAMING)), &QPushButton::clicked, this,
          [this] { OnFileNameSettings(); });
}

void CJobPanelView::ShowSample() {
  const QString sample = FromRecord(Sample);
  if (sample_->text() != sample) sample_->setText(sample);
  // The base name leads the sample: the field shows its start.
  sample_->setCursorPosition(0);
}

void CJobPanelView::RefreshSample() {
  // Nothing is updated while the panel is hidden or while Loading is set.
  if (!isVisible() || Loading) return;
  ShowFileNameSample(window_.SelectJob);
  ShowSample();
}

int CJobPanelView::CheckJobForApp(CLaunchJobInfo* job, ProfileInfo* profile) {
  // The leading :: is needed: without it the name would find this member instead of the free
  // function.
  return ::CheckJobForApp(job, profile, window());
}

int CJobPanelView::OpenApplicationList(const std::string& selected, std::vector<std::string>* oldNames,
                                       std::vector<std::string>* newNames) {
  AppRenames renames;
  const int result = RunAppDialog(window(), selected, &renames);
  *oldNames = renames.before;
  *newNames = renames.after;
  // Both lists are replaced, not appended to, and this happens whatever the dialog's result was.
  return result;
}

int CJobPanelView::OpenScanSettings(int slot, const ProfileInfo& current, ProfileInfo* unstored) {
  // The dialog needs the profile file's name, so without a profile manager it is not opened.
  if (!window_.Host.Profiles) return SCAN_SETTINGS_NOT_OPENED;
  const int result =
      OpenSettingsDialog(window_.ScanContext, slot, window_.Host.Profiles->GetFileName(), window(),
                         PaperOldNames.data(), PaperNewNames.data(), &PaperRenameCount, kPaperRenames, &current, unstored);
  // Handles the events still waiting after the dialog has closed, before the caller goes on with
  // the result.
  QApplication::processEvents();
  // Every result other than acceptance and kSettingsNotStored is reported as not opened.
  return result == QDialog::Accepted ? SCAN_SETTINGS_STORED
         : result == kSettingsNotStored ? SCAN_SETTINGS_NOT_STORED
                                        : SCAN_SETTINGS_NOT_OPENED;
}

int CJobPanelView::OpenFileNaming(CLaunchJobInfo* job) { return RunFileDialog(window(), job); }

bool CJobPanelView::eventFilter(QObject* watched, QEvent* event) {
  // Only observes: the event is passed on, so the field still handles its own focus loss. Refresh
  // can itself take the focus away by disabling the field, and syncing_ keeps that from counting
  // as the user leaving it.
  if (watched == name_ && event->type() == QEvent::FocusOut && !syncing_) OnKillFocusJobName();
  return QWidget::eventFilter(watched, event);
}

void CJobPanelView::Refresh() {
  // Filling the controls emits the same signals as the user does; clear, for example, reports
  // index -1. While this flag is set the handlers drop them. It is a plain flag and not a counter,
  // so nothing before its reset may call Refresh again or return early.
  syncing_ = true;
  const QString name = FromRecord(Name);
  // setText moves the cursor to the end and clears the undo history, so the field is touched only
  // if the text differs.
  if (name_->text() != name) name_->setText(name);
  start_->setCurrentIndex(StartType);
  app_->clear();
  for (const std::string& app : Apps) app_->addItem(FromRecord(app));
  app_->setCurrentIndex(AppIndex);
  // A ScanType without a button gives null, and the earlier choice then stays checked.
  if (QAbstractButton* radio = scanType_->button(ScanType)) radio->setChecked(true);
  paper_->clear();
  for (const std::string& text : PaperTexts) paper_->addItem(FromRecord(text));
  paper_->setCurrentIndex(PaperIndex);
  mode_->setCurrentIndex(ScanMode);
  res_->setCurrentIndex(ResolutionPos);
  const QString folder = FromRecord(Folder);
  if (folder_->text() != folder) folder_->setText(folder);
  ShowSample();
  format_->clear();
  // The code is kept as the item's data, but the selection travels as a position: FormatIndex
  // counts within Formats, and OnSelectFileFormat receives the same kind of index.
  for (int code : Formats) format_->addItem(FromRecord(FileFormatText(code)), code);
  format_->setCurrentIndex(FormatIndex);
  quality_->setValue(Compress);
  // Covers labels and group boxes too. A disabled group box disables everything inside it,
  // whatever Enabled says for the children.
  for (auto& [id, widget] : controls_) widget->setEnabled(Enabled(id));
  syncing_ = false;
}

void CJobPanelView::Focus(int id) {
  if (QWidget* widget = Control(id)) widget->setFocus();
}

int CJobPanelView::SetJobButtons(const std::array<CDrawButton*, 10>& buttons) {
  // DrawJobButtonFace reads both the buttons and the base faces, so they are set before the first
  // face is drawn. The view keeps the pointers without owning them, and all ten must be valid
  // here.
  jobButtons_ = buttons;
  jobBase_ = JobButtonBaseFaces();
  for (int slot = 0; slot < 10; ++slot) {
    // The first failure ends the loop, which leaves the later buttons without a fixed size and no
    // slot marked as selected.
    if (UpdateJobButtonFace(slot) != 0) return -1;
    jobButtons_[slot]->setFixedSize(kJobButtonSize);
  }
  SetJobButtonSelected(window_.SelectJob, true);
  return 0;
}

int CJobPanelView::RefreshAllJobButtons() {
  // Only the selected slot is passed true. The first result other than 0 is returned at once, and
  // the slots after it are not redrawn.
  for (int slot = 0; slot < 10; ++slot)
    if (int r = RefreshJobButton(slot, slot == window_.SelectJob)) return r;
  return 0;
}

void CJobPanelView::CheckJobButton(int slot, bool checked) {
  // The slots are null until SetJobButtons has run, so calls that come earlier, or with a slot
  // outside 0 to 9, do nothing.
  if (slot >= 0 && slot < 10 && jobButtons_[slot]) jobButtons_[slot]->setChecked(checked);
}

void CJobPanelView::SetJobButtonSelected(int slot, bool selected) {
  if (slot < 0 || slot >= 10 || !jobButtons_[slot]) return;
  jobButtons_[slot]->SetSelect(selected ? 1 : 0);
  jobButtons_[slot]->update();
}

void CJobPanelView::DrawJobButtonFace(int slot, const JobFaceTexts& texts, int icon, const std::string& program) {
  if (slot < 0 || slot >= 10 || !jobButtons_[slot]) return;
  (void)program;  // the desktop gives programs no icon of their own here
  // Any icon code other than folder or mail falls back to the computer symbol.
  const QStyle::StandardPixmap pixmap = icon == JOB_ICON_FOLDER ? QStyle::SP_DirIcon
                                        : icon == JOB_ICON_MAIL ? QStyle::SP_MessageBoxInformation
                                                                : QStyle::SP_ComputerIcon;
  JobButtonTexts shown;
  for (size_t n = 0; n < texts.size(); ++n) shown[n] = FromRecord(texts[n]);
  const CaptionColors colours[2] = {{Qt::black, Qt::black}, {Qt::white, Qt::white}};
  SetButtonFaceWithIcon(jobButtons_[slot], jobBase_, QApplication::style()->standardIcon(pixmap), shown, colours);
  jobButtons_[slot]->update();
}

void CJobPanelView::OnBrowseSaveFolder() {
  // Marks a modal dialog as open while the folder dialog runs its own event loop. No path returns
  // before the matching lines at the end, so keep it that way when adding steps.
  window_.Host.ModalCount++;
  window_.Host.ModalOpen = 1;
  CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(window_.SelectJob) : nullptr;
  if (job) {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, U("保存フォルダの選択"), QString::fromStdString(job->GetSaveFolder()), QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty string, and the job's folder is then left as it was.
    if (!chosen.isEmpty()) OnFolderChosen(chosen.toStdString());
  }
  window_.Host.ModalOpen = 0;
  window_.Host.ModalCount--;
}

void CJobPanelView::OnHelp() {
  const std::string help = platform::GetProgramFolder() + "/rk5assistant.chm";
  // openUrl is tried only if the file exists. A missing file and a failed opening both end in the
  // message below.
  if (platform::FileExists(help) && QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(help))))
    return;
  Message(MB_OK, "HTML HELP(rk5assistant.chm)を開くことができません。");
}
