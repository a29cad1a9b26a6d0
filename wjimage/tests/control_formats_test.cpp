// PNG and GIF files through the hosted imaging control: every kind loads
// with the same pixels ImageMagick decodes, the file information names
// the format, PNG saves through the control, files whose sizes the data
// cannot hold are refused before any pixel memory is taken, and a PNG
// costs its page, not its text chunks or copies of the page.
#include <zlib.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include "file_fixture.h"
#include "platform/file_faults.h"
#include "memory_watch.h"
#include "png_test_streams.h"
#include "processing_fixture.h"

using namespace wjtest;

namespace {
class ControlFormats : public FileFixture {
 protected:
  // A w x h picture of rings over diagonal colour bands, as a PPM file.
  std::string Picture(int w, int h) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int ring = ((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2)) / 40 % 3;
        s += static_cast<char>(ring == 0 ? 250 : (x + y) * 4 % 256);
        s += static_cast<char>(ring == 1 ? 10 : (x * 7 + y * 3) % 256);
        s += static_cast<char>(ring == 2 ? 128 : y * 255 / h);
      }
    Spit(Path("picture.ppm"), s);
    return Path("picture.ppm");
  }
  // ImageMagick's decoding of a file as raw RGB, alpha dropped.
  std::string MagickRgb(const std::string& file) {
    EXPECT_EQ(Run({"convert", file, "-alpha", "off", "-depth", "8", "rgb:" + Path("ref.rgb")}), 0) << file;
    return Slurp(Path("ref.rgb"));
  }
  // Our loaded image as raw RGB (palette images through their colours).
  static std::string OurRgb(BITMAPINFOHEADER* img) {
    std::string out;
    if (!img) return out;
    RGBQUAD* pal = wjimage::DibColors(img);
    for (long y = 0; y < std::labs(img->biHeight); ++y) {
      const BYTE* row = wjimage::DibRowFromTop(img, y);
      for (long x = 0; x < img->biWidth; ++x) {
        BYTE bgr[3];
        if (img->biBitCount >= 24) {
          std::memcpy(bgr, row + x * (img->biBitCount / 8), 3);
        } else {
          const RGBQUAD& c = pal[Pixel(img, x, y)];
          bgr[0] = c.rgbBlue, bgr[1] = c.rgbGreen, bgr[2] = c.rgbRed;
        }
        out += static_cast<char>(bgr[2]);
        out += static_cast<char>(bgr[1]);
        out += static_cast<char>(bgr[0]);
      }
    }
    return out;
  }
};

using pngtest::Be32;
using pngtest::Chunk;
using pngtest::Deflated;
}  // namespace

TEST_F(ControlFormats, PngKindsMatchImageMagick) {
  std::string src = Picture(61, 37);
  struct Kind {
    const char* name;
    std::vector<std::string> args;
    int bits;
  } kinds[] = {
      {"rgb.png", {"PNG24:"}, 24},
      // The object keeps colour with alpha as 24 bits.
      {"rgba.png", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "60%", "+channel", "PNG32:"}, 24},
      {"grey.png", {"-colorspace", "Gray", "-depth", "8", "PNG8:"}, 8},
      {"rgb16.png", {"-depth", "16", "PNG48:"}, 24},
      {"rgba16.png", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "30%", "+channel", "PNG64:"}, 24},
      {"mono.png", {"-colorspace", "Gray", "-threshold", "50%", "-type", "bilevel", ""}, 1},
      {"palette.png", {"-colors", "13", "PNG8:"}, 8},
      {"palette4.png", {"-colors", "9", "-define", "png:bit-depth=4", "-define", "png:color-type=3", ""}, 4},
      {"interlaced.png", {"-interlace", "PNG", "PNG24:"}, 24},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> argv{"convert", src};
    argv.insert(argv.end(), k.args.begin(), k.args.end() - 1);
    argv.push_back(k.args.back() + Path(k.name));
    ASSERT_EQ(Run(argv), 0);
    CDIB dib;
    ASSERT_EQ(dib.Load(C(Path(k.name)), 1, 0), 1) << dib.GetErrorInformation();
    EXPECT_EQ(dib.GetOrgDIBPtr()->biBitCount, k.bits);
    EXPECT_TRUE(OurRgb(dib.GetOrgDIBPtr()) == MagickRgb(Path(k.name)));
    ASSERT_EQ(dib.GetFileInfo(C(Path(k.name)), 1), 0);
    EXPECT_EQ(dib.GetInfoFormat(), 42);
    EXPECT_EQ(dib.GetInfoWidth(), 61);
    EXPECT_EQ(dib.GetTotalPage(C(Path(k.name))), 1u);
  }
}

