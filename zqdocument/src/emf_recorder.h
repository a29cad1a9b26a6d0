// An enhanced metafile recorder: a device context whose drawing becomes EMF
// records (header, path, line, Bézier, arc, pen, brush and object records,
// end of file). The reference device is the stand-in screen; with no frame
// given the header's bounds and frame come from what was drawn.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "path_geometry.h"
#include "zqdocument/gdi.h"

namespace zqdoc {

class EmfRecorder : public CZqDocDC {
 public:
  // Record types written.
  enum : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIERTO = 5,
    EMR_EOF = 14,
    EMR_MOVETOEX = 27,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ARC = 45,
    EMR_LINETO = 54,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEPATH = 64,
  };
  static constexpr uint32_t kStockWhiteBrush = 0x80000000;
  static constexpr uint32_t kStockBlackPen = 0x80000007;

  // Creates the file; false when it cannot be created.
  bool Create(const std::string& path);
  // Writes the header, the records and the end record and closes the file;
  // false (and the file removed) when that fails.
  bool Close();
  ~EmfRecorder() override;

  BOOL BeginPath() override;
  BOOL EndPath() override;
  BOOL MoveToEx(int x, int y, POINT* previous) override;
  BOOL LineTo(int x, int y) override;
  BOOL PolyBezierTo(const POINT* points, DWORD count) override;
  BOOL Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) override;
  BOOL CloseFigure() override;
  HGDIOBJ CreatePen(int style, int width, COLORREF color) override;
  HGDIOBJ CreateSolidBrush(COLORREF color) override;
  HGDIOBJ SelectObject(HGDIOBJ object) override;
  BOOL DeleteObject(HGDIOBJ object) override;
  BOOL StrokePath() override;
  BOOL FillPath() override;

 private:
  struct Object {
    bool pen;
    int width;
  };
  void Record(uint32_t type, std::initializer_list<uint32_t> fields);
  // A stroke or fill of the path, with the bounds it covers.
  BOOL RecordPathDrawing(uint32_t type, const Bounds& bounds, bool stroked);
  void RecordWithPoints(uint32_t type, const Bounds& bounds, const POINT* points, DWORD count);
  static void PutBounds(std::vector<uint32_t>& out, const Bounds& b);
  // Adds drawn points to the picture's bounds, widened by the pen.
  void AddDrawn(const Bounds& b, bool stroked);
  uint32_t NewHandle(Object object);

  FILE* fp_ = nullptr;
  std::string filePath_;
  bool regular_ = false;
  std::vector<uint32_t> records_;
  uint32_t recordCount_ = 0;
  PathGeometry path_;
  Bounds bounds_;
  std::map<uint32_t, Object> objects_;
  uint32_t handleCount_ = 1;  // index 0 is the metafile itself
  uint32_t pen_ = kStockBlackPen;
  uint32_t brush_ = kStockWhiteBrush;
  int penWidth_ = 1;
};

}  // namespace zqdoc
