// The application list dialog's window.
#include "dialogs/views/app_dlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "app/launch_app.h"
#include "app/message_service.h"
#include "controls/draw_button.h"
#include "controls/list_tool_button.h"
#include "controls/quiet_teardown.h"
#include "controls/text_edit.h"
#include "dialogs/views/dialog_buttons.h"
#include "dialogs/views/drop_edit.h"
#include "platform/codepage.h"

namespace {
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// logic_ holds the list and the current row's fields; the widgets only mirror it. User changes go
// into logic_ through the handlers connected in Build, and Refresh copies its state back. The
// name, the rename record and the owner are set before Init, and Build comes before Refresh, which
// needs the widgets. opened_ keeps the result of Init for RunAppDialog.
CAppDlg::CAppDlg(const std::string& settingsFile, const std::string& selectedName, AppRenames* renames,
                 QWidget* parent)
    : QDialog(parent), logic_(settingsFile) {
  logic_.SetSelectedName(selectedName);
  logic_.SetRenames(renames);
  logic_.SetOwner(this);
  Build();
  opened_ = logic_.Init();
  Refresh();
  if (opened_ && logic_.Current() >= 0) name_->setFocus();
}

// QWidget's destructor deletes the children after logic_ is already gone, so a signal sent then
// would reach a dead member; the call is made while this object is still whole.
CAppDlg::~CAppDlg() { QuietChildrenForTeardown(this); }

// Creates the widgets, lays them out and connects them last, so that setting them up calls no
// handler. The dialog is their parent and deletes them; their order of creation is also the
// default tab order.
void CAppDlg::Build() {
  setWindowTitle(QString::fromUtf8("アプリケーションの編集"));
  list_ = new QListWidget(this);
  list_->setObjectName("appList");
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  new_ = MakeListToolButton(ListTool::New, QString::fromUtf8("アプリケーションを新規作成"), this);
  delete_ = MakeListToolButton(ListTool::Delete, QString::fromUtf8("選択中のアプリケーションを削除"), this);
  up_ = MakeListToolButton(ListTool::Up, QString::fromUtf8("選択中のアプリケーションを１つ上に表示"), this);
  down_ = MakeListToolButton(ListTool::Down, QString::fromUtf8("選択中のアプリケーションを１つ下に表示"), this);
  name_ = new CTextEdit(this);
  name_->SetByteLimit(kAppNameBytes);
  path_ = new CPathEdit(this);
  path_->SetByteLimit(kAppPathBytes);
  // Room for the longest text the dialog itself puts there.
  path_->setMinimumWidth(path_->fontMetrics().horizontalAdvance(QString::fromUtf8(kNotInstalledText)) + 20);
  command_ = new CTextEdit(this);
  command_->SetByteLimit(kAppCommandBytes);
  browse_ = MakeDialogButton(QString::fromUtf8("参照..."), this, QSize(84, 24));
  drop_ = new CDropEdit(QString::fromUtf8("ここにアプリケーションをドラッグ＆ドロップしてください"), this);
  drop_->setMinimumHeight(48);
  each_ = new QRadioButton(QString::fromUtf8("画像ごとにアプリケーションを起動"), this);
  all_ = new QRadioButton(QString::fromUtf8("画像をまとめてアプリケーションを起動"), this);
  ok_ = MakeDialogButton("OK", this);
  cancel_ = MakeDialogButton(QString::fromUtf8("キャンセル"), this);
  ok_->setDefault(true);

  auto* tools = new QHBoxLayout;
  for (QToolButton* b : {new_, delete_, up_, down_}) tools->addWidget(b);
  tools->addStretch();
  auto* left = new QVBoxLayout;
  left->addLayout(tools);
  left->addWidget(list_);
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QString::fromUtf8("登録名："), this), 0, 0);
  fields->addWidget(name_, 0, 1, 1, 2);
  fields->addWidget(new QLabel(QString::fromUtf8("アプリケーション："), this), 1, 0);
  fields->addWidget(path_, 1, 1);
  fields->addWidget(browse_, 1, 2);
  fields->addWidget(drop_, 2, 0, 1, 3);
  fields->addWidget(each_, 3, 0, 1, 3);
  fields->addWidget(all_, 4, 0, 1, 3);
  fields->addWidget(new QLabel(QString::fromUtf8("コマンドライン："), this), 5, 0);
  fields->addWidget(command_, 5, 1, 1, 2);
  fields->setRowStretch(6, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 2);
  top->addLayout(fields, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);
  resize(620, 340);

  connect(list_, &QListWidget::currentRowChanged, this, &CAppDlg::OnRowChanged);
  // A click where no row is: the current row is selected again.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    // busy_ keeps the clearing of the list inside Refresh from starting another Refresh.
    if (!busy_ && list_->selectedItems().isEmpty() && logic_.Current() >= 0) Refresh();
  });
  // Every change a field makes reaches the logic, also the quotes and tabs
  // a field drops by itself when it is left; the dialog's own fills do not.
  connect(name_, &QLineEdit::textChanged, this, [this] { OnEdited(APP_FIELD_NAME); });
  connect(path_, &QLineEdit::textChanged, this, [this] { OnEdited(APP_FIELD_PATH); });
  connect(command_, &QLineEdit::textChanged, this, [this] { OnEdited(APP_FIELD_COMMAND); });
  connect(name_, &QLineEdit::editingFinished, this, [this] {
    // Leaving the name can change the row's text, so only that item is rewritten. item() gives
    // null for a row outside the list, such as -1.
    logic_.NameFocusLost();
    if (QListWidgetItem* item = list_->item(logic_.Current())) item->setText(Q(logic_.RowText(logic_.Current())));
  });
  connect(each_, &QRadioButton::toggled, this, [this](bool on) {
    // Switching sends toggled from both buttons; only the one turned on may set the type.
    if (on && !busy_) logic_.StartingType = 0;
  });
  connect(all_, &QRadioButton::toggled, this, [this](bool on) {
    if (on && !busy_) logic_.StartingType = 1;
  });
  drop_->OnDropPath = [this](const std::string& path) {
    logic_.DropPath(path);
    Refresh();
  };
  // Shared by New, Up and Down: the current row must be accepted before the list changes. If
  // CommitEntry refuses it, step does not run and the focus goes to the field at fault. The
  // connections keep their own copies of this lambda, as it ends with Build.
  auto act = [this](void (CAppDlg::*after)(), const std::function<void()>& step) {
    // Clicking a tool button does not take the focus from a field, so the tidying a field does
    // when it is left has not happened yet. Text changed here still reaches logic_ through
    // textChanged before the commit reads it.
    DropRefused();
    AppField focus = APP_FIELD_NONE;
    if (!logic_.CommitEntry(&focus)) {
      Refresh();
      Focus(focus);
      return;
    }
    step();
    (this->*after)();
  };
  connect(new_, &QToolButton::clicked, this, [this, act] {
    act(&CAppDlg::Refresh, [this] { logic_.New(); });
    // act returns no result, so a new row is recognised by its state: last in the list and without
    // a name. When the list is full, the last row has a name and the focus stays.
    if (logic_.Current() == logic_.RowCount() - 1 && logic_.Name.empty()) name_->setFocus();
  });
  // Delete does not commit first, so a half-filled row can be removed without being completed.
  connect(delete_, &QToolButton::clicked, this, [this] {
    if (logic_.Delete()) Refresh();
  });
  connect(up_, &QToolButton::clicked, this, [this, act] { act(&CAppDlg::Refresh, [this] { logic_.Up(); }); });
  connect(down_, &QToolButton::clicked, this, [this, act] { act(&CAppDlg::Refresh, [this] { logic_.Down(); }); });
  connect(browse_, &QPushButton::clicked, this, &CAppDlg::OnBrowse);
  connect(ok_, &QPushButton::clicked, this, &CAppDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CAppDlg::reject);
}

