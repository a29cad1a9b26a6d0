/*
 * Gives a test its private folder, builds its input (JPEG files, DIBs, records) and judges the
 * finished PDF with pdfinfo, qpdf and a walk through the cross-reference table. A TestFolder has
 * to exist before the writer runs, because its constructor points TMPDIR into the folder. TMPDIR
 * belongs to the whole process, so two TestFolders should not be alive at once: the first to go
 * resets it for both. GetPdfInfo and QpdfCheck start their programs through RunTool, which waits
 * for the child and returns its exit status and output.
 */
#include "test_support.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace zqtest {

namespace {
// The temporary folder the tests started with (TestFolder moves TMPDIR).
const std::string& BaseTemp() {
  // Fixed at the first call, which the constructor makes before it changes TMPDIR. A later first
  // call would take a test's own folder for the base.
  static const std::string base = fs::temp_directory_path().string();
  return base;
}
}  // namespace

TestFolder::TestFolder() {
  const std::string& base = BaseTemp();
  char templ[4096];
  std::snprintf(templ, sizeof templ, "%s/zqpdf-test-XXXXXX", base.c_str());
  // mkdtemp creates the folder and replaces the six X's in templ itself, so the buffer must be
  // writable.
  path_ = mkdtemp(templ);
  setenv("TMPDIR", path_.c_str(), 1);
}

TestFolder::~TestFolder() {
  setenv("TMPDIR", BaseTemp().c_str(), 1);
  // With an error code a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Looks for "lumidesk-" in the whole path, so files inside a folder of that name count as well;
// folders themselves do not.
std::vector<std::string> TestFolder::TempFiles() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && it->path().string().find("lumidesk-") != std::string::npos)
      out.push_back(it->path().string());
  return out;
}

// Runs without a shell, so spaces in arguments need no quoting. The status is the exit code, 127
// when the program cannot be started, and -1 when the pipe fails or a signal ends the child.
ToolResult RunTool(const std::vector<std::string>& argv) {
  ToolResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit leaves out exit handlers and stdio buffers inherited from the test process, which
    // would otherwise be flushed twice.
    _exit(127);
  }
  // While the parent holds a write end, the read loop below would never see the end of the output.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, n);
  close(fds[0]);
  int status = 0;
  // Waits only after the output is drained: a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A file that can't be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteJpegPixels(const std::string& path, int w, int h, int components, const std::vector<uint8_t>& pixels,
                     int quality, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 4 ? JCS_CMYK : JCS_RGB);
  // Needs in_color_space set, and must come before the quality and progression calls, whose
  // settings it would overwrite.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // The cast is needed because libjpeg takes non-const rows; when compressing it only reads
    // them.
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + static_cast<size_t>(c.next_scanline) * w * components;
    jpeg_write_scanlines(&c, &row, 1);
  }
  // Writes out the remaining data, so it has to precede fclose.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void WriteJpeg(const std::string& path, int w, int h, int components, bool progressive, int quality) {
  // Samples repeat modulo 256 and differ per component: pixel (1, 2) has 13, 73 and 133 for
  // components 0, 1 and 2.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < components; ++k)
        pixels[(static_cast<size_t>(y) * w + x) * components + k] = static_cast<uint8_t>((x * 7 + y * 3 + k * 60) & 0xFF);
  WriteJpegPixels(path, w, h, components, pixels, quality, progressive);
}

std::vector<uint8_t> ReadPnm(const std::string& path, int* w, int* h, int* channels) {
  std::string data = ReadFile(path);
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> *w >> *h >> maxval;
  // Eats the single whitespace byte after the maximum value, so tellg is the first sample: 13 for
  // the header "P5", "64 64", "255" with one line feed each.
  in.get();
  *channels = magic == "P6" ? 3 : 1;
  size_t size = static_cast<size_t>(*w) * *h * *channels;
  size_t start = static_cast<size_t>(in.tellg());
  // A file shorter than its header promises gives an empty vector, so callers check the size
  // before indexing.
  if (start + size > data.size()) return {};
  return std::vector<uint8_t>(data.begin() + start, data.begin() + start + size);
}

