// Annotation property pages and sheets.
#include "ann_property_pages.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include "platform/codepage.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
}  // namespace

// The widgets take the model's values once, here, and nothing flows back until Store. The page
// keeps a reference, so the model must outlive it.
CLineDlg::CLineDlg(AnnPropertyModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setWindowTitle(U("直線のプロパティ"));
  auto* form = new QFormLayout(this);
  width_ = new QSpinBox(this);
  width_->setObjectName("40002");
  width_->setRange(0, 100);
  // The spin box clamps to its range, set first: a width of 150 shows as 100, and Store would then
  // write 100.
  width_->setValue(model.width);
  form->addRow(U("幅："), width_);
  kind_ = new QComboBox(this);
  kind_->setObjectName("40007");
  kind_->addItems({U("実線"), U("破線"), U("点線")});
  // The position in the list is the stored kind, 0 to 2, so reordering the entries changes what
  // existing values mean. The entries must be there before one can be selected.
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

// The chosen colour goes into the model at once, not in Store. Cancelling the sheet still drops
// it, as EditAnnProperties then never applies the model; pressing the button again starts from the
// last choice.
void CForebackDlg::ChooseColour() {
  QColorDialog dialog(Colour(model_.penColour), this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  QColor c = dialog.currentColor();
  model_.penColour = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

// The colour is already in the model by now, so only the check box is left to copy.
void CForebackDlg::Store() { model_.none = none_->isChecked(); }

CRectDlg::CRectDlg(AnnPropertyModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setWindowTitle(U("図形"));
  auto* form = new QFormLayout(this);
  weight_ = new QSpinBox(this);
  weight_->setObjectName("40003");
  weight_->setRange(0, 100);
  weight_->setValue(model.width);
  form->addRow(U("Weight:"), weight_);
  none_ = new QCheckBox(U("None"), this);
  none_->setObjectName("40005");
  none_->setChecked(model.none);
  form->addRow(U("Fill"), none_);
  form->addRow(new QLabel(U("WjImage"), this));
}

// Writes the same width and none fields that the line and fill pages share between them, so Apply
// serves both kinds of sheet.
void CRectDlg::Store() {
  model_.width = weight_->value();
  model_.none = none_->isChecked();
}

// This page has no model: AskAnnText reads the edit directly after OK.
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
  // With characters averaging 7 pixels the edit is at least 252 wide and the page 276.
  setMinimumSize(edit_->minimumWidth() + 24, 7 * edit_->fontMetrics().lineSpacing());
}

namespace {
// A modal sheet: the pages as tabs and OK, Cancel.
class Sheet : public QDialog {
 public:
  Sheet(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  // The tab takes the page's window title, so the page must have set it already. Adding also hands
  // the page to the tab widget, which deletes it with the sheet.
  void Add(QWidget* page) { tabs_->addTab(page, page->windowTitle()); }

 private:
  QTabWidget* tabs_;
};
}  // namespace

// Works on a model built from the object and applies it only after OK; a null object or a
// cancelled sheet returns false before Apply. The model is declared outside the branches because
// the pages refer to it until their sheet is destroyed.
bool EditAnnProperties(CAnnDrawObj* object, QWidget* parent) {
  if (!object) return false;
  AnnPropertyModel model = AnnPropertyModel::For(*object);
  if (model.rectSheet) {
    Sheet sheet(U("プロパティ"), parent);
    auto* line = new CLineDlg(model);
    auto* fill = new CForebackDlg(model);
    sheet.Add(line);
    sheet.Add(fill);
    if (sheet.exec() != QDialog::Accepted) return false;
    // The pages die with the sheet at the end of this block, so they must store before it closes.
    line->Store();
    fill->Store();
  } else {
    Sheet sheet(U("Shape Properties"), parent);
    auto* shape = new CRectDlg(model);
    sheet.Add(shape);
    if (sheet.exec() != QDialog::Accepted) return false;
    shape->Store();
  }
  model.Apply(*object);
  return true;
}

// Returns false and leaves textCp932 as it was on Cancel. OK with an empty line returns true with
// an empty text, so callers must test for that themselves.
bool AskAnnText(std::string& textCp932, QWidget* parent) {
  Sheet sheet(U("Text入力"), parent);
  auto* page = new CTextDlg;
  sheet.Add(page);
  if (sheet.exec() != QDialog::Accepted) return false;
  textCp932 = platform::Utf8ToCp932(page->Edit()->text().toStdString());
  return true;
}

void InstallAnnPropertySheets() {
  SetAnnPropertyEditor([](CAnnDrawObj* object) { return EditAnnProperties(object); });
}