// Copies the whole state of logic_ to the widgets. busy_ is held throughout, so that the signals
// these calls raise are not taken for user input and written back.
void CAppDlg::Refresh() {
  busy_ = true;
  // Items are rebuilt only when their number differs; after a move or a rename they are rewritten
  // in place.
  if (list_->count() != logic_.RowCount()) {
    list_->clear();
    for (int row = 0; row < logic_.RowCount(); ++row) list_->addItem(QString());
  }
  for (int row = 0; row < logic_.RowCount(); ++row) {
    QListWidgetItem* item = list_->item(row);
    item->setText(Q(logic_.RowText(row)));
    // Built-in entries are drawn blue.
    item->setForeground(logic_.Row(row).Type == 0 ? QBrush(QColor(0, 0, 255)) : palette().brush(QPalette::Text));
  }
  list_->setCurrentRow(logic_.Current());
  if (QListWidgetItem* item = list_->item(logic_.Current())) {
    // Needed besides setCurrentRow, which does nothing when the row is already current, as after a
    // click on empty space has cleared the selection.
    item->setSelected(true);
    list_->scrollToItem(item);
  }
  // A row's texts are shown from their start, as a text longer than its
  // field (a long path) begins.
  const std::pair<QLineEdit*, std::string> fields[] = {{name_, logic_.Name}, {path_, logic_.Path}, {command_, logic_.Command}};
  for (const auto& [edit, text] : fields) {
    // setText would put the cursor at the end and drop the undo history even for equal text, so
    // unchanged fields are left alone.
    if (edit->text() == Q(text)) continue;
    edit->setText(Q(text));
    edit->setCursorPosition(0);
  }
  // Qt does not let the checked button of an exclusive group be unchecked. Exclusiveness is lifted
  // for a moment so that both can follow StartingType, including a value that is neither 0 nor 1,
  // which leaves both off.
  each_->setAutoExclusive(false);
  all_->setAutoExclusive(false);
  each_->setChecked(logic_.StartingType == 0);
  all_->setChecked(logic_.StartingType == 1);
  each_->setAutoExclusive(true);
  all_->setAutoExclusive(true);
  const bool editable = logic_.Editable;
  // The texts become read-only, not disabled, so those of a built-in entry can still be selected
  // and copied.
  for (QLineEdit* edit : {static_cast<QLineEdit*>(name_), static_cast<QLineEdit*>(path_),
                          static_cast<QLineEdit*>(command_)})
    edit->setReadOnly(!editable);
  for (QWidget* w : {static_cast<QWidget*>(drop_), static_cast<QWidget*>(browse_), static_cast<QWidget*>(each_),
                     static_cast<QWidget*>(all_)})
    w->setEnabled(editable);
  RefreshButtons();
  busy_ = false;
}

