// The boxes of the warnings and the consumables reminder: a message with a
// check box that switches it off (CConsumptionDlg) and the edge-detection
// explanation (CWarningPaintDlg). Thin Qt views: what they decide lives in
// job/scan_warnings and job/maintenance_check.
#pragma once
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class CConsumptionDlg : public QDialog {
 public:
  // The style's high nibble chooses the icon (0x10 error, 0x20 question,
  // 0x30 warning, 0x40 information, else none), its low nibble the buttons
  // (0 OK alone, 1 OK and Cancel).
  CConsumptionDlg(const std::string& caption, const std::string& text, int style, QWidget* parent = nullptr);

  // Runs the box: IDOK or IDCANCEL (also for Escape and the close box).
  int Run();
  // Whether the box was checked when OK ended the dialog.
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QCheckBox* CheckBox() const { return box_; }
  void reject() override;

 protected:
  // Where a derived box adds its own content, above the check box.
  QVBoxLayout* Content() const { return content_; }

 private:
  QVBoxLayout* content_ = nullptr;
  QCheckBox* box_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool checked_ = false;
};

// The edge-detection explanation: its two texts around the names of the
// two cases it illustrates, OK alone.
class CWarningPaintDlg : public CConsumptionDlg {
 public:
  explicit CWarningPaintDlg(QWidget* parent = nullptr);
};
