/*
 * Edits the paper sizes through a PaperSizeEditor, which holds the entries, the current index and
 * the working copy; the widgets only mirror it. Input goes to the editor first, then SyncList,
 * ShowEntry, ShowSizes and RefreshItem write the editor's state back to the widgets. Text,
 * selection and unit changes made by the code itself run with loading_ set, so that the change
 * handlers do not take them for the user's. Selecting another entry, New, the moves and OK hand
 * the name field's text to the editor, which may refuse with a message.
 */
#include "settingsdlg/views/papersize_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/message_service.h"
#include "app/settings_guard.h"
#include "controls/cp932_text.h"
#include "controls/draw_button.h"
#include "controls/list_tool_button.h"
#include "controls/quiet_teardown.h"
#include "controls/num_edit.h"
#include "controls/text_edit.h"
#include "settings/settings_text.h"
#include "settingsdlg/views/view_helpers.h"

namespace {

// The page's proportions: a grey square with the page in white.
class PaperPreview : public QWidget {
 public:
  PaperPreview(const PaperSizeEditor* editor, QWidget* parent) : QWidget(parent), editor_(editor) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int side = width();
    painter.setPen(Qt::black);
    painter.setBrush(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawRect(0, 0, side - 1, side - 1);
    // Without a current entry there is no size to draw, and the square stays empty.
    if (editor_->Current() < 0) return;
    const QRectF page = PaperPreviewRect(side, editor_->Working().Width, editor_->Working().Height);
    if (!page.isNull()) painter.fillRect(page, Qt::white);
  }

 private:
  const PaperSizeEditor* editor_;
};

}  // namespace