void CAppDlg::RefreshButtons() {
  new_->setEnabled(logic_.CanNew);
  delete_->setEnabled(logic_.CanDelete);
  up_->setEnabled(logic_.CanUp);
  down_->setEnabled(logic_.CanDown);
}

void CAppDlg::Focus(AppField field) {
  if (field == APP_FIELD_NAME) name_->setFocus();
  if (field == APP_FIELD_PATH) path_->setFocus();
  if (field == APP_FIELD_COMMAND) command_->setFocus();
}

void CAppDlg::OnRowChanged(int row) {
  // The row is -1 when the list has no current item.
  if (busy_ || row < 0) return;
  AppField focus = APP_FIELD_NONE;
  // The list has already moved to the clicked row when this runs. If row 4 has no name and row 0
  // is clicked, SelectRow returns false, Refresh goes back to row 4 and the name gets the focus.
  const bool moved = logic_.SelectRow(row, &focus);
  Refresh();  // a refused move selects the current row again
  if (!moved) Focus(focus);
}

void CAppDlg::DropRefused() {
  name_->DropRefused();
  path_->DropRefused();
  command_->DropRefused();
}

void CAppDlg::OnEdited(AppField field) {
  // busy_ shuts out the fills made by Refresh, editing_ the text put back below, which would
  // otherwise enter here again.
  if (busy_ || editing_) return;
  QLineEdit* edit = field == APP_FIELD_NAME ? static_cast<QLineEdit*>(name_)
                    : field == APP_FIELD_PATH ? static_cast<QLineEdit*>(path_)
                                              : static_cast<QLineEdit*>(command_);
  std::string text = edit->text().toStdString();
  int caret = edit->cursorPosition();
  // On refusal EditField has replaced both text and caret: a blank typed before "a" in an empty
  // field, caret 1, comes back as empty text with caret 0.
  if (!logic_.EditField(field, &text, &caret)) {
    editing_ = true;
    edit->setText(Q(text));
    edit->setCursorPosition(caret);
    editing_ = false;
  }
  // An edit can change what the buttons allow, for example New once the row has its name and path;
  // a full Refresh is not needed while typing.
  RefreshButtons();
}

void CAppDlg::OnBrowse() {
  std::string proposed;
  // proposed is filled only when the path names an existing file, which the file dialog then opens
  // on; otherwise just the folder is passed.
  const std::string folder = BrowseStartFolder(path_->text().toStdString(), &proposed);
  const QString chosen = QFileDialog::getOpenFileName(this, QString::fromUtf8("アプリケーションの選択"),
                                                      Q(proposed.empty() ? folder : proposed),
                                                      QString::fromUtf8("アプリケーション (*)"));
  if (chosen.isEmpty()) return;
  std::string text = chosen.toStdString();
  int caret = 0;
  // The chosen file takes the same way as typed text, and Refresh then shows what logic_ holds.
  logic_.EditField(APP_FIELD_PATH, &text, &caret);
  Refresh();
}

// Replaces QDialog's accept, so the OK button and the Enter key both store the list first. If Ok
// refuses, the dialog stays open with the focus on the field it names.
void CAppDlg::accept() {
  DropRefused();
  AppField focus = APP_FIELD_NONE;
  if (!logic_.Ok(&focus)) {
    Refresh();
    Focus(focus);
    return;
  }
  // IDOK is the value RunAppDialog compares the result of exec with.
  done(IDOK);
}

// Without an application object the settings path is empty. A dialog whose Init failed is not
// shown and counts as IDOK; after exec, each result but IDOK becomes IDCANCEL. The caller owns
// renames, which has to outlive the dialog.
int RunAppDialog(QWidget* parent, const std::string& selectedName, AppRenames* renames) {
  CLaunchAppApp* app = GetLaunchApp();
  CAppDlg dialog(app ? app->ProfileName : std::string(), selectedName, renames, parent);
  if (!dialog.Opened()) return IDOK;
  return dialog.exec() == IDOK ? IDOK : IDCANCEL;
}
