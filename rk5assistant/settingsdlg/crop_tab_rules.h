// The crop page's rules: the page pictures are blank pages of the paper at
// 100 dpi (one pixel is the 1/100 inch of the stored crop coordinates), a
// stored area is fitted to the picture, and a preview's selection becomes
// the front or back area of the working profile.
#pragma once
#include <QSize>

#include "settings/paper_size.h"
#include "settings/profile_info.h"
#include "settingsdlg/crop_preview.h"

// The picture size of a paper; empty for automatic size detection (0 x 0).
QSize CropPictureSize(const PaperSizeInfo& paper);
// A blank (black) 24-bit picture of that size.
QImage CropPicture(QSize size);
// The whole-image entry (297 x 470 mm) shows its pictures read-only.
bool CropEditable(const PaperSizeInfo& paper);
// Fits the stored area to a w x h picture: an area starting beyond it is
// removed, one ending beyond it is cut. Answers whether it changed.
bool FitCropArea(ProfileInfo& profile, bool back, int w, int h);
// The area as the preview's selection, limited to the picture.
PreviewRect CropSelection(const ProfileInfo& profile, bool back, int w, int h);
// A preview's report taken into the profile.
void ApplyPreviewSelection(ProfileInfo& profile, bool back, const PreviewSelectionInfo& info);
