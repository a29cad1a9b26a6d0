// A private folder per test, external tools started without a shell, and
// reading TIFF pages through libtiff as an independent consumer.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "platform/files.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "test_images.h"

// POSIX leaves the declaration of environ to the program; Run passes it on so that tools inherit
// the environment.
extern char** environ;

namespace wjtest {

// Black/white page: true = black.
struct Bitmap {
  int width = 0, height = 0;
  // Row after row from the top, one byte per pixel. At and Set do not check their arguments: x
  // equal to width lands on the first pixel of the next row.
  std::vector<uint8_t> black;  // width * height
  bool At(int x, int y) const { return black[static_cast<size_t>(y) * width + x] != 0; }
  void Set(int x, int y, bool b) { black[static_cast<size_t>(y) * width + x] = b; }
};

inline Bitmap MakeBitmap(int w, int h) {
  Bitmap b;
  b.width = w;
  b.height = h;
  b.black.assign(static_cast<size_t>(w) * h, 0);
  return b;
}

// A page that looks scanned: text-like strokes, blobs, a frame and noise.
inline Bitmap ScannedPage(int w, int h, unsigned seed = 7) {
  Bitmap b = MakeBitmap(w, h);
  unsigned s = seed;
  // The same size and seed give the same page on every run. Bits 16 to 30 are used because the low
  // bits of such a generator repeat quickly.
  auto rnd = [&] {
    s = s * 1103515245u + 12345u;
    return (s >> 16) & 0x7FFF;
  };
  for (int y = 10; y + 12 < h; y += 18)
    for (int x = 8; x + 10 < w;) {
      int len = 3 + static_cast<int>(rnd() % 9);
      for (int k = 0; k < len && x + 6 < w; ++k, x += 7)
        for (int yy = 0; yy < 10; ++yy)
          for (int xx = 0; xx < 5; ++xx)
            if (((rnd() % 7) < 3) || xx == 0 || yy == 9) b.Set(x + xx, y + yy, true);
      x += 9;
    }
  // Only the top and bottom rows are drawn solid; with a height of 1 they are the same row.
  for (int x = 0; x < w; ++x) b.Set(x, 0, true), b.Set(x, h - 1, true);
  // One speck per 200 pixels, so 61 x 23 gets 1403 / 200 = 7. Specks may fall on pixels that are
  // already black.
  for (int k = 0; k < w * h / 200; ++k) b.Set(static_cast<int>(rnd() % w), static_cast<int>(rnd() % h), true);
  return b;
}

// Limits the size of the files this process writes while it lives: writes
// past the limit fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error the caller can handle.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would restore the saved limit and handler a second time, perhaps while another limit is
  // in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*previous_)(int) = SIG_DFL;
};

class FileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TYR_BINARY_DIR");
    dir_ = platform::CreateUniqueFolder(base ? base : "/tmp", "wjimage-test-");
    // A fatal failure in SetUp skips the test body, so no test runs with paths built on an empty
    // folder name.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { platform::DeleteTree(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // For calls that take char*. The pointer lives only as long as the string: C(Path("m.bmp")) is
  // good until the end of the full expression and must not be stored.
  static char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  static void Spit(const std::string& path, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // "<prefix><n><suffix>" in the test's folder.
  std::string Path(const char* prefix, long n, const char* suffix) const {
    std::string name(prefix);
    name.append(std::to_string(n)).append(suffix);
    return Path(name);
  }

  // Runs a program; its standard output goes to outPath (when given).
  static int Run(const std::vector<std::string>& argv, const std::string& outPath = "") {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string out = outPath.empty() ? "/dev/null" : outPath;
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the spawn. No shell splits them, so
    // spaces in paths need no quoting.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal returns -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string RunText(const std::vector<std::string>& argv) {
    std::string out = Path("tool-output.txt");
    // The exit status is dropped; a tool that fails shows up as missing text. The output file is
    // truncated on each run, so no text of an earlier tool remains.
    Run(argv, out);
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Writes a raw PBM (1 = black).
  void WritePbm(const std::string& path, const Bitmap& b) {
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << b.width << " " << b.height << "\n";
    // PBM rows are padded to whole bytes with the leftmost pixel in the top bit: 9 pixels take 2
    // bytes, and pixel 8 is 0x80 of the second.
    std::vector<char> row((b.width + 7) / 8);
    for (int y = 0; y < b.height; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < b.width; ++x)
        if (b.At(x, y)) row[x >> 3] |= static_cast<char>(0x80 >> (x & 7));
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
  }

  std::string dir_;
};

// A page read with libtiff (any compression libtiff knows); true = black.
inline Bitmap LibtiffBilevel(const std::string& path, int page = 0) {
  Bitmap b;
  TIFFSetWarningHandler(nullptr);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  // A file that cannot be opened, or lacks the page, gives a 0 x 0 bitmap, which differs from any
  // real page.
  if (!t) return b;
  if (!TIFFSetDirectory(t, static_cast<tdir_t>(page))) {
    TIFFClose(t);
    return b;
  }
  uint32_t w = 0, h = 0;
  uint16_t photometric = 0, bps = 1;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  b = MakeBitmap(static_cast<int>(w), static_cast<int>(h));
  std::vector<uint8_t> line(TIFFScanlineSize(t));
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(t, line.data(), y, 0) < 0) {
      // A failed line marks the page by width 0; height and the pixels read so far stay as they
      // are.
      b.width = 0;
      break;
    }
    for (uint32_t x = 0; x < w; ++x) {
      int bit = (line[x >> 3] >> (7 - (x & 7))) & 1;
      // With MINISWHITE a set bit is black; otherwise a set bit is white and is inverted.
      b.Set(static_cast<int>(x), static_cast<int>(y), photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit);
    }
  }
  TIFFClose(t);
  return b;
}

// Black pixels of a 1-bit DIB by its colour table.
inline Bitmap DibBilevel(BITMAPINFOHEADER* img) {
  Bitmap b = MakeBitmap(img->biWidth, std::abs(img->biHeight));
  const RGBQUAD* c = wjimage::DibColors(img);
  for (int y = 0; y < b.height; ++y) {
    const BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < b.width; ++x) {
      int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
      // The colour table decides, not the bit, so images with black as entry 0 and as entry 1
      // compare equal. Only red is looked at, which is enough for black and white tables.
      b.Set(x, y, c[bit].rgbRed == 0);
    }
  }
  return b;
}

// A 1-bit DIB (entry 0 white) holding the page.
inline BITMAPINFOHEADER* BitmapDib(const Bitmap& b) {
  // The rows are filled by OR below, which relies on AllocDIB returning them zeroed. The caller
  // frees the image or hands it to a CDIB.
  BITMAPINFOHEADER* img = AllocDIB(1, b.width, b.height);
  wjimage::DibColors(img)[0] = RGBQUAD{255, 255, 255, 0};
  wjimage::DibColors(img)[1] = RGBQUAD{0, 0, 0, 0};
  for (int y = 0; y < b.height; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < b.width; ++x)
      if (b.At(x, y)) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
  }
  return img;
}

// Exposes the file members to the tests.
class TestDib : public CDIB {
 public:
  using CDIB::ReadTIFF;
  using CDIB::WriteTIFF;
  using CDIB::WriteTIFF_F;
};

}  // namespace wjtest
