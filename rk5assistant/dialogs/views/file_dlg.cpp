// The file-naming dialog's window.
#include "dialogs/views/file_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/message_service.h"
#include "controls/draw_button.h"
#include "controls/num_edit.h"
#include "controls/text_edit.h"
#include "dialogs/views/dialog_buttons.h"

namespace {
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
// The position in this list is the pattern number given to SetPattern and read back from
// logic_.Pattern, so reordering changes what a stored number means.
const char* const kPatternTexts[] = {"yyyy-MM-dd-hh-mm-ss-xx", "yy-MM-dd-hh-mm-ss-xx", "yyyyMMdd-hhmmss-xx",
                                     "yyMMdd-hhmmss-xx",       "yyyy-MM-dd-xxxx",      "yy-MM-dd-xxxx",
                                     "yyyyMMdd-xxxx",          "yyMMdd-xxxx"};
// The order must match the two flag arrays, in Build and in Refresh, which pair a check box with
// its setting by index alone.
const char* const kOptionTexts[] = {"スキャン後にファイル名を変更する", "ファイルに上書きする",
                                    "スキャン後保存したフォルダを開く",
                                    "保存形式がPDFの場合、テキストを抽出する"};
}  // namespace

// The order matters: the logic gets its job and owner before Init, and the widgets must exist
// before Refresh copies the logic's state into them.
CFileDlg::CFileDlg(CLaunchJobInfo* job, QWidget* parent) : QDialog(parent) {
  logic_.SetJobInfo(job);
  logic_.SetOwner(this);
  Build();
  opened_ = logic_.Init();
  Refresh();
  base_->setFocus();
}

QWidget* CFileDlg::Spin(CNumEdit* edit, long long min, long long max) {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int step : {1, -1}) {
    auto* arrow = new QToolButton(box);
    arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
    arrow->setFixedSize(16, 11);
    column->addWidget(arrow);
    connect(arrow, &QToolButton::clicked, this, [this, edit, step, min, max] {
      long long value = edit->text().toLongLong() + step;
      // Text that is empty counts as 0 and the result is held in range: for the digits field (1 to
      // 9) a step down from empty gives -1, which becomes 1, and a step up from 9 stays 9.
      value = value < min ? min : value > max ? max : value;
      // A changed text already reaches the logic through the textChanged handler; at a limit the
      // text can stay the same and no signal comes, so the call below hands the value over in
      // either case.
      edit->setText(QString::number(value));
      if (edit == digits_) logic_.EditDigits(edit->text().toStdString());
      else logic_.EditStart(edit->text().toStdString());
      Refresh();
    });
  }
  return box;
}