TEST_F(ControlFormats, GifKindsMatchImageMagick) {
  std::string src = Picture(53, 29);
  ASSERT_EQ(Run({"convert", src, "-colors", "40", Path("still.gif")}), 0);
  ASSERT_EQ(Run({"convert", src, "-colors", "40", "-interlace", "GIF", Path("interlaced.gif")}), 0);
  ASSERT_EQ(Run({"convert", src, "-colors", "20", "-fuzz", "10%", "-transparent", "white", Path("transparent.gif")}), 0);
  ASSERT_EQ(Run({"convert", src, "-negate", "-colors", "30", Path("second.gif")}), 0);
  ASSERT_EQ(Run({"convert", "-delay", "20", Path("still.gif"), Path("second.gif"), Path("animated.gif")}), 0);
  for (const char* name : {"still.gif", "interlaced.gif", "transparent.gif", "animated.gif"}) {
    SCOPED_TRACE(name);
    CDIB dib;
    ASSERT_EQ(dib.Load(C(Path(name)), 1, 0), 1) << dib.GetErrorInformation();
    EXPECT_EQ(dib.GetOrgDIBPtr()->biBitCount, 8);
    // The first image of an animation; transparent pixels show white.
    EXPECT_EQ(Run({"convert", Path(name) + "[0]", "-background", "white", "-alpha", "remove", "-alpha", "off",
                   "-depth", "8", "rgb:" + Path("ref.rgb")}),
              0);
    EXPECT_TRUE(OurRgb(dib.GetOrgDIBPtr()) == Slurp(Path("ref.rgb")));
    ASSERT_EQ(dib.GetFileInfo(C(Path(name)), 1), 0);
    EXPECT_EQ(dib.GetInfoFormat(), 8);
  }
}

// Every image of a GIF file is a page, shown as the animation shows it:
// an optimised animation's later frames (smaller than the screen, with
// transparent pixels, some with a colour table of their own, one disposed
// to the background) are laid on what came before, and what nothing
// covers is white, as ImageMagick's coalesced frames laid on white.
TEST_F(ControlFormats, GifFramesAfterTheFirstMatchImageMagick) {
  std::string src = Picture(47, 33);
  ASSERT_EQ(Run({"convert", src, "-colors", "40", Path("f1.gif")}), 0);
  ASSERT_EQ(Run({"convert", Path("f1.gif"), "-fill", "blue", "-draw", "rectangle 5,6 20,14", Path("f2.gif")}), 0);
  ASSERT_EQ(Run({"convert", src, "-negate", "-colors", "25", Path("f3.gif")}), 0);
  ASSERT_EQ(Run({"convert", "-size", "47x33", "xc:none", "-fill", "red", "-draw", "rectangle 30,2 40,12", "-colors",
                 "4", Path("f4.gif")}),
            0);
  ASSERT_EQ(Run({"convert", "-delay", "10", Path("f1.gif"), Path("f2.gif"), Path("f3.gif"), "-layers", "optimize",
                 "-dispose", "Background", Path("f4.gif"), Path("f4.gif"), Path("anim.gif")}),
            0);
  std::string anim = Path("anim.gif");
  ASSERT_EQ(Run({"convert", anim, "-coalesce", "-background", "white", "-alpha", "remove", "-alpha", "off", "-depth",
                 "8", "+adjoin", "rgb:" + Path("frame-%d.rgb")}),
            0);
  for (int page = 1; page <= 5; ++page) {
    SCOPED_TRACE(page);
    CDIB dib;
    ASSERT_EQ(dib.Load(C(anim), page, 0), 1) << dib.GetErrorInformation();
    EXPECT_EQ(dib.GetDIBSize().cx, 47);
    EXPECT_TRUE(OurRgb(dib.GetOrgDIBPtr()) == Slurp(Path("frame-" + std::to_string(page - 1) + ".rgb")));
  }
  CDIB dib;
  EXPECT_EQ(dib.GetTotalPage(C(anim)), 5u);
  CDIB past;
  EXPECT_EQ(past.Load(C(anim), 6, 0), 0);
  EXPECT_EQ(past.GetErrorInformation(), 20013u);
}

