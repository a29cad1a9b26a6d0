// The crop preview's geometry: a 400 x 200 picture in a 220 x 100 window
// (zoom 0.5, a 10-pixel margin left and right), its hit zones and the
// clamps of moving and resizing the selection; and the crop page's rules.
#include <gtest/gtest.h>

#include "settingsdlg/crop_preview.h"
#include "settingsdlg/crop_tab_rules.h"

namespace {

class CropPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    preview_.SetClientSize(QSize(220, 100));
    ASSERT_TRUE(preview_.SetImageAndSelection({100, 40, 300, 160}, CropPicture(QSize(400, 200)), true));
  }
  // A press, moves and a release; the last report.
  PreviewSelectionInfo Drag(QPoint from, std::initializer_list<QPoint> path) {
    PreviewSelectionInfo info;
    bool reported = false;
    preview_.MouseMove(from, &info, &reported);
    preview_.LButtonDown(from, &info, &reported);
    for (QPoint p : path) preview_.MouseMove(p, &info, &reported);
    preview_.LButtonUp(path.size() ? *(path.end() - 1) : from);
    return info;
  }
  PreviewModel preview_;
};

TEST_F(CropPreview, FitsThePictureWithAFixedPointInverse) {
  EXPECT_EQ(preview_.ScaledSize(), QSize(200, 100));
  EXPECT_EQ(preview_.ViewOrigin(), QPoint(-10, 0));
  EXPECT_EQ(preview_.InverseZoom(), 65536);
  EXPECT_EQ(preview_.ClampedScaled(QPoint(5, 50)), QPoint(0, 50));     // the margin gives 0
  EXPECT_EQ(preview_.ClampedScaled(QPoint(219, 120)), QPoint(199, 99));
  EXPECT_EQ(preview_.ToSource(0), 0);
  EXPECT_EQ(preview_.ToSource(10), 21);
  EXPECT_EQ(preview_.ScaledSelection(), (PreviewRect{50, 20, 150, 80}));
  // Only 24-bit pictures.
  PreviewModel other;
  EXPECT_FALSE(other.SetImage(QImage(10, 10, QImage::Format_ARGB32)));
  EXPECT_FALSE(other.HasPicture());
}

