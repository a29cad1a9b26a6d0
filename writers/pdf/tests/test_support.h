// Helpers of the writer's tests: a private folder per test (also used as
// TMPDIR), fixtures made in memory (JPEG files, DIBs, region records) and
// external tools run with an argument vector.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zq/zqpdf.h"

namespace zqtest {

// Makes a fresh folder and points TMPDIR at it; removed by the destructor.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Files left in the writer's private temporary folder.
  std::vector<std::string> TempFiles() const;

 private:
  std::string path_;
};

struct ToolResult {
  int status = -1;
  std::string output;  // stdout and stderr
};
ToolResult RunTool(const std::vector<std::string>& argv);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
bool Exists(const std::string& path);

// A JPEG file of w x h pixels in a fixed pattern of grey or RGB values.
void WriteJpeg(const std::string& path, int w, int h, int components, bool progressive = false, int quality = 90);
// A JPEG file of the given samples, rows top first: grey, RGB, or CMYK (4
// components; libjpeg adds the Adobe marker, samples are stored as given).
void WriteJpegPixels(const std::string& path, int w, int h, int components, const std::vector<uint8_t>& pixels,
                     int quality = 90, bool progressive = false);
// Decodes a JPEG (or a PGM/PPM) into 8-bit samples.
std::vector<uint8_t> ReadPnm(const std::string& path, int* w, int* h, int* channels);

// A packed DIB, bottom-up unless topDown. 1-bit: palette black, white;
// 8-bit: a grey ramp palette. `pixel` gives the palette index (1/8 bit) or
// 0x00RRGGBB (24 bit) of (x, y), y counted from the top.
std::vector<uint8_t> MakeDib(int w, int h, int bits, uint32_t (*pixel)(int x, int y), bool topDown = false);

// Properties whose every entry is empty except the title.
_PROPERTYINFO EmptyProperties(const char* title = "");

// A zeroed region record of the given kind and resolution.
_APL_REGN MakeRegion(int16_t kind, int16_t dpi);

// Counts of a PDF's pages and its page size from pdfinfo.
struct PdfInfo {
  int pages = 0;
  std::string pageSize;  // "W x H pts"
};
PdfInfo GetPdfInfo(const std::string& path);
// Every cross-reference line points at the first line of its object and
// "startxref" at the "xref" line; empty when so, else what is wrong.
std::string XrefProblems(const std::string& pdf);
// qpdf --check passes without warnings.
bool QpdfCheck(const std::string& path, std::string* report = nullptr, const std::string& password = "");

}  // namespace zqtest