// TIFF files the library's own reader refuses (compressions it does not
// have) load through the control with ImageMagick's pixels.
TEST_F(ControlFormats, TiffTheOwnReaderRefusesLoadsThroughTheControl) {
  std::string src = Picture(45, 31);
  for (const char* compress : {"Zip", "RLE"}) {
    SCOPED_TRACE(compress);
    std::string name = Path(std::string(compress) + ".tif");
    ASSERT_EQ(Run({"convert", src, "-compress", compress, name}), 0);
    CDIB own;
    EXPECT_EQ(own.LoadDIBObject(C(name), 1), 0);
    CDIB dib;
    ASSERT_EQ(dib.Load(C(name), 1, 0), 1) << dib.GetErrorInformation();
    EXPECT_TRUE(OurRgb(dib.GetOrgDIBPtr()) == MagickRgb(name));
  }
  // A JPEG-compressed page: decoded, close to the picture.
  ASSERT_EQ(Run({"convert", src, "-compress", "JPEG", "-quality", "95", Path("jpeg.tif")}), 0);
  CDIB dib;
  ASSERT_EQ(dib.Load(C(Path("jpeg.tif")), 1, 0), 1) << dib.GetErrorInformation();
  std::string ours = OurRgb(dib.GetOrgDIBPtr()), theirs = MagickRgb(Path("jpeg.tif"));
  ASSERT_EQ(ours.size(), theirs.size());
  long diff = 0;
  for (size_t k = 0; k < ours.size(); ++k) diff += std::abs(static_cast<uint8_t>(ours[k]) - static_cast<uint8_t>(theirs[k]));
  EXPECT_LT(static_cast<double>(diff) / static_cast<double>(ours.size()), 2.0);
  EXPECT_EQ(dib.Load(C(Path("jpeg.tif")), 2, 0), 0);  // one page only
}

// 16-bit grey samples come down to 8 bits rounded (v / 257, as
// ImageMagick does for 16-bit colour above); the file is made here so that
// no colour management of a converter comes between.
TEST_F(ControlFormats, SixteenBitGreyIsRounded) {
  const int w = 7, h = 3;
  std::string raw;
  std::vector<int> samples;
  for (int y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < w; ++x) {
      int v = (x * 9973 + y * 21011 + 128) % 65536;
      samples.push_back(v);
      raw += static_cast<char>(v >> 8);
      raw += static_cast<char>(v & 0xFF);
    }
  }
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf n = static_cast<uLongf>(packed.size());
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
                     static_cast<uLong>(raw.size())), Z_OK);
  packed.resize(n);
  std::string ihdr = Be32(w) + Be32(h) + std::string("\x10\x00\x00\x00\x00", 5);
  Spit(Path("grey16.png"), std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", packed) +
                               Chunk("IEND", ""));
  CDIB dib;
  ASSERT_EQ(dib.Load(C(Path("grey16.png")), 1, 0), 1) << dib.GetErrorInformation();
  BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
  ASSERT_EQ(img->biBitCount, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = samples[static_cast<size_t>(y) * w + x];
      EXPECT_EQ(wjimage::DibColors(img)[Pixel(img, x, y)].rgbGreen, (v * 255 + 32767) / 65535) << x << " " << y;
    }
}

// Reading ends with the last row: image data that runs on past the rows
// (here a megabyte of zeros in the same deflate stream) is not inflated,
// and a file cut off after the rows still loads. Data that ends before the
// last row is refused. A file the control loads leaves no error behind.
TEST_F(ControlFormats, PngReadingEndsWithTheLastRow) {
  const int w = 9, h = 5;
  std::string rows;
  for (int y = 0; y < h; ++y) {
    rows += '\0';
    for (int x = 0; x < w; ++x) rows += static_cast<char>(x * 25 + y * 3);
  }
  std::string head = std::string("\x89PNG\r\n\x1a\n", 8) +
                     Chunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\x00\x00\x00\x00", 5));
  std::string runOn = Deflated(rows + std::string(1 << 20, '\0'));
  std::string half = runOn.substr(0, runOn.size() / 2), cut = Chunk("IDAT", runOn.substr(runOn.size() / 2));
  std::string whole = Deflated(rows);
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"run-on.png", head + Chunk("IDAT", runOn) + Chunk("IEND", ""), true},
      // The second IDAT chunk and the end are cut off.
      {"cut-after.png", head + Chunk("IDAT", half) + cut.substr(0, cut.size() / 3), true},
      {"plain.png", head + Chunk("IDAT", whole) + Chunk("IEND", ""), true},
      {"cut-before.png", head + Chunk("IDAT", whole).substr(0, 8 + whole.size() / 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(Path(c.name), c.bytes);
    CDIB dib;
    ASSERT_EQ(dib.Load(C(Path(c.name)), 1, 0), c.loads ? 1 : 0);
    if (!c.loads) {
      EXPECT_EQ(dib.GetErrorInformation(), 20007u);
      continue;
    }
    EXPECT_EQ(dib.GetErrorInformation(), 0u);
    BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(wjimage::DibColors(img)[Pixel(img, x, y)].rgbGreen, x * 25 + y * 3) << x << " " << y;
  }
}