TEST_F(CropPreview, HitZonesOfTheHandlesAndInside) {
  struct Case {
    QPoint client;
    int zone;
  } cases[] = {
      {{60, 20}, 2},  {{110, 20}, 3}, {{160, 20}, 4}, {{60, 50}, 5},  {{160, 50}, 6}, {{60, 80}, 7},
      {{110, 80}, 8}, {{160, 80}, 9}, {{110, 50}, 1}, {{30, 50}, 0},  {{58, 50}, 5},  {{57, 50}, 0},
      {{63, 50}, 5},  {{64, 50}, 1},  {{163, 82}, 9}, {{164, 50}, 0}, {{110, 99}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_.HitZone(c.client), c.zone) << c.client.x() << "," << c.client.y();
}

TEST_F(CropPreview, MovingKeepsTheSizeAndStopsAtThePictureEdges) {
  PreviewSelectionInfo info = Drag({110, 50}, {{300, 50}});
  EXPECT_EQ(info.flag, 1);
  // Stopped at the right edge (scaled 199), the scaled width kept.
  EXPECT_EQ(preview_.ScaledSelection().right - preview_.ScaledSelection().left, 100);
  EXPECT_EQ(info.rect.right, 399);
  EXPECT_EQ(info.rect.left, 199);
  info = Drag({160, 50}, {{-50, -50}});
  EXPECT_EQ(info.rect.left, 0);
  EXPECT_EQ(info.rect.top, 0);
  EXPECT_EQ(preview_.ScaledSelection().right - preview_.ScaledSelection().left, 100);
  EXPECT_EQ(preview_.ScaledSelection().bottom - preview_.ScaledSelection().top, 60);
}

TEST_F(CropPreview, HandlesResizeOnlyTheirSides) {
  // Bottom-right handle dragged beyond the picture: clamped to it.
  PreviewSelectionInfo info = Drag({160, 80}, {{400, 300}});
  EXPECT_EQ(info.rect, (PreviewRect{101, 41, 399, 199}));
  // Top edge handle: the width stays, only the top moves (past the bottom
  // it flips).
  info = Drag({135, 20}, {{20, 5}});  // the top edge's middle
  EXPECT_EQ(info.rect.left, 101);
  EXPECT_EQ(info.rect.right, 399);
  EXPECT_EQ(info.rect.top, 11);
  EXPECT_EQ(info.rect.bottom, 199);
}

TEST_F(CropPreview, NewRectangleFromOutsideAndAClickThatRemovesIt) {
  PreviewSelectionInfo info = Drag({30, 10}, {{50, 30}, {70, 40}});
  EXPECT_EQ(info.flag, 1);
  EXPECT_EQ(info.rect, (PreviewRect{41, 21, 121, 81}));
  // A click outside without moving: a rectangle of no size, removed.
  info = Drag({200, 90}, {});
  EXPECT_EQ(info.flag, 0);
  EXPECT_EQ(info.rect, (PreviewRect{}));
  EXPECT_EQ(preview_.Selection(), (PreviewRect{}));
  // A click inside without moving keeps the selection.
  Drag({30, 10}, {{70, 40}});
  Drag({50, 30}, {});
  EXPECT_EQ(preview_.Selection(), (PreviewRect{41, 21, 121, 81}));
}

TEST_F(CropPreview, ReadOnlyPictureIgnoresTheMouse) {
  PreviewModel fixed;
  fixed.SetClientSize(QSize(220, 100));
  fixed.SetImageAndSelection({}, CropPicture(QSize(400, 200)), false);
  PreviewSelectionInfo info;
  bool reported = true;
  fixed.LButtonDown({50, 50}, &info, &reported);
  EXPECT_FALSE(reported);
  fixed.MouseMove({90, 90}, &info, &reported);
  EXPECT_FALSE(reported);
  EXPECT_EQ(fixed.Selection(), (PreviewRect{}));
}

TEST(CropTabRules, PicturesAndStoredAreas) {
  PaperSizeInfo a4;
  a4.Width = 210;
  a4.Height = 297;
  EXPECT_EQ(CropPictureSize(a4), QSize(826, 1169));
  PaperSizeInfo letter;
  letter.Unit = 1;
  letter.Width = 8.5;
  letter.Height = 11;
  EXPECT_EQ(CropPictureSize(letter), QSize(850, 1100));
  EXPECT_TRUE(CropPictureSize(PaperSizeInfo()).isEmpty());  // automatic size
  PaperSizeInfo all;
  all.Width = 297;
  all.Height = 470;
  EXPECT_FALSE(CropEditable(all));
  EXPECT_TRUE(CropEditable(a4));

  ProfileInfo p;
  p.CutOutFront = 1;
  p.CutOutFrontSx = 100, p.CutOutFrontSy = 900, p.CutOutFrontEx = 900, p.CutOutFrontEy = 1500;
  EXPECT_TRUE(FitCropArea(p, false, 826, 1169));  // ends beyond: cut
  EXPECT_EQ(p.CutOutFrontEx, 826);
  EXPECT_EQ(p.CutOutFrontEy, 1169);
  EXPECT_EQ(p.CutOutFront, 1);
  EXPECT_FALSE(FitCropArea(p, false, 826, 1169));
  EXPECT_TRUE(FitCropArea(p, false, 826, 800));  // starts beyond: removed
  EXPECT_EQ(p.CutOutFront, 0);
  EXPECT_EQ(p.CutOutFrontEy, 0);

  ApplyPreviewSelection(p, true, PreviewSelectionInfo{1, {5, 6, 7, 8}});
  EXPECT_EQ(p.CutOutBack, 1);
  EXPECT_EQ(p.CutOutBackEy, 8);
  EXPECT_EQ(CropSelection(p, true, 6, 100), (PreviewRect{5, 6, 6, 8}));
}

}  // namespace
