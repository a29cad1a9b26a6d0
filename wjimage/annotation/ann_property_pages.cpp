// Annotation property pages and sheets.
#include "ann_property_pages.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include "platform/codepage.h"

namespace {
// Shows modal property sheets whose pages edit an AnnPropertyModel, plus prompts for a text and a
// stamp file. EditAnnProperties fills a local model from the object, builds the pages over it, and
// on OK calls their Store methods before the model is applied. On Cancel the model is dropped, so
// the object stays as it was. The property pages keep a reference to the model, which must
// therefore outlive the sheet that holds them. The entry points first ask WidgetsHere and return
// false when no dialog can be shown.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Whether dialogs can be shown: a widget application runs this thread.
bool WidgetsHere() {
  // The cast gives null both without an application object and with one that is no QApplication,
  // such as a console program's.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

// A line's width, 0 to 100, in a spin box named by its control id.
QSpinBox* WidthBox(QWidget* page, const char* id, int width) {
  auto* box = new QSpinBox(page);
  box->setObjectName(id);
  // The range has to be set before the value: a new spin box stops at 99, so a width of 100 would
  // be cut. Larger widths show as 100.
  box->setRange(0, 100);
  box->setValue(width);
  return box;
}
}  // namespace

CLineDlg::CLineDlg(AnnPropertyModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setWindowTitle(U("直線のプロパティ"));
  auto* form = new QFormLayout(this);
  width_ = WidthBox(this, "40002", model.width);
  form->addRow(U("幅："), width_);
  kind_ = new QComboBox(this);
  kind_->setObjectName("40007");
  // The item order must follow the pen style numbers (0 solid, 1 dash, 2 dot), because the list
  // index is used directly as the model's kind.
  kind_->addItems({U("実線"), U("破線"), U("点線")});
  kind_->setCurrentIndex(model.kind);
  form->addRow(U("種類："), kind_);
}

void CLineDlg::Store() {
  model_.width = width_->value();
  model_.kind = kind_->currentIndex();
}

CForebackDlg::CForebackDlg(AnnPropertyModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setWindowTitle(U("塗つぶし"));
  auto* form = new QFormLayout(this);
  none_ = new QCheckBox(U("なし"), this);
  none_->setObjectName("40009");
  none_->setChecked(model.none);
  form->addRow(U("塗りつぶし"), none_);
  colour_ = new QPushButton(U("前景色"), this);
  colour_->setObjectName("40000");
  form->addRow(U("前景色"), colour_);
  connect(colour_, &QPushButton::clicked, this, [this] { ChooseColour(); });
}

// Writes the chosen colour into the model at once, not in Store. Cancelling the sheet still
// discards it, since the model is the caller's working copy.
void CForebackDlg::ChooseColour() {
  QColorDialog dialog(Colour(model_.penColour), this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  QColor c = dialog.currentColor();
  model_.penColour = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

void CForebackDlg::Store() { model_.none = none_->isChecked(); }

CRectDlg::CRectDlg(AnnPropertyModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setWindowTitle(U("図形"));
  auto* form = new QFormLayout(this);
  weight_ = WidthBox(this, "40003", model.width);
  form->addRow(U("Weight:"), weight_);
  none_ = new QCheckBox(U("None"), this);
  none_->setObjectName("40005");
  none_->setChecked(model.none);
  form->addRow(U("Fill"), none_);
  form->addRow(new QLabel(U("WjImage"), this));
}

// Leaves kind and penColour as they were loaded, since this page has no controls for them.
void CRectDlg::Store() {
  model_.width = weight_->value();
  model_.none = none_->isChecked();
}

CTextDlg::CTextDlg(QWidget* parent) : QWidget(parent) {
  setWindowTitle(U("テキスト"));
  auto* layout = new QVBoxLayout(this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName("40008");
  // The page's size (134 x 93 dialog units): a line of text with room
  // around it, the edit at the top.
  edit_->setMinimumWidth(edit_->fontMetrics().averageCharWidth() * 36);
  layout->addWidget(edit_);
  layout->addStretch(1);
  setMinimumSize(edit_->minimumWidth() + 24, 7 * edit_->fontMetrics().lineSpacing());
}

namespace {
// A modal sheet: the pages as tabs and OK, Cancel.
class Sheet : public QDialog {
 public:
  // The active window becomes the parent, so the sheet is modal over it; with no active window the
  // sheet has no parent.
  explicit Sheet(const QString& caption) : QDialog(QApplication::activeWindow()) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  // The tab's caption is the page's window title, so a page must set its title before it is added.
  // The tab widget also takes over the page as its child and destroys it with the sheet.
  void Add(QWidget* page) { tabs_->addTab(page, page->windowTitle()); }

 private:
  QTabWidget* tabs_;
};
}  // namespace

bool EditAnnProperties(CAnnDrawObj* object) {
  if (!object || !WidgetsHere()) return false;
  // Declared outside the sheet's block so that it outlives the pages that refer to it.
  AnnPropertyModel model = AnnPropertyModel::For(*object);
  if (model.rectSheet) {
    Sheet sheet(U("プロパティ"));
    auto* line = new CLineDlg(model);
    auto* fill = new CForebackDlg(model);
    sheet.Add(line);
    sheet.Add(fill);
    if (sheet.exec() != QDialog::Accepted) return false;
    // The pages are destroyed with the sheet at the end of this block, so their values must be
    // read here.
    line->Store();
    fill->Store();
  } else {
    Sheet sheet(U("Shape Properties"));
    auto* shape = new CRectDlg(model);
    sheet.Add(shape);
    if (sheet.exec() != QDialog::Accepted) return false;
    shape->Store();
  }
  model.Apply(*object);
  return true;
}

bool AskAnnText(std::string& textCp932) {
  if (!WidgetsHere()) return false;
  Sheet sheet(U("Text入力"));
  auto* page = new CTextDlg;
  sheet.Add(page);
  if (sheet.exec() != QDialog::Accepted) return false;
  // Converted because text objects keep their string in code page 932. On Cancel the caller's
  // string is left unchanged.
  textCp932 = platform::Utf8ToCp932(page->Edit()->text().toStdString());
  return true;
}

bool ChooseAnnStampFile(std::string& path) {
  if (!WidgetsHere()) return false;
  // Each description as shown, then its patterns in the dialog's form
  // (the shown part hides the second list).
  static const char* const kFilters[][2] = {
      {"All Files (*.*)", "*.*"},
      {"Windows BMP Files (*.bmp)", "*.bmp"},
      {"ZSoft Files (*.pcx;*.dcx)", "*.pcx *.dcx"},
      {"Tagged Image File Format (*.tif)", "*.tif"},
      {"JPEG Files (*.jpg;*.jpeg;*.jif)", "*.jpeg *.jpg"},
      {"Windows Cursor (*.cur)", "*.cur"},
      {"Windows Icon (*.ico)", "*.ico"},
      {"Windows Meta File (*.wmf)", "*.wmf"},
      {"Microsoft Paint (*.msp)", "*.msp"},
      {"Windows AVI (*.avi)", "*.avi"},
      {"Microsoft Fax (*.awd)", "*.awd"},
      {"WinFax (*.wfx)", "*.wfx"},
      {"Adobe Photo Shop (*.psd)", "*.psd"},
      {"Macintosh PICT (*.pct)", "*.pct"},
      {"MacPaint (*.mac)", "*.mac"},
      {"Kodak PhotoCD (*.pcd)", "*.pcd"},
      {"Kodak FlashPix (*.fpx)", "*.fpx"},
      {"Portable Network Graphics (*.png)", "*.png"},
  };
  QStringList filters;
  // Qt takes the patterns from the last pair of brackets. The second row, for example, becomes
  // "ZSoft Files (*.pcx;*.dcx) (*.pcx *.dcx)", of which the space-separated list does the
  // filtering.
  for (const auto& f : kFilters) filters << QString("%1 (%2)").arg(U(f[0]), U(f[1]));
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOptions(QFileDialog::HideNameFilterDetails | QFileDialog::ReadOnly);
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  // The path is handed back as UTF-8, which is what toStdString produces.
  path = dialog.selectedFiles().front().toStdString();
  return true;
}