CPapersizeDlg::CPapersizeDlg(CPaperSizeManager* store, const std::string& selectText, bool forJob,
                             PaperRenameList* renames, QWidget* parent)
    : QDialog(parent), editor_(std::make_unique<PaperSizeEditor>(store, selectText, forJob, renames)) {
  setWindowTitle(U8("用紙サイズの編集"));
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  list_ = new QListWidget(this);
  list_->setMinimumWidth(220);
  left->addWidget(list_);
  auto* tools = new QHBoxLayout();
  auto tool = [this, tools](ListTool kind, const char* tip) {
    QToolButton* button = MakeListToolButton(kind, U8(tip), this);
    tools->addWidget(button);
    return button;
  };
  new_ = tool(ListTool::New, "用紙サイズを新規作成");
  delete_ = tool(ListTool::Delete, "選択中の用紙サイズを削除");
  up_ = tool(ListTool::Up, "選択中の用紙サイズを１つ上に表示");
  down_ = tool(ListTool::Down, "選択中の用紙サイズを１つ下に表示");
  tools->addStretch(1);
  left->addLayout(tools);
  root->addLayout(left);

  auto* right = new QGridLayout();
  right->addWidget(new QLabel(U8("登録名："), this), 0, 0, 1, 3);
  name_ = new CTextEdit(this);
  name_->SetByteLimit(32);
  right->addWidget(name_, 1, 0, 1, 3);
  right->addWidget(new QLabel(U8("単位："), this), 2, 0, 1, 3);
  unit_ = new QComboBox(this);
  unit_->addItems({U8("ミリメートル"), U8("インチ")});
  right->addWidget(unit_, 3, 0, 1, 3);
  height_ = new CNumEdit(this);
  width_ = new CNumEdit(this);
  heightArrows_ = new UpDown(this);
  widthArrows_ = new UpDown(this);
  int row = 4;
  // The last addWidget of each pass advances row: the height takes grid row 4, the width row 5,
  // and the preview below gets row 6.
  for (auto [label, edit, arrows] : {std::tuple{"縦：", height_, heightArrows_}, std::tuple{"横：", width_, widthArrows_}}) {
    edit->setMaxLength(5);
    right->addWidget(new QLabel(U8(label), this), row, 0);
    right->addWidget(edit, row, 1);
    right->addWidget(arrows, row++, 2);
  }
  preview_ = new PaperPreview(editor_.get(), this);
  preview_->setFixedSize(90, 90);
  right->addWidget(preview_, row++, 0, 1, 3, Qt::AlignCenter);
  auto* buttons = new QHBoxLayout();
  ok_ = StandardButton(U8("OK"), QSize(80, 24), this);
  cancel_ = StandardButton(U8("キャンセル"), QSize(80, 24), this);
  // A push button in a dialog is auto-default unless told otherwise, and Enter would press it;
  // keyPressEvent handles Enter here instead.
  ok_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  right->addLayout(buttons, row++, 0, 1, 3);
  right->setRowStretch(row, 1);
  root->addLayout(right);

  SyncList();
  ShowEntry();

  connect(list_, &QListWidget::currentRowChanged, this, [this](int rowIndex) {
    // The list also reports the row the editor already stands on, which needs no work.
    if (loading_ || rowIndex < 0 || rowIndex == editor_->Current()) return;
    std::string message;
    // When the editor refuses to leave the entry, the highlight goes back to the editor's row.
    // loading_ keeps that from running this handler again.
    if (!editor_->Select(rowIndex, NameField(), &message)) {
      loading_ = true;
      list_->setCurrentRow(editor_->Current());
      loading_ = false;
      SettingsMessage(this, message);
      name_->setFocus();
      return;
    }
    SyncList();
    ShowEntry();
  });
  connect(new_, &QToolButton::clicked, this, [this] {
    std::string message;
    if (!editor_->New(NameField(), &message)) {
      SettingsMessage(this, message);
      return;
    }
    SyncList();
    ShowEntry();
    name_->setFocus();
  });
  connect(delete_, &QToolButton::clicked, this, [this] {
    if (editor_->Current() < 0) return;
    const std::string text = editor_->ItemText(editor_->Current());
    // An entry with an empty text is deleted without the question.
    if (!text.empty() && KeepOnDeleteQuestion(text)) return;
    editor_->Delete();
    SyncList();
    ShowEntry();
  });
  connect(up_, &QToolButton::clicked, this, [this] {
    std::string message;
    // A move can fail without a message, and then no box appears. The list is rebuilt either way,
    // and the arrow buttons follow the entry's position.
    if (!editor_->MoveUp(NameField(), &message) && !message.empty()) SettingsMessage(this, message);
    SyncList();
    UpdateButtons();
  });
  connect(down_, &QToolButton::clicked, this, [this] {
    std::string message;
    if (!editor_->MoveDown(NameField(), &message) && !message.empty()) SettingsMessage(this, message);
    SyncList();
    UpdateButtons();
  });
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (loading_) return;
    // NameChanged answers the text it accepts. When that differs, the field is put back and the
    // caret moves one place left, to where it was before the refused character: typing X into ABCD
    // to get ABXCD leaves the caret at 3, and it returns to 2. The caret is read before setText,
    // which moves it to the end.
    const std::string kept = editor_->NameChanged(ToCp932(text));
    if (kept != ToCp932(text)) {
      const int caret = std::max(name_->cursorPosition() - 1, 0);
      loading_ = true;
      name_->setText(Ui(kept));
      name_->setCursorPosition(caret);
      loading_ = false;
    }
    UpdateButtons();
  });
  connect(name_, &QLineEdit::editingFinished, this, [this] { RefreshItem(); });
  connect(unit_, &QComboBox::currentIndexChanged, this, [this](int unit) {
    if (loading_ || unit < 0) return;
    editor_->ChangeUnit(unit);
    ShowSizes();
    RefreshItem();
  });
  for (const auto& field : {std::pair{height_, true}, std::pair{width_, false}}) {
    QLineEdit* const edit = field.first;
    const bool height = field.second;
    connect(edit, &QLineEdit::textChanged, this, [this, edit, height](const QString& text) {
      if (loading_) return;
      // The field is rewritten only when the editor kept something else, because setText moves the
      // caret to the end and would disturb normal typing.
      const std::string kept = editor_->SizeTyped(height, ToCp932(text));
      if (kept != ToCp932(text)) {
        loading_ = true;
        edit->setText(Ui(kept));
        loading_ = false;
      }
      preview_->update();
    });
    // Leaving the field rewrites both sizes from the working entry, so a half-typed number takes
    // the form PaperSizeText gives it.
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      ShowSizes();
      RefreshItem();
    });
  }
  heightArrows_->onStep = [this](int step) {
    editor_->StepSize(true, step);
    ShowSizes();
  };
  widthArrows_->onStep = [this](int step) {
    editor_->StepSize(false, step);
    ShowSizes();
  };
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (CommitFields()) SaveAndClose();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

// The destructor body runs while editor_ still lives. The child widgets are deleted later, in the
// base class, when a signal from them could reach a handler that uses the freed editor.
CPapersizeDlg::~CPapersizeDlg() { QuietChildrenForTeardown(this); }

// The answer is the reverse of the question: OK gives false and the deletion goes on. If the kept
// entry is marked Added, the focus returns to its name.
bool CPapersizeDlg::KeepOnDeleteQuestion(const std::string& displayText) {
  // Cancel keeps the entry.
  const std::string question = SettingsText("用紙サイズ ") + displayText + SettingsText(" を削除します。よろしいですか？");
  const bool keep = !SettingsQuestionOkCancel(this, question);
  if (keep && editor_->Working().Added) name_->setFocus();
  return keep;
}

