// Test helpers of the page processing: image records from the device
// library's fixture, a host that records what the processing posts, logs
// and reports, scan parameters for a page, and simulated sheets: a sheet
// rendered on the scanner's dark background, turned and moved as the
// feeder delivers it, with dark marks at known places on the sheet.
#pragma once
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "device/tests/qd_im_fixture.h"
#include "pageproc/page_host.h"
#include "pageproc/tests/sheet_picture.h"
#include "settings/scan_param.h"

struct RecordingHost : Rk5PageHost {
  void PostImageProgress(uint32_t wParam, int32_t lParam) override { posts.emplace_back(wParam, lParam); }
  void Log(const std::string& line) override { logs.push_back(line); }
  void ReportError(int32_t status) override { errors.push_back(status); }
  bool StopRequested() override { return stop; }
  bool Logged(const std::string& line) const {
    for (const std::string& l : logs)
      if (l == line) return true;
    return false;
  }
  std::vector<std::pair<uint32_t, int32_t>> posts;
  std::vector<std::string> logs;
  std::vector<int32_t> errors;
  bool stop = false;
};

// A dark rectangle on the sheet, in sheet pixels (x, y from its top-left).
struct SheetMark {
  double left, top, right, bottom;
};

// A sheet of width x height pixels whose top-left corner lies at (x0, y0)
// of the page (top-down), turned clockwise as seen by angle degrees.
struct SimSheet {
  double width, height, x0, y0, angle;
  std::vector<SheetMark> marks;
  uint8_t paper = 245;
  uint8_t background = 40;
  uint8_t ink = 20;
};

class PageFixture : public QdImFixture {
 protected:
  // Parameters of a colour page at the resolution: gammas 1, clip
  // rectangles over the whole image, every switch off.
  static RK5_SCAN_PARAM Params(int32_t width, int32_t height, float dpi = 200.0f) {
    RK5_SCAN_PARAM p{};
    p.nColorMode = 2;
    p.nBitCount = 24;
    p.fResolution = dpi;
    p.nImageWidth = width;
    p.nImageHeight = height;
    p.nFrontClipEx = p.nBackClipEx = width - 1;
    p.nFrontClipEy = p.nBackClipEy = height - 1;
    p.dGammaRed = p.dGammaGreen = p.dGammaBlue = 1.0;
    p.nBwThreshold = 128;
    return p;
  }

  // Renders the sheet into a mapped 8- or 24-bit page, 4 x 4 samples a pixel.
  static void Render(QD_IM_IMAGE* image, const SimSheet& sheet) {
    const int bytes = image->bits / 8;
    DrawSheetPicture(image->width, image->height, sheet.width, sheet.height, sheet.x0, sheet.y0, sheet.angle,
                     sheet.marks.data(), sheet.marks.size(), sheet.background, sheet.paper, sheet.ink,
                     [&](int x, int y, uint8_t level) {
                       std::fill_n(Row(image, y) + static_cast<size_t>(x) * bytes, bytes, level);
                     });
  }

  // Grey level of a top-down pixel (the first byte).
  static int Level(QD_IM_IMAGE* image, int32_t x, int32_t y) { return Row(image, y)[x * (image->bits / 8)]; }
  // Centre of the darkness along a column between two rows, or a row
  // between two columns.
  static double DarkCentreInColumn(QD_IM_IMAGE* image, int32_t x, int32_t y0, int32_t y1) {
    double weight = 0, moment = 0;
    for (int32_t y = y0; y <= y1; ++y) {
      const double d = std::max(0, 200 - Level(image, x, y));
      weight += d;
      moment += d * y;
    }
    return weight > 0 ? moment / weight : -1;
  }
  static double DarkCentreInRow(QD_IM_IMAGE* image, int32_t y, int32_t x0, int32_t x1) {
    double weight = 0, moment = 0;
    for (int32_t x = x0; x <= x1; ++x) {
      const double d = std::max(0, 200 - Level(image, x, y));
      weight += d;
      moment += d * x;
    }
    return weight > 0 ? moment / weight : -1;
  }
};
