// The crop page ("範囲選択"): the front and back crop areas drawn over
// blank pictures of the paper in two preview windows, side by side or one
// above the other, with the areas' texts in millimetres or inches.
#pragma once
#include <QFrame>
#include <functional>

#include "settings/paper_size.h"
#include "settingsdlg/crop_preview.h"
#include "settingsdlg/views/settings_page.h"

class QButtonGroup;
class QLabel;

// A preview window over a PreviewModel.
class CropPreviewWidget : public QFrame {
 public:
  explicit CropPreviewWidget(QWidget* parent);
  PreviewModel& Model() { return model_; }
  void Refresh() { update(); }
  std::function<void(const PreviewSelectionInfo&)> onSelection;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPoint Client(QMouseEvent* event) const;
  void Report(bool reported, const PreviewSelectionInfo& info);
  PreviewModel model_;
};

class CCutoutTabDlg : public SettingsPage {
 public:
  CCutoutTabDlg(ProfileInfo* working, PaperSizeInfo* workingPaper, QWidget* parent);
  // Reloads the texts and the pictures (the paper or the scan type may
  // have changed).
  void UpdateFromProfile() override;
  void LayoutPreviews(bool sideBySide);

  CropPreviewWidget* FrontPreview() const { return front_; }
  CropPreviewWidget* BackPreview() const { return back_; }
  QLabel* FrontText() const { return frontText_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateAreaTexts();
  void SetPreviewImages();
  void SetPreview(CropPreviewWidget* preview, bool back, QSize size);

  PaperSizeInfo* paper_;
  bool sideBySide_ = true;
  QWidget* area_;
  CropPreviewWidget *front_, *back_;
  QLabel *frontLabel_, *backLabel_, *frontText_, *backText_;
  QButtonGroup *orientation_, *unit_;
};