// A PNG's header decides its file information and its page count: they
// are read without decoding the page (nor inflating its data), and the own
// readers refuse the file (2001) as quickly; a size its bytes cannot hold
// is refused as a decoding refuses it, and data damaged past the header
// shows only when the page is loaded.
TEST_F(ControlFormats, PngInformationComesFromItsHeader) {
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  auto png = [&](uint32_t w, uint32_t h, const std::string& data, const std::string& text = "") {
    return signature + Chunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5)) +
           Chunk("pHYs", Be32(11811) + Be32(11811) + std::string(1, '\1')) +
           (text.empty() ? "" : Chunk("tEXt", std::string("Comment\0", 8) + text)) + Chunk("IDAT", data) +
           Chunk("IEND", "");
  };
  const std::string rows = Deflated(std::string(size_t{1536} * (1 + 3 * 2048), '\0'));
  Spit(Path("page.png"), png(2048, 1536, rows));
  Spit(Path("damaged.png"), png(2048, 1536, std::string(12000, '\x55')));
  // (Its header is judged past the first 64 KB of the file.)
  Spit(Path("long.png"), png(2048, 1536, rows, std::string(100000, 'a')));
  Spit(Path("huge.png"), png(60000, 60000, Deflated(std::string(100, '\0'))));
  for (const char* name : {"page.png", "damaged.png", "long.png"}) {
    SCOPED_TRACE(name);
    CDIB dib;
    MemoryWatch watch;
    ASSERT_EQ(dib.GetFileInfo(C(Path(name)), 1), 0);
    EXPECT_EQ(dib.GetInfoWidth(), 2048);
    EXPECT_EQ(dib.GetInfoHeight(), 1536);
    EXPECT_EQ(dib.GetInfoBits(), 24);
    EXPECT_EQ(dib.GetInfoPage(), 1);
    EXPECT_EQ(dib.GetInfoFormat(), 42);
    EXPECT_EQ(dib.GetFileInfo(C(Path(name)), 0x7FFF), 0);
    EXPECT_EQ(dib.GetInfoPage(), 1);
    EXPECT_EQ(dib.GetTotalPage(C(Path(name))), 1u);
    EXPECT_EQ(dib.LoadDIBObject(C(Path(name)), 1), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 2001u);
    EXPECT_LT(watch.Largest(), size_t{1} << 20);
  }
  CDIB dib;
  EXPECT_EQ(dib.Load(C(Path("damaged.png")), 1, 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 20007u);
  ASSERT_EQ(dib.Load(C(Path("page.png")), 1, 0), 1);
  EXPECT_EQ(dib.GetOrgDIBPtr()->biWidth, 2048);
  EXPECT_EQ(dib.GetFileInfo(C(Path("huge.png")), 1), -1);
  EXPECT_EQ(dib.GetErrorInformation(), 20011u);
}

