/*
 * Checks the library's TIFF reader against files it did not write: most come from ppm2tiff and
 * tiffcp, some from direct libtiff calls, and one is set byte by byte. A test keeps the source
 * pixels, has them encoded, reads the file back through Read, whose pages count from 1, and
 * compares pixel by pixel. The failure tests expect a null image and mostly also an error code,
 * which stays in the TestDib that did the reading, so that object has to outlive the call.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include "file_fixture.h"
#include "tiff_ifd.h"
#include "wj_file.h"
#include "last_error.h"

using namespace wjtest;

namespace {
class TiffRead : public FileFixture {
 protected:
  // Reads page n of a file with the library's own reader.
  BITMAPINFOHEADER* Read(const std::string& path, unsigned long page, TestDib& dib) {
    wjimage::WjFile f;
    int cause = 0;
    // A failed open returns before dib is touched, so dib's error code describes failures inside
    // ReadTIFF only, while a null result covers both kinds.
    if (!f.Open(path, wjimage::WjFile::kRead, &cause)) return nullptr;
    return reinterpret_cast<BITMAPINFOHEADER*>(dib.ReadTIFF(f, page));
  }
};
}  // namespace

// A row of 517 pixels is 64 whole bytes and 5 bits, so it ends inside a byte. The -r variants
// leave a short last strip: 181 rows at 16 a strip make 11 full strips and one of 5 rows. Byte
// order (-B, -L), bit order (lsb2msb) and padded end-of-line codes (g3:fill) vary too, and none of
// them may change a pixel.
TEST_F(TiffRead, BilevelPagesWrittenByLibtiffReadPixelExact) {
  Bitmap page = ScannedPage(517, 181);
  WritePbm(Path("page.pbm"), page);
  ASSERT_EQ(Run({"ppm2tiff", "-c", "none", "-R", "200", Path("page.pbm"), Path("base.tif")}), 0);
  struct Variant {
    std::vector<std::string> args;
  } variants[] = {
      {{"-c", "none"}},          {{"-c", "g3"}},           {{"-c", "g3:2d"}},          {{"-c", "g4"}},
      {{"-c", "lzw"}},           {{"-c", "g4", "-B"}},     {{"-c", "g3:2d", "-B"}},    {{"-c", "lzw", "-B"}},
      {{"-c", "g4", "-r", "16"}}, {{"-c", "g3", "-r", "7"}}, {{"-c", "none", "-r", "5"}}, {{"-c", "g4", "-L", "-f", "lsb2msb"}},
      {{"-c", "g3:fill", "-r", "10"}},
  };
  for (const Variant& v : variants) {
    std::vector<std::string> argv{"tiffcp"};
    argv.insert(argv.end(), v.args.begin(), v.args.end());
    argv.push_back(Path("base.tif"));
    argv.push_back(Path("out.tif"));
    std::remove(Path("out.tif").c_str());
    ASSERT_EQ(Run(argv), 0) << v.args[1];
    TestDib dib;
    DibPtr img(Read(Path("out.tif"), 1, dib));
    ASSERT_TRUE(img) << v.args[1] << " " << dib.GetErrorInformation();
    Bitmap got = DibBilevel(img.get());
    EXPECT_EQ(got.black, page.black) << v.args[1] << (v.args.size() > 2 ? v.args[2] : "");
    EXPECT_EQ(dib.GetDIBResolution().x, 200);
    EXPECT_EQ(dib.GetDIBResolution().unit, 2);
  }
}

TEST_F(TiffRead, GreyAndColourPagesReadPixelExact) {
  // A noisy grey ramp and a colour page (the LZW table crosses 511, 1023 and 2047).
  const int w = 97, h = 61;
  std::ofstream(Path("grey.pgm"), std::ios::binary) << "P5\n" << w << " " << h << "\n255\n";
  std::ofstream(Path("rgb.ppm"), std::ios::binary) << "P6\n" << w << " " << h << "\n255\n";
  std::vector<uint8_t> grey(w * h), rgb(w * h * 3);
  // The unsigned product wraps, and the fixed start value makes the noise the same on each run.
  // Its top four bits add 0 to 15 to a ramp of 2 a column, so grey peaks at 96 * 2 + 15 = 207 and
  // fits a byte.
  unsigned s = 3;
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i % w) * 2 + ((s = s * 69069 + 1) >> 28));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((s = s * 69069 + 1) >> 24);
  // The temporary stream that wrote the header closed at the end of its statement, so appending
  // puts the pixels right behind it. Opening without app here would cut the header off.
  std::ofstream(Path("grey.pgm"), std::ios::binary | std::ios::app).write(reinterpret_cast<char*>(grey.data()), grey.size());
  std::ofstream(Path("rgb.ppm"), std::ios::binary | std::ios::app).write(reinterpret_cast<char*>(rgb.data()), rgb.size());
  for (const char* kind : {"grey", "rgb"}) {
    std::string src = Path(std::string(kind) + (std::string(kind) == "grey" ? ".pgm" : ".ppm"));
    ASSERT_EQ(Run({"ppm2tiff", "-c", "none", src, Path("base.tif")}), 0);
    // The first element spells out its type because the bare brace lists after it give the
    // compiler nothing to deduce from. "lzw:2" adds horizontal differencing, which the reader has
    // to undo before the pixels match.
    for (std::vector<std::string> args : {std::vector<std::string>{"-c", "none"}, {"-c", "lzw"}, {"-c", "lzw:2"},
                                          {"-c", "lzw:2", "-B", "-r", "9"}}) {
      std::vector<std::string> argv{"tiffcp"};
      argv.insert(argv.end(), args.begin(), args.end());
      argv.push_back(Path("base.tif"));
      argv.push_back(Path("out.tif"));
      std::remove(Path("out.tif").c_str());
      ASSERT_EQ(Run(argv), 0);
      TestDib dib;
      DibPtr img(Read(Path("out.tif"), 1, dib));
      ASSERT_TRUE(img) << kind << " " << args[1] << " " << dib.GetErrorInformation();
      bool isGrey = std::string(kind) == "grey";
      ASSERT_EQ(img->biBitCount, isGrey ? 8 : 24);
      for (int y = 0; y < h; ++y) {
        const BYTE* row = wjimage::DibRowFromTop(img.get(), y);
        for (int x = 0; x < w; ++x) {
          if (isGrey) {
            // The grey level is looked up through the colour table, since a pixel's index alone
            // does not say how bright it is.
            ASSERT_EQ(wjimage::DibColors(img.get())[row[x]].rgbRed, grey[y * w + x]) << args[1] << " " << x << "," << y;
          } else {
            const uint8_t* p = &rgb[(y * w + x) * 3];
            // A 24-bit DIB stores blue, green, red while the PPM data is red, green, blue, so the
            // first source byte is compared with the third of the pixel.
            ASSERT_EQ(row[x * 3 + 2], p[0]) << args[1];
            ASSERT_EQ(row[x * 3 + 1], p[1]);
            ASSERT_EQ(row[x * 3], p[2]);
          }
        }
      }
    }
  }
}

TEST_F(TiffRead, LoopingChainAndMissingPagesFail) {
  // One IFD whose next offset points back at itself.
  std::vector<uint8_t> file{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0};
  // Bytes 0 to 7 are the header with the first IFD at 8; there follow an entry count of 0 and a
  // next offset of 8, 14 bytes in all.
  std::ofstream(Path("loop.tif"), std::ios::binary).write(reinterpret_cast<char*>(file.data()), file.size());
  wjimage::WjFile f;
  ASSERT_TRUE(f.Open(Path("loop.tif"), wjimage::WjFile::kRead, nullptr));
  wjimage::TiffStructure tiff(f);
  ASSERT_TRUE(tiff.ReadHeader(nullptr));
  bool complete = true;
  // The walk has to notice that offset 8 was already visited: it returns that one IFD and reports
  // the chain as incomplete. Following the link blindly would not end.
  EXPECT_EQ(tiff.IfdOffsets(&complete).size(), 1u);
  EXPECT_FALSE(complete);
  TestDib dib;
  EXPECT_EQ(Read(Path("loop.tif"), 2, dib), nullptr);
  EXPECT_EQ(dib.GetErrorInformation(), 2007u);
  // Page numbers start at 1, so 0 names no page and must fail rather than fall back to the first.
  EXPECT_EQ(Read(Path("loop.tif"), 0, dib), nullptr);
}

// ReadTIFF also replaces what the object held besides pixels. Without resolution tags the
// resolution becomes 0 with unit 1 (no absolute unit), and the "old" document is dropped instead
// of being carried over to a page that has no description.
TEST_F(TiffRead, DescriptionAndResolutionSideEffects) {
  Bitmap page = ScannedPage(40, 20);
  WritePbm(Path("p.pbm"), page);
  ASSERT_EQ(Run({"ppm2tiff", "-c", "none", Path("p.pbm"), Path("nores.tif")}), 0);
  TestDib dib;
  char text[] = "old";
  unsigned long len = 4;
  dib.SetDocument(text, len);
  DibPtr img(Read(Path("nores.tif"), 1, dib));
  ASSERT_TRUE(img);
  EXPECT_EQ(dib.GetDIBResolution().x, 0);
  EXPECT_EQ(dib.GetDIBResolution().unit, 1);
  EXPECT_EQ(dib.GetDocument(len), nullptr);  // no ImageDescription
}

TEST_F(TiffRead, CorruptFaxStripsFailWithoutReadingPastThem) {
  Bitmap page = ScannedPage(300, 120);
  WritePbm(Path("p.pbm"), page);
  ASSERT_EQ(Run({"ppm2tiff", "-c", "none", Path("p.pbm"), Path("base.tif")}), 0);
  for (const char* coding : {"g4", "g3", "g3:2d"}) {
    ASSERT_EQ(Run({"tiffcp", "-c", coding, Path("base.tif"), Path("fax.tif")}), 0);
    // Cut the strip's byte count in half: the reader must stop there.
    std::string bytes;
    {
      std::ifstream in(Path("fax.tif"), std::ios::binary);
      bytes.assign((std::istreambuf_iterator<char>(in)), {});
    }
    wjimage::WjFile f;
    ASSERT_TRUE(f.Open(Path("fax.tif"), wjimage::WjFile::kRead, nullptr));
    wjimage::TiffStructure tiff(f);
    ASSERT_TRUE(tiff.ReadHeader(nullptr));
    std::vector<wjimage::TiffEntry> entries;
    ASSERT_TRUE(tiff.ReadIFD(tiff.FirstIFD(), &entries, nullptr));
    f.Close();
    size_t index = 0;
    while (index < entries.size() && entries[index].tag != 279) ++index;
    ASSERT_LT(index, entries.size());
    uint32_t count = entries[index].Value() / 2;
    // An IFD is a two-byte entry count followed by 12-byte entries, whose value starts 8 bytes in,
    // after tag, type and count. With the IFD at 8 and index 9 this gives 8 + 2 + 108 + 8 = 126.
    // The count sits there directly because the page has a single strip.
    size_t at = tiff.FirstIFD() + 2 + index * 12 + 8;
    if (entries[index].type == 3) {
      // A SHORT value fills only the first two bytes of the field. Both copies use the host's byte
      // order, which is also what tiffcp writes when given neither -B nor -L.
      uint16_t c16 = static_cast<uint16_t>(count);
      std::memcpy(&bytes[at], &c16, 2);
    } else {
      std::memcpy(&bytes[at], &count, 4);
    }
    std::ofstream(Path("cut.tif"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    TestDib dib;
    EXPECT_EQ(Read(Path("cut.tif"), 1, dib), nullptr) << coding;
    EXPECT_EQ(dib.GetErrorInformation(), 2003u) << coding;
    // The same file truncated on disk.
    std::ofstream(Path("short.tif"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 2 / 3));
    // bytes already carries the halved strip count, so this file is both patched and cut to two
    // thirds. Only the failure is asked for, not a particular error code.
    EXPECT_EQ(Read(Path("short.tif"), 1, dib), nullptr) << coding;
  }
}

TEST_F(TiffRead, ModifiedHuffmanAndMinIsBlackPagesFromLibtiff) {
  // tiffcp cannot make compression 2 or min-is-black pages; libtiff's library can.
  Bitmap page = ScannedPage(333, 97, 21);
  struct Case {
    uint16_t compression, photometric;
    uint32_t rowsPerStrip;
  } cases[] = {{COMPRESSION_CCITTRLE, PHOTOMETRIC_MINISWHITE, 97}, {COMPRESSION_CCITTRLE, PHOTOMETRIC_MINISWHITE, 10},
               {COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK, 97}, {COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISBLACK, 13},
               {COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 20}};
  for (const Case& c : cases) {
    TIFF* t = TIFFOpen(Path("lib.tif").c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 333);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 97);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
    std::vector<uint8_t> row((333 + 7) / 8);
    // Under min-is-white a set bit is a black pixel, under min-is-black a white one. Comparing the
    // pixel with this flag therefore encodes the same picture either way.
    bool blackIsOne = c.photometric == PHOTOMETRIC_MINISWHITE;
    for (int y = 0; y < 97; ++y) {
      // Bits are only ever or-ed in below, so the row must be cleared or the black of earlier rows
      // would stay. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < 333; ++x)
        if (page.At(x, y) == blackIsOne) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      ASSERT_EQ(TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0), 1);
    }
    // Closing writes the directory, so it has to come before the file is read.
    TIFFClose(t);
    TestDib dib;
    DibPtr img(Read(Path("lib.tif"), 1, dib));
    ASSERT_TRUE(img) << dib.GetErrorInformation();
    EXPECT_EQ(DibBilevel(img.get()).black, page.black) << c.compression << "/" << c.photometric;
    if (c.photometric == PHOTOMETRIC_MINISBLACK) {
      EXPECT_EQ(wjimage::DibColors(img.get())[0].rgbRed, 0);  // entry 0 black
    }
  }
}
