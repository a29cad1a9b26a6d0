/*
 * Lets the user mark the crop areas of the front and back on two previews and keeps them in the
 * working profile. Each preview passes mouse events to its own model, and Report hands a reported
 * selection to the page, which stores it, rewrites the area texts and notifies. In the other
 * direction, UpdateFromProfile shows the texts, fits the stored areas to the picture size taken
 * from the paper, and loads the models.
 */
#include "settingsdlg/views/crop_tab.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/setting_texts.h"
#include "settingsdlg/crop_tab_rules.h"
#include "settingsdlg/views/view_helpers.h"

CropPreviewWidget::CropPreviewWidget(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Move events must arrive without a pressed button too, so that the cursor can follow the zone
  // under the pointer.
  setMouseTracking(true);
}

QPoint CropPreviewWidget::Client(QMouseEvent* event) const {
  // The model counts from the inside of the frame: with a frame 1 pixel wide, a pointer at (11,
  // 21) becomes (10, 20).
  return event->position().toPoint() - contentsRect().topLeft();
}

void CropPreviewWidget::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // This must be the same rectangle that Client and paintEvent use, or the pointer and the drawing
  // would disagree.
  model_.SetClientSize(contentsRect().size());
}

void CropPreviewWidget::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect inside = contentsRect();
  painter.fillRect(inside, QColor(192, 192, 192));
  if (!model_.HasPicture()) return;
  const QPoint origin = model_.ViewOrigin();
  // A negative origin moves the picture inwards: (-30, 0) draws it 30 pixels from the left. A
  // positive one adds no offset here.
  painter.drawImage(inside.topLeft() + QPoint(std::max(-origin.x(), 0), std::max(-origin.y(), 0)), model_.Shown());
}

// The zone indexes the table directly, so it must lie between 0 and 9. The cursor and the repaint
// follow each call, but the page hears only of selections that the model reported.
void CropPreviewWidget::Report(bool reported, const PreviewSelectionInfo& info) {
  static const Qt::CursorShape kCursors[10] = {Qt::ArrowCursor,     Qt::PointingHandCursor, Qt::SizeFDiagCursor,
                                               Qt::SizeVerCursor,   Qt::SizeBDiagCursor,    Qt::SizeHorCursor,
                                               Qt::SizeHorCursor,   Qt::SizeBDiagCursor,    Qt::SizeVerCursor,
                                               Qt::SizeFDiagCursor};
  setCursor(kCursors[model_.Zone()]);
  update();
  if (reported && onSelection) {
    onSelection(info);
    setFocus();
  }
}

void CropPreviewWidget::mouseMoveEvent(QMouseEvent* event) {
  PreviewSelectionInfo info;
  bool reported = false;
  model_.MouseMove(Client(event), &info, &reported);
  Report(reported, info);
}

void CropPreviewWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  PreviewSelectionInfo info;
  bool reported = false;
  model_.LButtonDown(Client(event), &info, &reported);
  Report(reported, info);
}

void CropPreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A release reports no selection; the page has its values from the presses and moves before it.
  model_.LButtonUp(Client(event));
  update();
}

// The page keeps the paper pointer and reads it anew at each refresh, so the paper must outlive
// the page. The callbacks are in place before the first refresh loads the previews.
CCutoutTabDlg::CCutoutTabDlg(ProfileInfo* working, PaperSizeInfo* workingPaper, QWidget* parent)
    : SettingsPage(working, parent), paper_(workingPaper) {
  auto* page = new QVBoxLayout(this);
  auto* choices = new QHBoxLayout();
  orientation_ = new QButtonGroup(this);
  unit_ = new QButtonGroup(this);
  // A push-like radio: a picture (its text as the name a reader hears) or
  // a text.
  auto pushRadio = [this](QButtonGroup* group, int id, const char* text, const char* tip, int icon = 0) {
    auto* button = new QPushButton(this);
    if (icon) {
      button->setIcon(PagePairIcon(icon));
      button->setIconSize(QSize(24, 24));
      button->setAccessibleName(U8(text));
    } else {
      button->setText(U8(text));
    }
    // Checkable buttons in an exclusive group behave like radio buttons, so one click releases the
    // other button.
    button->setCheckable(true);
    button->setToolTip(U8(tip));
    button->setFixedWidth(48);
    group->addButton(button, id);
    return button;
  };
  choices->addWidget(new QLabel(U8("向き："), this));
  choices->addWidget(pushRadio(orientation_, 0, "Port", "切り取りエリアを左右に表示します", kIconSideBySide));
  choices->addWidget(pushRadio(orientation_, 1, "Land", "切り取りエリアを上下に表示します", kIconOneAboveTheOther));
  choices->addSpacing(16);
  choices->addWidget(new QLabel(U8("単位："), this));
  choices->addWidget(pushRadio(unit_, 0, "mm", "切り取りエリアをmm単位で表示します"));
  choices->addWidget(pushRadio(unit_, 1, "inch", "切り取りエリアをinch単位で表示します"));
  choices->addStretch(1);
  page->addLayout(choices);

  // The area has no layout of its own; LayoutPreviews places the two previews in it by hand.
  area_ = new QWidget(this);
  area_->setMinimumSize(300, 320);
  front_ = new CropPreviewWidget(area_);
  back_ = new CropPreviewWidget(area_);
  page->addWidget(area_, 1);
  auto* texts = new QGridLayout();
  frontLabel_ = new QLabel(this);
  backLabel_ = new QLabel(this);
  frontText_ = new QLabel(this);
  backText_ = new QLabel(this);
  texts->addWidget(frontLabel_, 0, 0);
  texts->addWidget(frontText_, 1, 0);
  texts->addWidget(backLabel_, 2, 0);
  texts->addWidget(backText_, 3, 0);
  page->addLayout(texts);

  // setChecked does not emit idClicked, so the constructor calls LayoutPreviews itself at the end.
  // The orientation is not stored in the profile.
  orientation_->button(0)->setChecked(true);
  connect(orientation_, &QButtonGroup::idClicked, this, [this](int id) { LayoutPreviews(id == 0); });
  connect(unit_, &QButtonGroup::idClicked, this, [this](int id) {
    // Clicking the current unit is no change. A new unit affects only the texts, so the previews
    // are not reloaded.
    if (id == working_->CutOutUnit) return;
    working_->CutOutUnit = id;
    UpdateAreaTexts();
    NotifyChanged();
  });
  front_->onSelection = [this](const PreviewSelectionInfo& info) {
    // Without a picture there is nothing to select on, and the stored area must stay as it is.
    if (!front_->Model().HasPicture()) return;
    ApplyPreviewSelection(*working_, false, info);
    UpdateAreaTexts();
    NotifyChanged();
  };
  back_->onSelection = [this](const PreviewSelectionInfo& info) {
    if (!back_->Model().HasPicture()) return;
    ApplyPreviewSelection(*working_, true, info);
    UpdateAreaTexts();
    NotifyChanged();
  };
  LayoutPreviews(true);
  UpdateFromProfile();
}

