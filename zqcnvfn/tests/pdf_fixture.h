// Set-up of the PDF back-end tests: page images with pixels, flat pages of
// text regions with the fake engine's text, PDF jobs through the flat
// interface and what the Poppler tools read back.
#pragma once
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conv_ctrl.h"
#include "driver_fixture.h"
#include "job_table.h"
#include "test_support.h"

#include <jpeglib.h>

// The samples of a JPEG file, rows top first; empty when it cannot be read.
inline std::vector<uint8_t> DecodeJpeg(const std::string& path, int* w, int* h, int* channels) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  *w = int(cinfo.output_width);
  *h = int(cinfo.output_height);
  *channels = cinfo.output_components;
  std::vector<uint8_t> out(size_t(*w) * *h * *channels);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * *w * *channels;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return out;
}

// A packed page DIB in global memory, as page images travel.
class GlobalDib {
 public:
  explicit GlobalDib(const std::vector<uint8_t>& bytes) : size_(bytes.size()) {
    header_ = static_cast<BITMAPINFOHEADER*>(::GlobalLock(::GlobalAlloc(GMEM_MOVEABLE, bytes.size())));
    std::memcpy(header_, bytes.data(), bytes.size());
  }
  ~GlobalDib() {
    HGLOBAL h = ::GlobalHandle(header_);
    ::GlobalUnlock(h);
    ::GlobalFree(h);
  }
  GlobalDib(const GlobalDib&) = delete;
  GlobalDib& operator=(const GlobalDib&) = delete;
  BITMAPINFOHEADER* get() const { return header_; }
  std::vector<uint8_t> Bytes() const {
    auto* p = reinterpret_cast<const uint8_t*>(header_);
    return std::vector<uint8_t>(p, p + size_);
  }

 private:
  BITMAPINFOHEADER* header_;
  size_t size_;
};

class PdfJobTest : public DriverTest {
 protected:
  // A page of w x h pixels at the given dpi; pixel gives the palette index
  // (1 and 8 bits) or 0x00RRGGBB (24 bits) of (x, y), y from the top.
  static std::unique_ptr<GlobalDib> Dib(int w, int h, int bits, int dpi, uint32_t (*pixel)(int, int)) {
    std::vector<uint8_t> dib = zqtest::MakeDib(w, h, bits, pixel);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biXPelsPerMeter = header->biYPelsPerMeter = (dpi * 10000 + 127) / 254;
    return std::make_unique<GlobalDib>(dib);
  }
  static const BITMAPINFOHEADER* Header(const std::unique_ptr<GlobalDib>& dib) { return dib->get(); }

  int Start(const std::string& name, int format, const char* password = nullptr) {
    int handle = -1;
    EXPECT_EQ(TYRInitConvert(&handle, Path16(name).c_str(), format, password), 0);
    return handle;
  }

  // The job's work folder holds no page JPEG.
  static bool NoPageFiles(int handle) {
    zqcnv::CConvCtrl* job = zqcnv::FindJob(handle);
    if (job == nullptr) return false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(job->workFolder, ec))
      if (e.path().filename().string().rfind("PDFTemp", 0) == 0) return false;
    return !ec;
  }

  std::string Tool(const std::vector<std::string>& argv) { return zqtest::RunTool(argv).output; }

  // pdfimages -list rows: page, type, width, height, color, comp, enc.
  struct ImageRow {
    int page, width, height, comp;
    std::string type, color, enc;
  };
  std::vector<ImageRow> Images(const std::string& name) {
    std::istringstream in(Tool({"pdfimages", "-list", Output(name).string()}));
    std::vector<ImageRow> rows;
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream f(line);
      ImageRow r{};
      int num, bpc;
      f >> r.page >> num >> r.type >> r.width >> r.height >> r.color >> r.comp >> bpc >> r.enc;
      if (f) rows.push_back(r);
    }
    return rows;
  }
};