// The ancillary chunks the control does not use are skipped unread: 30
// zTXt chunks of 4 MB each (4 KB in the file) cost no inflating.
// Interlaced pages are decoded once, straight into the image the object
// keeps.
TEST_F(ControlFormats, PngsCostTheirPageOnly) {
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  std::string texts;
  const std::string comment = std::string("Comment\0\0", 9) + Deflated(std::string(4 << 20, '\0'));
  for (int k = 0; k < 30; ++k) texts += Chunk("zTXt", comment);
  Spit(Path("texts.png"), signature + Chunk("IHDR", Be32(16) + Be32(16) + std::string("\x08\x00\x00\x00\x00", 5)) +
                              texts + Chunk("IDAT", Deflated(std::string(17 * 16, '\0'))) + Chunk("IEND", ""));
  {
    CDIB dib;
    MemoryWatch watch;
    ASSERT_EQ(dib.Load(C(Path("texts.png")), 1, 0), 1) << dib.GetErrorInformation();
    EXPECT_LT(watch.Largest(), size_t{1} << 20);
  }
  // Interlaced files of every pixel size the control makes, their samples
  // in the seven passes of Adam7: each pixel lands in its place; a large
  // 16-bit grey page costs its image and its file only.
  struct Kind {
    const char* name;
    int width, height, depth, colour, channels;
    std::function<int(int, int, int)> sample;
    std::function<uint32_t(BITMAPINFOHEADER*, int, int)> loaded;
    std::function<uint32_t(int, int)> expected;
  };
  auto grey = [](BITMAPINFOHEADER* img, int x, int y) { return uint32_t{wjimage::DibColors(img)[Pixel(img, x, y)].rgbGreen}; };
  auto index = [](BITMAPINFOHEADER* img, int x, int y) { return Pixel(img, x, y); };
  auto value = [](int v) { return [v](int x, int y) { return static_cast<uint32_t>((x * 7 + y * 3) % v); }; };
  const Kind kinds[] = {
      {"1-bit grey", 37, 29, 1, 0, 1, [](int x, int y, int) { return (x * 7 + y * 3) % 2; }, index, value(2)},
      {"4-bit palette", 37, 29, 4, 3, 1, [](int x, int y, int) { return (x * 7 + y * 3) % 16; }, index, value(16)},
      {"8-bit RGB", 37, 29, 8, 2, 3, [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) % 256; },
       [](BITMAPINFOHEADER* img, int x, int y) { return Pixel(img, x, y); },
       [](int x, int y) {
         auto v = [&](int c) { return static_cast<uint32_t>((x * 7 + y * 3 + c * 50) % 256); };
         return v(2) | v(1) << 8 | v(0) << 16;  // blue, green, red
       }},
      {"16-bit grey", 1024, 1024, 16, 0, 1, [](int x, int y, int) { return (64 * (x + 3 * y)) & 0xFFFF; }, grey,
       [](int x, int y) { return static_cast<uint32_t>((((64 * (x + 3 * y)) & 0xFFFF) * 255 + 32767) / 65535); }},
  };
  static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    std::string raw;
    for (const auto& p : kPass) {
      if (p[0] >= k.width || p[1] >= k.height) continue;
      for (int y = p[1]; y < k.height; y += p[3]) {
        raw += '\0';
        std::vector<int> samples;
        for (int x = p[0]; x < k.width; x += p[2])
          for (int c = 0; c < k.channels; ++c) samples.push_back(k.sample(x, y, c));
        if (k.depth >= 8) {
          for (int v : samples) {
            if (k.depth == 16) raw += static_cast<char>(v >> 8);
            raw += static_cast<char>(v & 0xFF);
          }
        } else {
          std::string bytes((samples.size() * k.depth + 7) / 8, '\0');
          for (size_t i = 0; i < samples.size(); ++i)
            bytes[i * k.depth / 8] = static_cast<char>(bytes[i * k.depth / 8] | samples[i] << (8 - k.depth - i * k.depth % 8));
          raw += bytes;
        }
      }
    }
    std::string palette;
    for (int i = 0; k.colour == 3 && i < 16; ++i) palette += std::string{char(i * 16), char(i * 8), char(255 - i)};
    const std::string file = signature +
                             Chunk("IHDR", Be32(k.width) + Be32(k.height) +
                                               std::string{char(k.depth), char(k.colour), 0, 0, 1}) +
                             (palette.empty() ? "" : Chunk("PLTE", palette)) + Chunk("IDAT", Deflated(raw)) +
                             Chunk("IEND", "");
    Spit(Path("interlaced.png"), file);
    CDIB dib;
    MemoryWatch watch;
    ASSERT_EQ(dib.Load(C(Path("interlaced.png")), 1, 0), 1) << dib.GetErrorInformation();
    BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
    const size_t image = wjimage::DibTotalSize(img);
    if (image > (size_t{1} << 20)) EXPECT_LT(watch.HeapGrowth(), image + file.size() + (size_t{256} << 10));
    const int step = k.width > 100 ? 37 : 1;
    for (int y = 0; y < k.height; y += step)
      for (int x = 0; x < k.width; x += step) ASSERT_EQ(k.loaded(img, x, y), k.expected(x, y)) << x << " " << y;
  }
}