void CFileDlg::Build() {
  setWindowTitle(QString::fromUtf8("ファイル保存の詳細設定"));
  base_ = new CTextEdit(this);
  // The limit counts bytes, so a double-byte character uses up two, while setMaxLength on the
  // number fields counts characters.
  base_->SetByteLimit(kBaseNameBytes);
  date_ = new QRadioButton(QString::fromUtf8("日付と時間"), this);
  pattern_ = new QComboBox(this);
  // The first item moves the current index from -1 to 0. The signal is connected further down, so
  // this does not reach the logic as a user's choice.
  for (const char* text : kPatternTexts) pattern_->addItem(text);
  number_ = new QRadioButton(QString::fromUtf8("連番"), this);
  digits_ = new CNumEdit(this);
  digits_->setMaxLength(kDigitChars);
  digits_->setFixedWidth(36);
  start_ = new CNumEdit(this);
  start_->setMaxLength(kStartChars);
  start_->setFixedWidth(110);
  nothing_ = new QRadioButton(QString::fromUtf8("何も付けない"), this);
  example_ = new QLineEdit(this);
  example_->setReadOnly(true);
  for (int n = 0; n < 4; ++n) options_[n] = new QCheckBox(QString::fromUtf8(kOptionTexts[n]), this);
  ok_ = MakeDialogButton("OK", this);
  cancel_ = MakeDialogButton(QString::fromUtf8("キャンセル"), this);

  auto* nameBox = new QGroupBox(QString::fromUtf8("ファイル名の設定"), this);
  auto* nameGrid = new QGridLayout(nameBox);
  nameGrid->addWidget(new QLabel(QString::fromUtf8("ファイル名："), this), 0, 0);
  nameGrid->addWidget(base_, 0, 1);
  auto* suffixBox = new QGroupBox(QString::fromUtf8("後ろにつける文字"), nameBox);
  auto* suffixGrid = new QGridLayout(suffixBox);
  suffixGrid->addWidget(date_, 0, 0);
  suffixGrid->addWidget(pattern_, 0, 1, 1, 4);
  suffixGrid->addWidget(number_, 1, 0);
  suffixGrid->addWidget(new QLabel(QString::fromUtf8("桁数："), this), 1, 1);
  auto* digitRow = new QHBoxLayout;
  digitRow->addWidget(digits_);
  // Spin's click handler tells the two fields apart by comparing with digits_, and both fields
  // must be created before their arrows.
  digitSpin_ = Spin(digits_, 1, 9);
  digitRow->addWidget(digitSpin_);
  suffixGrid->addLayout(digitRow, 1, 2);
  suffixGrid->addWidget(new QLabel(QString::fromUtf8("開始番号："), this), 1, 3);
  auto* startRow = new QHBoxLayout;
  startRow->addWidget(start_);
  startSpin_ = Spin(start_, 0, 999999999);
  startRow->addWidget(startSpin_);
  suffixGrid->addLayout(startRow, 1, 4);
  suffixGrid->addWidget(nothing_, 2, 0);
  nameGrid->addWidget(suffixBox, 1, 0, 1, 2);
  nameGrid->addWidget(new QLabel(QString::fromUtf8("例："), this), 2, 0);
  nameGrid->addWidget(example_, 2, 1);
  auto* optionBox = new QGroupBox(QString::fromUtf8("保存時のオプション設定"), this);
  auto* optionColumn = new QVBoxLayout(optionBox);
  for (QCheckBox* option : options_) optionColumn->addWidget(option);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* all = new QVBoxLayout(this);
  all->addWidget(nameBox);
  all->addWidget(optionBox);
  all->addLayout(buttons);

  // textEdited comes only from the user's editing, not from setText, so this handler needs no
  // busy_ check. On a refusal the logic supplies the text and caret to restore: ":" typed after
  // "Com1" leaves "Com1". The caret is set last because setText moves it to the end.
  connect(base_, &QLineEdit::textEdited, this, [this] {
    std::string text = base_->text().toStdString();
    int caret = base_->cursorPosition();
    if (!logic_.EditBaseName(&text, &caret)) {
      base_->setText(Q(text));
      base_->setCursorPosition(caret);
    }
    Refresh();
  });
  auto mode = [this](int m) {
    return [this, m](bool on) {
      // Switching radios emits toggled twice, off for the old one and on for the new; only the
      // latter sets the mode. Going from date to number therefore calls SetMode(1) once.
      if (on && !busy_) {
        logic_.SetMode(m);
        Refresh();
      }
    };
  };
  connect(date_, &QRadioButton::toggled, this, mode(0));
  connect(number_, &QRadioButton::toggled, this, mode(1));
  connect(nothing_, &QRadioButton::toggled, this, mode(2));
  connect(pattern_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (busy_) return;
    logic_.SetPattern(index);
    Refresh();
  });
  // textChanged also reports setText, so values set by the arrows arrive here too; busy_ keeps out
  // the ones Refresh writes itself.
  connect(digits_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (busy_) return;
    logic_.EditDigits(text.toStdString());
    Refresh();
  });
  connect(start_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (busy_) return;
    logic_.EditStart(text.toStdString());
    Refresh();
  });
  for (int n = 0; n < 4; ++n) {
    connect(options_[n], &QCheckBox::toggled, this, [this, n](bool on) {
      if (busy_) return;
      // Indexed in the order of kOptionTexts: n = 2 writes OpenFolder.
      bool* flags[] = {&logic_.ChangeAtScan, &logic_.Overwrite, &logic_.OpenFolder, &logic_.Extract};
      *flags[n] = on;
    });
  }
  // The fields' focus changes are delivered to the fields, not to the dialog, so eventFilter has
  // to be installed on both.
  digits_->installEventFilter(this);
  start_->installEventFilter(this);
  connect(ok_, &QPushButton::clicked, this, &CFileDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CFileDlg::reject);
}

