// The annotation property pages and sheets, the text sheet and the stamp
// file dialog as Qt widgets over AnnPropertyModel, shipped in the library
// so that every host program running a widget application gets them.
// Controls carry their dialog ids as object names
// ("40002" the line width, "40007" the kind, "40009" no fill, "40000"
// the foreground colour button, "40003" the weight, "40005" None, "40008" the
// text) so that scripts and tests find them.
#pragma once
#include <QDialog>
#include <QWidget>
#include <string>
#include "ann_property_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "直線のプロパティ": width 0-100 and the kind.
class CLineDlg : public QWidget {
 public:
  CLineDlg(AnnPropertyModel& model, QWidget* parent = nullptr);
  void Store();

 private:
  AnnPropertyModel& model_;
  QSpinBox* width_;
  QComboBox* kind_;
};

// "塗つぶし": no fill, and the foreground (outline) colour chosen with the
// colour button.
class CForebackDlg : public QWidget {
 public:
  CForebackDlg(AnnPropertyModel& model, QWidget* parent = nullptr);
  void Store();

 private:
  void ChooseColour();
  AnnPropertyModel& model_;
  QCheckBox* none_;
  QPushButton* colour_;
};

// The shape page: the weight 0-100 and None.
class CRectDlg : public QWidget {
 public:
  CRectDlg(AnnPropertyModel& model, QWidget* parent = nullptr);
  void Store();

 private:
  AnnPropertyModel& model_;
  QSpinBox* weight_;
  QCheckBox* none_;
};

// "テキスト": one line of text.
class CTextDlg : public QWidget {
 public:
  explicit CTextDlg(QWidget* parent = nullptr);
  QLineEdit* Edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};

// The dialogs below need a widget application (QApplication) on the
// calling thread; without one each returns false at once. Their parent is
// the application's active window.
//
// The modal sheet of an object: OK applies the model. True on OK.
bool EditAnnProperties(CAnnDrawObj* object);
// The text sheet "Text入力" of a new text object; false when cancelled.
bool AskAnnText(std::string& textCp932);
// The open-file dialog of the stamp tool (the file must exist); false when
// cancelled.
bool ChooseAnnStampFile(std::string& path);