TEST_F(ControlFormats, PngAndGifSaveThroughTheControlAndOtherFormatsAreRefused) {
  CDIB dib;
  Hold(dib, Grey24(20, 10, [](int x, int y) { return x * 12 + y; }));
  // Library code 42 goes to the library's own writer, control-only to the control.
  ASSERT_EQ(dib.Save(C(Path("own.png")), 42, 0, 0), 1);
  ASSERT_EQ(dib.Save(C(Path("control.png")), 42, 0, 1), 1);
  CDIB back;
  ASSERT_EQ(back.Load(C(Path("control.png")), 1, 0), 1);
  EXPECT_EQ(OurRgb(back.GetOrgDIBPtr()), OurRgb(dib.GetOrgDIBPtr()));
  // GIF holds palette images only: a 24-bit image keeps what was there.
  Spit(Path("keep.gif"), "what was there");
  EXPECT_EQ(dib.Save(C(Path("keep.gif")), 8, 0, 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 20027u);
  EXPECT_EQ(Slurp(Path("keep.gif")), "what was there");
  EXPECT_EQ(dib.Save(C(Path("keep.fpx")), 31, 0, 0), 0);  // a format nothing here writes
  EXPECT_EQ(dib.GetErrorInformation(), 20016u);
  for (int bits : {8, 4, 1}) {
    SCOPED_TRACE(bits);
    CDIB palette;
    Hold(palette, MakeImage(bits, 23, 11));
    ASSERT_EQ(palette.Save(C(Path("p.gif")), 8, 0, 0), 1) << palette.GetErrorInformation();
    EXPECT_TRUE(MagickRgb(Path("p.gif")) == OurRgb(palette.GetOrgDIBPtr()));
    CDIB again;
    ASSERT_EQ(again.Load(C(Path("p.gif")), 1, 0), 1);
    EXPECT_TRUE(OurRgb(again.GetOrgDIBPtr()) == OurRgb(palette.GetOrgDIBPtr()));
  }
  Spit(Path("unknown.xyz"), "\x59\xA6\x6B\x95 not a format anything here reads");
  EXPECT_EQ(back.Load(C(Path("unknown.xyz")), 1, 0), 0);
  EXPECT_EQ(back.GetErrorInformation(), 20009u);
  EXPECT_EQ(back.Load(C(Path("control.png")), 2, 0), 0);  // one page only
  EXPECT_EQ(back.GetErrorInformation(), 20013u);
}

// A folder sync that fails after the control's file took its name (an I/O
// error) fails the save, over an old file and onto a new name; the whole
// new file stays.
TEST_F(ControlFormats, AFailedFolderSyncFailsTheSaveAndKeepsTheFile) {
  CDIB dib;
  Hold(dib, Grey24(20, 10, [](int x, int y) { return x * 12 + y; }));
  Spit(Path("old.png"), "what was there");
  platform::testing::FailFolderSyncs(EIO);
  for (const char* name : {"old.png", "new.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dib.Save(C(Path(name)), 42, 0, 1), 0);
    CDIB back;
    ASSERT_EQ(back.Load(C(Path(name)), 1, 0), 1);
    EXPECT_EQ(OurRgb(back.GetOrgDIBPtr()), OurRgb(dib.GetOrgDIBPtr()));
  }
  platform::testing::FailFolderSyncs(0);
}

TEST_F(ControlFormats, SizesTheDataCannotHoldAreRefusedBeforeAllocation) {
  // A PNG of 60000 x 60000 RGB pixels with one small deflate stream.
  std::string ihdr = Be32(60000) + Be32(60000) + std::string("\x08\x02\x00\x00\x00", 5);
  std::string idat = std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", "");
  // A GIF whose one image is 65535 x 65535 with a few bytes of data.
  std::string gif = std::string("GIF89a\xff\xff\xff\xff\x80\x00\x00", 13) + std::string(6, '\0') +
                    std::string("\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00\x08\x02\x4c\x01\x00\x3b", 16);
  for (auto [name, bytes] : {std::pair<const char*, std::string>{"bomb.png", png}, {"bomb.gif", gif}}) {
    SCOPED_TRACE(name);
    Spit(Path(name), bytes);
    CDIB dib;
    MemoryWatch watch;
    EXPECT_EQ(dib.Load(C(Path(name)), 1, 0), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 20011u);
    EXPECT_LT(watch.Largest(), size_t{1} << 20);
  }
}