bool CFileDlg::eventFilter(QObject* watched, QEvent* event) {
  // Refresh can disable a number field that has the focus, which sends a FocusOut in the middle of
  // the update; busy_ keeps that one from calling back into the logic. An ordinary exit lets the
  // logic tidy the text, for example "0007" to "7".
  if (event->type() == QEvent::FocusOut && !busy_) {
    if (watched == digits_) logic_.DigitsFocusLost();
    if (watched == start_) logic_.StartFocusLost();
    if (watched == digits_ || watched == start_) Refresh();
  }
  // The event is passed on, so the field still does its own focus handling.
  return QDialog::eventFilter(watched, event);
}

// Return and Enter go to the logic's Enter and stop here, since QDialog would click its default
// button for them. A refusal keeps the dialog open, shows the logic's state and returns to the
// name field.
void CFileDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (logic_.Enter()) {
      done(IDOK);
    } else {
      Refresh();
      base_->setFocus();
    }
    return;
  }
  QDialog::keyPressEvent(event);  // Escape cancels
}

void CFileDlg::Refresh() {
  // The setters below emit the same signals as a user's change; while busy_ is set the handlers
  // ignore them, so the logic is not written from half-updated widgets.
  busy_ = true;
  // Written only when different, because setText moves the caret to the end and drops the
  // selection, which would disturb typing in the middle of a name.
  if (base_->text() != Q(logic_.BaseName)) base_->setText(Q(logic_.BaseName));
  // A checked radio in an exclusive group ignores setChecked(false); it is cleared when another is
  // checked. Going from mode 0 to 1, this line has no effect and the next one moves the mark.
  date_->setChecked(logic_.Mode == 0);
  number_->setChecked(logic_.Mode == 1);
  nothing_->setChecked(logic_.Mode == 2);
  nothing_->setEnabled(logic_.NothingEnabled);
  pattern_->setCurrentIndex(logic_.Pattern);
  pattern_->setEnabled(logic_.PatternEnabled());
  if (digits_->text() != Q(logic_.DigitText)) digits_->setText(Q(logic_.DigitText));
  if (start_->text() != Q(logic_.StartText)) start_->setText(Q(logic_.StartText));
  for (QWidget* w : {static_cast<QWidget*>(digits_), static_cast<QWidget*>(start_), digitSpin_, startSpin_})
    w->setEnabled(logic_.NumberEnabled());
  example_->setText(Q(logic_.Example));
  const bool flags[] = {logic_.ChangeAtScan, logic_.Overwrite, logic_.OpenFolder, logic_.Extract};
  for (int n = 0; n < 4; ++n) options_[n]->setChecked(flags[n]);
  busy_ = false;
}

void CFileDlg::accept() {
  logic_.DigitsFocusLost();  // OK takes the focus from the number fields
  logic_.StartFocusLost();
  // The dialog closes only once the logic accepts the settings; otherwise it stays open with the
  // name field focused, as with the reserved name "Com1".
  if (!logic_.Ok()) {
    Refresh();
    base_->setFocus();
    return;
  }
  done(IDOK);
}

int RunFileDialog(QWidget* parent, CLaunchJobInfo* job) {
  CFileDlg dialog(job, parent);
  if (!dialog.Opened()) return IDOK;
  // Cancel and Escape go through reject, whose result is QDialog::Rejected, so it is mapped to the
  // IDCANCEL callers expect.
  return dialog.exec() == IDOK ? IDOK : IDCANCEL;
}
