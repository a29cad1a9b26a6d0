// The job panel as a Qt widget: a thin view over CJobPanel that the main
// window embeds at the panel's place. Its controls carry the object names
// "c<id>" of their dialog ids; after every call into the logic they show
// the logic's state again. It also draws the faces of the main window's
// ten job buttons, which the window lends it. It lives as long as the
// main window, its parent.
#pragma once
#include <QWidget>
#include <array>
#include <map>

#include "controls/button_faces.h"
#include "jobpanel/job_panel.h"

class CDrawButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QScrollBar;

class CJobPanelView : public QWidget, public CJobPanel {
 public:
  CJobPanelView(JobWindow& window, QWidget* parent);

  // The window's job buttons; their faces are drawn for every slot (0, or
  // -1 when a record is missing).
  int SetJobButtons(const std::array<CDrawButton*, 10>& buttons);
  // Redraws every face (the panel applied to the selected slot first).
  int RefreshAllJobButtons();
  QWidget* Control(int id) const;

  // CJobPanel hooks.
  void Refresh() override;
  void Focus(int id) override;
  void CheckJobButton(int slot, bool checked) override;
  void SetJobButtonSelected(int slot, bool selected) override;
  void DrawJobButtonFace(int slot, const JobFaceTexts& texts, int icon, const std::string& program) override;
  int CheckJobForApp(CLaunchJobInfo* job, ProfileInfo* profile) override;
  int OpenApplicationList(const std::string& selected, std::vector<std::string>* oldNames,
                          std::vector<std::string>* newNames) override;
  int OpenScanSettings(int slot, const ProfileInfo& current, ProfileInfo* unstored) override;
  int OpenFileNaming(CLaunchJobInfo* job) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  // The file-name sample from its start; RefreshSample takes the time anew.
  void ShowSample();
  void RefreshSample();
  void OnBrowseSaveFolder();
  void OnHelp();
  template <class T>
  T* Add(int id, T* widget);

  std::map<int, QWidget*> controls_;
  std::array<CDrawButton*, 10> jobButtons_{};
  FaceImages jobBase_;
  QLineEdit* name_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QLineEdit* sample_ = nullptr;
  QComboBox *start_ = nullptr, *app_ = nullptr, *paper_ = nullptr, *mode_ = nullptr, *res_ = nullptr,
            *format_ = nullptr;
  QButtonGroup* scanType_ = nullptr;
  QScrollBar* quality_ = nullptr;
  bool syncing_ = false;
};

// The four faces of the job buttons' base set (normal, focused, mouse
// over, selected) in the size of a job button.
FaceImages JobButtonBaseFaces();