void CCutoutTabDlg::LayoutPreviews(bool sideBySide) {
  sideBySide_ = sideBySide;
  const QRect r = area_->rect();
  if (sideBySide) {
    frontLabel_->setText(U8("表（左側）切り取りエリア"));
    backLabel_->setText(U8("裏（右側）切り取りエリア"));
    // Halves are whole pixels: a width of 301 gives two previews of 150 and leaves one column
    // free.
    front_->setGeometry(0, 0, r.width() / 2, r.height());
    back_->setGeometry(r.width() / 2, 0, r.width() / 2, r.height());
  } else {
    frontLabel_->setText(U8("表（上側）切り取りエリア"));
    backLabel_->setText(U8("裏（下側）切り取りエリア"));
    front_->setGeometry(0, 0, r.width(), r.height() / 2);
    back_->setGeometry(0, r.height() / 2, r.width(), r.height() / 2);
  }
  update();
}

void CCutoutTabDlg::resizeEvent(QResizeEvent* event) {
  SettingsPage::resizeEvent(event);
  // No layout moves the previews, so they are placed again in the orientation last chosen.
  LayoutPreviews(sideBySide_);
}

void CCutoutTabDlg::UpdateAreaTexts() {
  // A unit without a button leaves the checked one as it is.
  if (QAbstractButton* b = unit_->button(working_->CutOutUnit)) b->setChecked(true);
  frontText_->setText(Ui(GetCutOutFrontText(*working_) + GetCutOutFrontUnitText(*working_)));
  backText_->setText(Ui(GetCutOutBackText(*working_) + GetCutOutBackUnitText(*working_)));
}

void CCutoutTabDlg::SetPreview(CropPreviewWidget* preview, bool back, QSize size) {
  // Fitting comes before CropSelection, so that the preview shows the area as stored afterwards. A
  // true result is reported as a change, which means that merely showing a profile can notify.
  if (FitCropArea(*working_, back, size.width(), size.height())) {
    UpdateAreaTexts();
    NotifyChanged();
  }
  preview->Model().SetImageAndSelection(CropSelection(*working_, back, size.width(), size.height()),
                                        CropPicture(size), CropEditable(*paper_));
  preview->Refresh();
}

void CCutoutTabDlg::SetPreviewImages() {
  const QSize size = CropPictureSize(*paper_);
  // Without a usable picture size both models are emptied, and the stored areas are not fitted.
  if (size.isEmpty()) {
    front_->Model().Clear();
    back_->Model().Clear();
    front_->Refresh();
    back_->Refresh();
    return;
  }
  SetPreview(front_, false, size);
  // Only these two scan types get a back picture; for others, one left from an earlier type is
  // removed.
  if (working_->ScanType == 1 || working_->ScanType == 2) {
    SetPreview(back_, true, size);
  } else if (back_->Model().HasPicture()) {
    back_->Model().Clear();
    back_->Refresh();
  }
}

void CCutoutTabDlg::UpdateFromProfile() {
  // The texts come first because SetPreview rewrites them only if fitting changed an area.
  UpdateAreaTexts();
  SetPreviewImages();
}
