/*
 * Links the crop areas stored in the profile with the preview's selection. A paper gives a picture
 * size, FitCropArea trims the stored area to it, CropSelection hands the area to the preview, and
 * ApplyPreviewSelection stores what the preview reports. Front and back share this code through
 * AreaOf.
 */
#include "settingsdlg/crop_tab_rules.h"

#include <algorithm>

namespace {

// Points into the profile's own fields, so writes through it change the profile, which must
// outlive it.
struct Area {
  int *on, *sx, *sy, *ex, *ey;
};

Area AreaOf(ProfileInfo& p, bool back) {
  if (back) return {&p.CutOutBack, &p.CutOutBackSx, &p.CutOutBackSy, &p.CutOutBackEx, &p.CutOutBackEy};
  return {&p.CutOutFront, &p.CutOutFrontSx, &p.CutOutFrontSy, &p.CutOutFrontEx, &p.CutOutFrontEy};
}

}  // namespace

QSize CropPictureSize(const PaperSizeInfo& paper) {
  if (paper.Width == 0 && paper.Height == 0) return QSize();
  const double scale = paper.Unit == 1 ? 25.4 : 1.0;
  const double wMm = paper.Width * scale, hMm = paper.Height * scale;
  // Fractions are cut off: 210 x 297 mm gives 826 x 1169.
  const int w = static_cast<int>(wMm / 25.4 * 100), h = static_cast<int>(hMm / 25.4 * 100);
  // A picture never exceeds the largest paper (the whole scan area).
  if (w <= 0 || h <= 0 || w > 2000 || h > 2000) return QSize();
  return QSize(w, h);
}

QImage CropPicture(QSize size) {
  QImage picture(size, QImage::Format_RGB888);
  // A new QImage has uninitialised pixels.
  picture.fill(Qt::black);
  return picture;
}

bool CropEditable(const PaperSizeInfo& paper) {
  return !(paper.Unit == 0 && paper.Width == 297 && paper.Height == 470);
}

bool FitCropArea(ProfileInfo& p, bool back, int w, int h) {
  Area a = AreaOf(p, back);
  // With w 826, an area starting at 900 is cleared, while one from 100 to 900 ends at 826.
  if (h < *a.sy || w < *a.sx) {
    const bool changed = *a.on != 0 || *a.sx != 0 || *a.sy != 0 || *a.ex != 0 || *a.ey != 0;
    *a.on = *a.sx = *a.sy = *a.ex = *a.ey = 0;
    return changed;
  }
  bool changed = false;
  if (*a.ey > h) *a.ey = h, changed = true;
  if (*a.ex > w) *a.ex = w, changed = true;
  return changed;
}

PreviewRect CropSelection(const ProfileInfo& profile, bool back, int w, int h) {
  // The cast only serves AreaOf's signature; nothing is written through the pointers.
  Area a = AreaOf(const_cast<ProfileInfo&>(profile), back);
  return {std::min(*a.sx, w), std::min(*a.sy, h), std::min(*a.ex, w), std::min(*a.ey, h)};
}

void ApplyPreviewSelection(ProfileInfo& p, bool back, const PreviewSelectionInfo& info) {
  Area a = AreaOf(p, back);
  *a.on = info.flag;
  *a.sx = info.rect.left;
  *a.sy = info.rect.top;
  *a.ex = info.rect.right;
  *a.ey = info.rect.bottom;
}
