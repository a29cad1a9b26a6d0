// CPdfPageWriter: writes the objects of one page call into the page's work
// file (page number p > 0), or, with page number 0, the objects written at
// termination into the output file. It numbers objects in the job's object
// list, writes the content stream (into the page's buffer in an encrypted
// document), the page image and the mask objects. Lives for one page call
// (or one termination); the work file is closed when it ends.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf_document.h"
#include "platform/bitmap.h"

namespace zqpdf {

class CPdfPageWriter {
 public:
  CPdfPageWriter(CPdfDocument* doc, int page);
  CPdfPageWriter(const CPdfPageWriter&) = delete;
  CPdfPageWriter& operator=(const CPdfPageWriter&) = delete;
  ~CPdfPageWriter();

  // Creates (empties) the page's work file: 0 or 120.
  int Open();
  int Page() const { return page_; }
  CPdfDocument* Doc() const { return doc_; }
  CPageInfo* Info() const { return info_; }
  CPdfFile& File() { return *file_; }

  // A new object at the current end of the file; writes "n 0 obj".
  int32_t NewObject();
  // An object number whose place is fixed later by BeginReserved.
  int32_t ReserveObject();
  void BeginReserved(int32_t number);
  // Dictionary and keyword text (line feeds become CR LF).
  void Text(std::string_view text);
  // One line of the content stream.
  void Content(std::string_view text);

  // Page steps. Sizes are in pixels, resolutions in dots per inch.
  int BeginPage(int mode, int xRes, int yRes, int widthPx, int heightPx);
  int PlaceDib(const BITMAPINFOHEADER* dib);
  int PlaceJpeg(const std::string& path);
  int EndPage();
  // Closes the work file: 0, or 123 when any write failed.
  int Close();

  // Pixels to points, truncated toward zero.
  int32_t PointsX(int64_t pixels) const;
  int32_t PointsY(int64_t pixels) const;

 private:
  int WriteImageObject();
  int WriteJpegData(int32_t object);
  int WriteStreamData(int32_t object, std::string& data);

  CPdfDocument* doc_;
  int page_;
  std::string path_;
  CPdfFile own_;
  CPdfFile* file_;
  CPageInfo* info_ = nullptr;
  int32_t lengthObject_ = 0;
};

}  // namespace zqpdf