std::vector<uint8_t> MakeDib(int w, int h, int bits, uint32_t (*pixel)(int x, int y), bool topDown) {
  int entries = bits == 1 ? 2 : (bits == 8 ? 256 : 0);
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits need 30 bytes and take 32.
  uint32_t stride = ((w * bits + 31) / 32) * 4;
  std::vector<uint8_t> dib(40 + entries * 4 + stride * h);
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = w;
  // A negative height marks the rows as stored top first.
  hdr.biHeight = topDown ? -h : h;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bits);
  hdr.biSizeImage = stride * h;
  std::memcpy(dib.data(), &hdr, 40);
  uint8_t* pal = dib.data() + 40;
  for (int i = 0; i < entries; ++i) {
    uint8_t v = bits == 1 ? static_cast<uint8_t>(i * 255) : static_cast<uint8_t>(i);
    // The fourth byte of an entry is reserved and stays 0.
    pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = v;
  }
  uint8_t* rows = pal + entries * 4;
  for (int y = 0; y < h; ++y) {
    // Bottom-up storage puts y = 0 into the last row, h - 1.
    uint8_t* row = rows + static_cast<size_t>(topDown ? y : h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      uint32_t v = pixel(x, y);
      if (bits == 1) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Index 0 needs no
        // write, as the buffer starts zeroed.
        if (v) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else if (bits == 8) {
        row[x] = static_cast<uint8_t>(v);
      } else {
        // DIB order is blue, green, red.
        row[3 * x] = v & 0xFF;
        row[3 * x + 1] = (v >> 8) & 0xFF;
        row[3 * x + 2] = (v >> 16) & 0xFF;
      }
    }
  }
  return dib;
}

_PROPERTYINFO EmptyProperties(const char* title) {
  static const char* empty = "";
  _PROPERTYINFO p{};
  p.Subject = p.Description = p.Keywords = p.Category = p.Manager = p.Author = p.LastModifiedBy = p.Producer =
      p.Company = empty;
  p.Title = title;
  return p;
}

_APL_REGN MakeRegion(int16_t kind, int16_t dpi) {
  _APL_REGN r;
  std::memset(&r, 0, sizeof r);
  r.attr.kind = kind;
  r.xRes = dpi;
  r.yRes = dpi;
  return r;
}

// If pdfinfo fails, pages stays 0 and pageSize empty, which the caller's comparison then reports.
PdfInfo GetPdfInfo(const std::string& path) {
  PdfInfo info;
  ToolResult r = RunTool({"pdfinfo", path});
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Pages:", 0) == 0) info.pages = std::atoi(line.c_str() + 6);
    if (line.rfind("Page size:", 0) == 0) {
      size_t start = line.find_first_not_of(' ', 10);
      info.pageSize = line.substr(start);
      // Drops the paper name, as in "595 x 842 pts (A4)".
      size_t paren = info.pageSize.find(" (");
      if (paren != std::string::npos) info.pageSize.resize(paren);
    }
  }
  return info;
}

std::string XrefProblems(const std::string& pdf) {
  size_t tail = pdf.rfind("startxref\r\n");
  if (tail == std::string::npos) return "no startxref";
  // The 11 is the length of "startxref" with its CR LF.
  size_t xref = std::strtoul(pdf.c_str() + tail + 11, nullptr, 10);
  if (pdf.compare(xref, 6, "xref\r\n") != 0) return "startxref does not point at xref";
  size_t pos = xref + 6;
  int first = 0, count = 0;
  // Expects a subsection starting at 0. Its count includes the free entry, so a count of 15 means
  // objects 1 to 14.
  if (std::sscanf(pdf.c_str() + pos, "%d %d", &first, &count) != 2 || first != 0) return "bad subsection";
  pos = pdf.find("\r\n", pos) + 2;
  if (pdf.compare(pos, 20, "0000000000 65535 f\r\n") != 0) return "bad free entry";
  for (int n = 1; n < count; ++n) {
    // Entries have a fixed 20 bytes, so entry n is found by multiplication; one byte too many or
    // too few breaks the lines after it.
    std::string line = pdf.substr(pos + 20 * n, 20);
    if (line.size() != 20 || line.compare(10, 10, " 00000 n\r\n") != 0) return "bad line " + std::to_string(n);
    size_t offset = std::strtoul(line.c_str(), nullptr, 10);
    std::string head = std::to_string(n) + " 0 obj\r\n";
    if (pdf.compare(offset, head.size(), head) != 0) return "object " + std::to_string(n) + " not at its offset";
  }
  return std::string();
}

bool QpdfCheck(const std::string& path, std::string* report, const std::string& password) {
  std::vector<std::string> argv = {"qpdf"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back("--check");
  argv.push_back(path);
  ToolResult r = RunTool(argv);
  // Filled before the verdict, so that a failing test can print what qpdf said.
  if (report) *report = r.output;
  return r.status == 0 && r.output.find("No syntax or stream encoding errors found") != std::string::npos;
}

}  // namespace zqtest
