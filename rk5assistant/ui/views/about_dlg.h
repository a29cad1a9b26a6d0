// The about box "バージョン情報" (CAboutDlg): the program's name and version
// and the connected scanner's information (empty fields without a device).
#pragma once
#include <QDialog>

#include "ui/about_info.h"

class QLabel;

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(const AboutInfo& info, QWidget* parent = nullptr);
  // The value shown for a label ("機種名：" ...), for tests.
  QString Value(const QString& label) const;

 private:
  QList<QPair<QString, QLabel*>> values_;
};