std::string CPapersizeDlg::NameField() const {
  return ToCp932(name_->text());
}

// Hands the name to the editor for the final check. On a refusal the focus is set before the box
// opens, so the user is in the name field once it closes.
bool CPapersizeDlg::CommitFields() {
  std::string message;
  if (editor_->Commit(NameField(), &message)) {
    SyncList();
    return true;
  }
  name_->setFocus();
  SettingsMessage(this, message);
  return false;
}

// Rebuilding the list fires currentRowChanged, which loading_ keeps from being read as a
// selection. The flag is cleared at the end, not restored, so a caller must not rely on its own
// loading_ staying set across this call; ShowSizes behaves the same way.
void CPapersizeDlg::SyncList() {
  loading_ = true;
  list_->clear();
  for (int i = 0; i < editor_->Count(); ++i) {
    auto* item = new QListWidgetItem(Ui(editor_->ItemText(i)), list_);
    if (editor_->IsFixed(i)) item->setForeground(QColor(0, 0, 255));
  }
  list_->setCurrentRow(editor_->Current());
  loading_ = false;
}

void CPapersizeDlg::ShowSizes() {
  const int unit = editor_->Working().Unit;
  loading_ = true;
  // Unit 1, the inch item of the combo box, is shown with two decimals, unit 0 with one.
  height_->SetDecimalPlaces(unit == 1 ? 2 : 1);
  width_->SetDecimalPlaces(unit == 1 ? 2 : 1);
  height_->setText(Ui(PaperSizeText(editor_->Working().Height, unit)));
  width_->setText(Ui(PaperSizeText(editor_->Working().Width, unit)));
  loading_ = false;
  preview_->update();
}

void CPapersizeDlg::ShowEntry() {
  const bool editable = editor_->CurrentEditable();
  loading_ = true;
  if (editor_->Current() >= 0) {
    name_->setText(Ui(editor_->Working().Name));
    unit_->setCurrentIndex(editor_->Working().Unit);
  } else {
    name_->clear();
  }
  loading_ = false;
  // loading_ is already cleared here because ShowSizes sets and clears it itself.
  if (editor_->Current() >= 0) ShowSizes();
  else {
    height_->clear();
    width_->clear();
  }
  // The text fields become read-only, not disabled, so the values of a fixed entry can still be
  // read and copied.
  for (QLineEdit* edit : {static_cast<QLineEdit*>(name_), static_cast<QLineEdit*>(height_),
                          static_cast<QLineEdit*>(width_)})
    edit->setReadOnly(!editable);
  for (QWidget* w : {static_cast<QWidget*>(delete_), static_cast<QWidget*>(unit_),
                     static_cast<QWidget*>(heightArrows_), static_cast<QWidget*>(widthArrows_)})
    w->setEnabled(editable);
  UpdateButtons();
}

void CPapersizeDlg::UpdateButtons() {
  // An editable entry with an empty name blocks New and the moves until it is named. An entry that
  // cannot be edited does not block them, since the user could not type a name there.
  const bool named = !name_->text().isEmpty() || !editor_->CurrentEditable();
  const int current = editor_->Current();
  new_->setEnabled(named);
  up_->setEnabled(named && current > 0);
  // With three entries and the last one current, 2 < 2 fails, so down is off while up is on.
  down_->setEnabled(named && current >= 0 && current < editor_->Count() - 1);
  delete_->setEnabled(editor_->CurrentEditable());
}

void CPapersizeDlg::RefreshItem() {
  editor_->RefreshItemText(NameField());
  // The item is changed in place, so the selection does not move. Without a current entry item()
  // answers null and nothing is written.
  if (QListWidgetItem* item = list_->item(editor_->Current())) item->setText(Ui(editor_->ItemText(editor_->Current())));
}

void CPapersizeDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // The sizes are shown in their final form before the commit. Enter then acts like OK and is
    // not passed on to QDialog.
    ShowSizes();
    if (CommitFields()) SaveAndClose();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Closes through done(), not reject(), so the editor's Cancel does not run after a successful
// save.
bool CPapersizeDlg::SaveAndClose() {
  if (const int error = editor_->Save()) {
    ShowMessageBox(MB_OK | MB_ICONERROR, this, nullptr, nullptr,
                   "用紙サイズの保存に失敗しました。" + SettingsNotStoredLines(editor_->FileName(), error) +
                       "\r\nOKでもう一度保存し、キャンセルで変更を取り消します。",
                   kAssistantCaption);
    return false;
  }
  done(QDialog::Accepted);
  return true;
}

// The cancel button, Escape and the close box all arrive here, so the editor drops its changes on
// each of these ways out.
void CPapersizeDlg::reject() {
  editor_->Cancel();
  QDialog::reject();
}
