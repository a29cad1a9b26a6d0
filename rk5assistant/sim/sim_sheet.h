// The sheets of the simulated scanner's feeder: a front image and an
// optional back image, or a plain white sheet of a given size, and the raw
// line stream the scanner sends for one sheet.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An image drawn on a sheet: rows from the top, pixels from the left,
// one byte per channel (grey, or red, green, blue).
struct SimImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 1;  // 1 or 3
  double dpi = 200;
  std::vector<uint8_t> pixels;
};

// What goes wrong with a sheet while it is fed.
enum class SimSheetFault {
  None,
  Jam,          // stuck half way: the stream ends there, result "Q0"
  TooLong,      // longer than the configured maximum: cut there, result "S0"
  PulledOut,    // pulled out half way: result "b0"
  CoverOpen,    // the cover opened half way: result "e0", the cover stays open
  Timeout,      // the scanner falls silent after the first transfer
  ShortStream,  // the last tenth of the lines is missing; the end of page claims them all
};

struct SimSheet {
  std::shared_ptr<const SimImage> front;
  std::shared_ptr<const SimImage> back;  // none: a white back
  double widthMm = 210;  // size of a sheet without a front image
  double lengthMm = 297;
  bool stream = true;    // false: no image data at all, only the end-of-page response
  SimSheetFault fault = SimSheetFault::None;
};

// Size limits of a sheet image file (an A3 sheet at 600 dpi fits).
inline constexpr int32_t kSimImageMaxSide = 16384;
inline constexpr int64_t kSimImageMaxPixels = int64_t(12000) * 12000;

// Reads a PNG file (grey or colour, any depth; alpha is dropped); its
// resolution is its pHYs chunk, else 200 dpi. Null with *error on failure.
std::shared_ptr<const SimImage> SimLoadImage(const std::string& path, std::string* error);
// Makes a sheet of one or two image files.
bool SimMakeSheet(const std::string& front, const std::string& back, SimSheet* sheet, std::string* error);

// The scanner's settings that shape a stream: scanning side (0 both, 1
// front, 2 back), lights, resolution codes, the level of the background
// the sheet lies on, and the shading reference lines [resolution][face][kind].
struct SimStreamSetup {
  int side = 1;
  int light[2] = {0, 0};
  int resolutionX = 2;
  int resolutionY = 2;
  int background = 24;
  const std::vector<uint8_t> (*shading)[2][5] = nullptr;
};

// The raw lines of one sheet as the scanner sends them: per line, for each
// colour plane, the front's and then the back's pixels, mirrored, each raw
// byte encoded so that the host's shading gives back the sheet's level.
class SimSheetStream {
 public:
  SimSheetStream(const SimSheet& sheet, const SimStreamSetup& setup);
  int Width() const { return width_; }
  int Lines() const { return lines_; }
  size_t LineBytes() const { return static_cast<size_t>(width_) * planes_ * faces_.size(); }
  // Appends the raw bytes of the line.
  void AppendLine(int line, std::string* out) const;

 private:
  struct Face {
    std::shared_ptr<const SimImage> image;  // none: white paper
    int top = 0;                             // first line of the sheet
    std::vector<int> column;                 // device pixel -> image column, -1 off the sheet, -2 white paper
    std::vector<uint8_t> encode;             // [plane][pixel][level] -> raw byte
  };
  int Level(const Face& face, int line, int p, int plane) const;

  int width_ = 0;
  int lines_ = 0;
  int planes_ = 1;
  int light_ = 0;
  double dpiY_ = 200;
  double sheetDpi_ = 200;
  int sheetLines_ = 0;
  int background_ = 24;
  std::vector<Face> faces_;
};
