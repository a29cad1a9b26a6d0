/*
 * Checks the library's TIFF writer, both ordinary pages (WriteTIFF) and class F fax pages
 * (WriteTIFF_F), and the page copier CopyTIFFPages. A test puts an image into a TestDib with Hold,
 * adds it to a file with Append, and then judges the file by libtiff's tools, by the library's own
 * reader or by its raw IFD entries. Since Append adds to a file that exists, a test that means to
 * start a new file needs a name not used before in its folder.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include "fax_codec.h"
#include "file_fixture.h"
#include "tiff_copy.h"
#include "tiff_ifd.h"
#include "wj_file.h"
#include "last_error.h"

using namespace wjtest;

namespace {
class TiffWrite : public FileFixture {
 protected:
  // Returns -1 when the file cannot be opened, otherwise the writer's own result, 1 for success
  // and 0 for failure. A test that expects 0 thus also proves that the open worked.
  int Append(TestDib& dib, const std::string& path, bool classF) {
    wjimage::WjFile f;
    if (!f.Open(path, wjimage::WjFile::kCreateAppend, nullptr)) return -1;
    return classF ? dib.WriteTIFF_F(f) : dib.WriteTIFF(f);
  }
  // The default resolution is 200 by 200 with unit 2, dots per inch. Callers do not free img after
  // handing it over.
  void Hold(TestDib& dib, BITMAPINFOHEADER* img, _RESOLUTION r = {200, 200, 2}) { dib.SetDIBPointer(img, r); }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count separately.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

// Any kind not tested for here, such as "white", yields an all-white page. In "alternating" each
// row is the inverse of the one above, and odd rows start black; fax rows begin with a white run,
// so those need one of length zero first. "columns" repeats the same row, so nothing changes from
// one row to the next.
Bitmap Pattern(const std::string& kind, int w, int h) {
  Bitmap b = MakeBitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool v = false;
      if (kind == "black") v = true;
      if (kind == "alternating") v = ((x + y) & 1) != 0;
      if (kind == "columns") v = (x & 1) != 0;
      b.Set(x, y, v);
    }
  return kind == "scanned" ? ScannedPage(w, h, 11) : b;
}
}  // namespace

TEST_F(TiffWrite, OurT6DecodesPixelExactWithLibtiff) {
  struct Case {
    const char* kind;
    int w, h;
  } cases[] = {{"white", 1728, 40}, {"black", 1728, 12}, {"alternating", 517, 30}, {"columns", 1000, 9},
               {"scanned", 1728, 300}, {"scanned", 517, 150}, {"alternating", 1, 5},   {"black", 7, 3}};
  for (const Case& c : cases) {
    Bitmap page = Pattern(c.kind, c.w, c.h);
    TestDib dib;
    Hold(dib, BitmapDib(page));
    // The name holds kind and width but not height. Two cases that share both would append to one
    // file, and the second would be checked against the first one's page.
    std::string path = Path(std::string("t6-") + c.kind + std::to_string(c.w) + ".tif");
    ASSERT_EQ(Append(dib, path, false), 1);
    // Copying to an uncompressed file makes libtiff decode the strip, so the comparison does not
    // lean on the library's own decoder.
    ASSERT_EQ(Run({"tiffcp", "-c", "none", path, Path("plain.tif")}), 0) << c.kind;
    Bitmap got = LibtiffBilevel(Path("plain.tif"));
    ASSERT_EQ(got.width, c.w) << c.kind;
    EXPECT_EQ(got.black, page.black) << c.kind << " " << c.w;
    // And our own reader agrees.
    wjimage::WjFile f;
    ASSERT_TRUE(f.Open(path, wjimage::WjFile::kRead, nullptr));
    DibPtr back(reinterpret_cast<BITMAPINFOHEADER*>(dib.ReadTIFF(f, 1)));
    ASSERT_TRUE(back);
    EXPECT_EQ(DibBilevel(back.get()).black, page.black);
  }
}

TEST_F(TiffWrite, ClassFRowsDecodePixelExactWithLibtiff) {
  for (int width : {1700, 1728})
    for (const char* kind : {"white", "black", "alternating", "scanned"}) {
      Bitmap page = Pattern(kind, width, 25);
      TestDib dib;
      Hold(dib, BitmapDib(page));
      std::string path = Path(std::string("f-") + kind + std::to_string(width) + ".tif");
      ASSERT_EQ(Append(dib, path, true), 1);
      std::vector<Bitmap> decoded;
      wjimage::WjFile f;
      ASSERT_TRUE(f.Open(path, wjimage::WjFile::kRead, nullptr));
      DibPtr ours(reinterpret_cast<BITMAPINFOHEADER*>(dib.ReadTIFF(f, 1)));
      ASSERT_TRUE(ours);
      // The library's own decoding is checked in all cases, libtiff's only where its decoder can
      // hold the row, so the list has one or two entries.
      decoded.push_back(DibBilevel(ours.get()));
      // libtiff's one-dimensional decoder keeps at most 1728 runs a row, one
      // fewer than a full-width row of alternating pixels starting black needs.
      if (!(width == 1728 && std::string(kind) == "alternating")) {
        ASSERT_EQ(Run({"tiffcp", "-c", "none", path, Path("plain.tif")}), 0) << kind;
        decoded.push_back(LibtiffBilevel(Path("plain.tif")));
      }
      for (const Bitmap& got : decoded) {
        ASSERT_EQ(got.width, 1728);
        for (int y = 0; y < 25; ++y)
          for (int x = 0; x < 1728; ++x)
            ASSERT_EQ(got.At(x, y), x < width && page.At(x, y)) << kind << " " << width << " " << x << "," << y;
      }
    }
}

TEST_F(TiffWrite, TwoPagesCarryTheirTags) {
  TestDib dib;
  Hold(dib, BitmapDib(ScannedPage(300, 100)));
  char text[] = "abc";  // three characters without a final zero
  unsigned long len = 3;
  dib.SetDocument(text, len);
  ASSERT_EQ(Append(dib, Path("two.tif"), false), 1);
  BITMAPINFOHEADER* grey = AllocDIB(8, 20, 10);
  // Even a pure grey ramp is expected back as a palette page with a colour map, not as a greyscale
  // one.
  for (int i = 0; i < 256; ++i) wjimage::DibColors(grey)[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  Hold(dib, grey, {300, 300, 2});
  ASSERT_EQ(Append(dib, Path("two.tif"), false), 1);
  std::string info = RunText({"tiffinfo", Path("two.tif")});
  // The output covers both pages at once, so the searches below show that some page carries a tag,
  // not which one.
  EXPECT_EQ(Count(info, "TIFF Directory at offset"), 2) << info;
  EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos);
  EXPECT_NE(info.find("FillOrder: lsb-to-msb"), std::string::npos);
  EXPECT_NE(info.find("Resolution: 200, 200 pixels/inch"), std::string::npos);
  EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos);
  EXPECT_NE(info.find("Photometric Interpretation: palette color"), std::string::npos);
  EXPECT_NE(info.find("Color Map: (present)"), std::string::npos);
  EXPECT_NE(info.find("ImageDescription: abc"), std::string::npos);
  EXPECT_EQ(info.find("Software"), std::string::npos);  // ordinary pages carry none
  // The first IFD's next offset points to the second.
  wjimage::WjFile f;
  ASSERT_TRUE(f.Open(Path("two.tif"), wjimage::WjFile::kRead, nullptr));
  wjimage::TiffStructure tiff(f);
  ASSERT_TRUE(tiff.ReadHeader(nullptr));
  bool complete = false;
  auto ifds = tiff.IfdOffsets(&complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(ifds.size(), 2u);
  // Offset 8 is the first byte after the header. An ordinary page puts its data there and its IFD
  // behind it.
  EXPECT_GT(ifds[0], 8u);  // the first IFD follows its data
}

TEST_F(TiffWrite, ColourEntryZeroBlackGivesTheSameStrip) {
  Bitmap page = ScannedPage(123, 40);
  TestDib a, b;
  Hold(a, BitmapDib(page));
  BITMAPINFOHEADER* flipped = BitmapDib(page);
  wjimage::DibColors(flipped)[0] = RGBQUAD{0, 0, 0, 0};
  wjimage::DibColors(flipped)[1] = RGBQUAD{255, 255, 255, 0};
  BYTE* bits = wjimage::DibBits(flipped);
  // Swapping the colours and inverting the bits leaves the picture as it was. Whole bytes are
  // inverted, so the padding flips too: a 123 pixel row takes 16 bytes and has 5 spare bits, which
  // must not reach the strip.
  for (DWORD k = 0; k < flipped->biSizeImage; ++k) bits[k] = static_cast<BYTE>(~bits[k]);
  auto before = Bytes(flipped);
  Hold(b, flipped);
  ASSERT_EQ(Append(a, Path("a.tif"), false), 1);
  ASSERT_EQ(Append(b, Path("b.tif"), false), 1);
  std::ifstream fa(Path("a.tif"), std::ios::binary), fb(Path("b.tif"), std::ios::binary);
  std::string sa((std::istreambuf_iterator<char>(fa)), {}), sb((std::istreambuf_iterator<char>(fb)), {});
  // Whole files can be compared because ordinary pages carry no date or software tag that could
  // differ between two runs.
  EXPECT_EQ(sa, sb);
  EXPECT_EQ(Bytes(b.GetOrgDIBPtr()), before);  // the image is left as it was
}

TEST_F(TiffWrite, ClassFWidthsAndPageNumbers) {
  struct Case {
    // The page is widened to the next fax width: 1700 to 1728 and 2000 to 2048, while 2432 fits
    // exactly. At 2500 pixels the bilevel image is refused, but the 24-bit one is accepted and
    // comes out 3072 wide.
    int bits, width;
    int faxWidth;  // 0: refused
  } cases[] = {{1, 1700, 1728}, {1, 2000, 2048}, {1, 2432, 2432}, {1, 2500, 0}, {24, 2500, 3072}, {8, 1000, 1728}};
  for (const Case& c : cases) {
    TestDib dib;
    BITMAPINFOHEADER* img = MakeImage(c.bits, c.width, 8);
    Hold(dib, img);
    // Width times 100 plus depth keeps the names apart: 2500 pixels give 250001 at 1 bit and
    // 250024 at 24 bits, so no case appends to another's file.
    std::string path = Path("w", c.width * 100 + c.bits, ".tif");
    int ok = Append(dib, path, true);
    if (c.faxWidth == 0) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(dib.GetErrorInformation(), 2001u);
      continue;
    }
    ASSERT_EQ(ok, 1);
    std::string info = RunText({"tiffinfo", path});
    // The space after the number keeps a width from matching the start of a longer one.
    EXPECT_NE(info.find("Image Width: " + std::to_string(c.faxWidth) + " "), std::string::npos) << info;
  }
  TestDib dib;
  Hold(dib, BitmapDib(ScannedPage(1728, 30)), {0, 0, 1});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Append(dib, Path("fax.tif"), true), 1);
  EXPECT_EQ(dib.GetDIBResolution().x, 200);  // a zero resolution becomes 200 dpi
  std::string info = RunText({"tiffinfo", Path("fax.tif")});
  // The first page was written when the file had no others, yet it must read "0-3" at the end.
  // Appending therefore also updates the total in the pages already there.
  for (const char* pn : {"Page Number: 0-3", "Page Number: 1-3", "Page Number: 2-3"})
    EXPECT_NE(info.find(pn), std::string::npos) << pn << "\n" << info;
  EXPECT_EQ(Count(info, "Group 3 Options: EOL padding"), 3);
  EXPECT_EQ(Count(info, "R.Z.V. Talmure Image Library 4.006"), 3);
  size_t date = info.find("DateTime: ");
  ASSERT_NE(date, std::string::npos);
  // "DateTime: " is 10 characters long. The check above matters because npos + 10 would wrap round
  // to 9 and cut out unrelated text.
  std::string when = info.substr(date + 10, 19);  // "YYYY/MM/DD HH:MM:SS"
  EXPECT_EQ(when[4], '/');
  EXPECT_EQ(when[7], '/');
  EXPECT_EQ(when[13], ':');
  // LibtiffBilevel counts pages from 0, unlike ReadTIFF, which counts from 1.
  for (int p = 0; p < 3; ++p) EXPECT_EQ(LibtiffBilevel(Path("fax.tif"), p).width, 1728);
}

TEST_F(TiffWrite, AppendingToBigEndianFilesIsRefused) {
  WritePbm(Path("p.pbm"), ScannedPage(30, 10));
  ASSERT_EQ(Run({"ppm2tiff", "-c", "none", Path("p.pbm"), Path("le.tif")}), 0);
  ASSERT_EQ(Run({"tiffcp", "-B", Path("le.tif"), Path("be.tif")}), 0);
  std::ifstream in(Path("be.tif"), std::ios::binary);
  std::string before((std::istreambuf_iterator<char>(in)), {});
  TestDib dib;
  Hold(dib, BitmapDib(ScannedPage(30, 10)));
  // The result is 0 and not -1: the file opens, and the writer itself turns it down without
  // changing a byte.
  EXPECT_EQ(Append(dib, Path("be.tif"), false), 0);
  std::ifstream again(Path("be.tif"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
}

TEST_F(TiffWrite, CopiedPagesKeepTheirData) {
  Bitmap page = ScannedPage(211, 77);
  WritePbm(Path("p.pbm"), page);
  ASSERT_EQ(Run({"ppm2tiff", "-c", "none", "-R", "300", Path("p.pbm"), Path("mono.tif")}), 0);
  const int w = 50, h = 31;
  std::ofstream(Path("g.pgm"), std::ios::binary) << "P5\n" << w << " " << h << "\n255\n";
  std::vector<char> grey(w * h);
  // The cast keeps the value modulo 256, and i / w shifts the pattern from row to row: i = 50
  // gives 351, stored as 95.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<char>(i * 7 + i / w);
  std::ofstream(Path("g.pgm"), std::ios::binary | std::ios::app).write(grey.data(), grey.size());
  ASSERT_EQ(Run({"ppm2tiff", "-c", "none", "-R", "300", Path("g.pgm"), Path("grey.tif")}), 0);
  struct Case {
    std::vector<std::string> args;
    const char* base;
  } cases[] = {{{"-c", "g3:2d", "-B", "-r", "20"}, "mono.tif"}, {{"-c", "g4"}, "mono.tif"},
               {{"-c", "lzw:2", "-B", "-r", "8"}, "grey.tif"}};
  for (const Case& c : cases) {
    std::vector<std::string> argv{"tiffcp"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(Path(c.base));
    argv.push_back(Path(c.base));  // two pages
    argv.push_back(Path("src.tif"));
    std::remove(Path("src.tif").c_str());
    ASSERT_EQ(Run(argv), 0) << c.args[1];
    wjimage::WjFile src, dst;
    ASSERT_TRUE(src.Open(Path("src.tif"), wjimage::WjFile::kRead, nullptr));
    ASSERT_TRUE(dst.Open(Path("copy.tif"), wjimage::WjFile::kCreate, nullptr));
    // The copy is little-endian whatever the source is, so big-endian sources need their fields
    // converted. The header already names 8 as the first IFD's offset, so the first copied page
    // has to put its IFD right there.
    const uint8_t header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    dst.Write(header, 8);
    wjimage::TiffStructure tiff(src);
    ASSERT_TRUE(tiff.ReadHeader(nullptr));
    // CopyTIFFPages takes the source from its current position, so the caller must place it on the
    // first IFD.
    src.Seek(tiff.FirstIFD());
    int order = tiff.BigEndian() ? 0x4D4D : 0x4949;
    ASSERT_EQ(wjimage::CopyTIFFPages(1, &src, &dst, order), 0);  // more pages follow
    // This call carries on where the first one stopped. Five pages are asked for but one is left,
    // and 1 reports that the source ran out.
    ASSERT_EQ(wjimage::CopyTIFFPages(5, &src, &dst, order), 1);  // the source ended
    // The copy has to be closed before tiffinfo and the readers open it by name.
    dst.Close();
    std::string info = RunText({"tiffinfo", Path("copy.tif")});
    EXPECT_EQ(Count(info, "Resolution: 300, 300 pixels/inch"), 2) << info;
    if (std::string(c.base) == "grey.tif") {
      EXPECT_EQ(Count(info, "Predictor: horizontal differencing"), 2) << info;
      for (unsigned long p = 1; p <= 2; ++p) {
        TestDib dib;
        wjimage::WjFile f;
        ASSERT_TRUE(f.Open(Path("copy.tif"), wjimage::WjFile::kRead, nullptr));
        DibPtr img(reinterpret_cast<BITMAPINFOHEADER*>(dib.ReadTIFF(f, p)));
        ASSERT_TRUE(img);
        // Here the raw index is compared, which holds because the reader gives grey pages indexes
        // equal to their levels. grey holds char, which may be signed, hence the cast.
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(wjimage::DibRowFromTop(img.get(), y)[x], static_cast<BYTE>(grey[y * w + x]));
      }
    } else {
      for (int p = 0; p < 2; ++p) EXPECT_EQ(LibtiffBilevel(Path("copy.tif"), p).black, page.black) << c.args[1];
    }
    std::remove(Path("copy.tif").c_str());
  }
}

TEST_F(TiffWrite, AFailedAppendLeavesTheEarlierPagesAsTheyWere) {
  // Writes past a file size limit fail (disk full alike); the new page must
  // not be linked in before all its bytes are written.
  for (bool classF : {false, true}) {
    std::string path = Path("full", classF, ".tif");
    TestDib dib;
    Hold(dib, BitmapDib(ScannedPage(1728, 60)));
    ASSERT_EQ(Append(dib, path, classF), 1);
    std::ifstream in(path, std::ios::binary);
    std::string before((std::istreambuf_iterator<char>(in)), {});
    int ok;
    {
      // A class F page writes its IFD before its strip, and even 19 entries take only 2 + 19 * 12
      // + 4 = 234 bytes. The IFD can thus land whole before the strip fails, which is when linking
      // too early would show. The limit ends with this block, before the file is examined.
      FileSizeLimit limit(before.size() + 300);  // room for an IFD, not for the strip
      ok = Append(dib, path, classF);
    }
    EXPECT_EQ(ok, 0) << classF;
    EXPECT_EQ(dib.GetErrorInformation() / 1000, 1u) << classF;  // 1000 + cause
    std::ifstream again(path, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(again)), {});
    // Leftover bytes of the failed page may stay at the end of the file; only the part that was
    // there before has to be identical. For class F this includes the page totals, which may not
    // be raised until the new page is complete.
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(after.compare(0, before.size(), before) == 0) << "earlier bytes changed, class F " << classF;
    EXPECT_EQ(dib.GetTotalPage(const_cast<char*>(path.c_str())), 1u) << classF;
    EXPECT_EQ(LibtiffBilevel(path, 0).width, 1728) << classF;
  }
}

TEST_F(TiffWrite, TagsTypesAndFileOrderOfEachPageKind) {
  struct Kind {
    const char* name;
    int bits;
    bool classF;
    std::vector<uint16_t> tags;
  } kinds[] = {
      {"bilevel", 1, false, {254, 256, 257, 258, 259, 262, 266, 270, 273, 277, 278, 279, 282, 283, 296}},
      {"palette", 8, false, {254, 256, 257, 258, 259, 262, 270, 273, 277, 278, 279, 282, 283, 296, 320}},
      {"rgb", 24, false, {254, 256, 257, 258, 259, 262, 270, 273, 277, 278, 279, 282, 283, 296, 317}},
      {"classf", 1, true,
       {254, 256, 257, 258, 259, 262, 266, 270, 273, 277, 278, 279, 282, 283, 292, 296, 297, 305, 306}},
  };
  for (const Kind& k : kinds) {
    TestDib dib;
    Hold(dib, k.bits == 1 ? BitmapDib(ScannedPage(40, 9)) : MakeImage(k.bits, 40, 9));
    dib.SetCompressMode(1);
    char text[] = "a page description";
    unsigned long len = sizeof text;
    // sizeof counts the final zero, so the description is 19 bytes long and tag 270 must report
    // 19.
    dib.SetDocument(text, len);
    std::string path = Path(std::string(k.name).append(".tif"));
    ASSERT_EQ(Append(dib, path, k.classF), 1) << k.name;
    wjimage::WjFile f;
    ASSERT_TRUE(f.Open(path, wjimage::WjFile::kRead, nullptr));
    wjimage::TiffStructure tiff(f);
    ASSERT_TRUE(tiff.ReadHeader(nullptr));
    std::vector<wjimage::TiffEntry> entries;
    ASSERT_TRUE(tiff.ReadIFD(tiff.FirstIFD(), &entries, nullptr));
    std::vector<uint16_t> tags;
    for (const auto& e : entries) tags.push_back(e.tag);
    EXPECT_EQ(tags, k.tags) << k.name;  // the page's tags, in ascending order
    // The result of FindTag is dereferenced unchecked, so ask only for tags the page kind has, as
    // the branches below do for 305, 317 and 320.
    auto entry = [&](uint16_t t) { return *wjimage::FindTag(entries, t); };
    for (uint16_t t : {254, 256, 257, 273, 279}) EXPECT_EQ(entry(t).type, 4) << k.name << " " << t;  // LONG
    for (uint16_t t : {258, 259, 262, 277, 278, 296}) EXPECT_EQ(entry(t).type, 3) << k.name << " " << t;  // SHORT
    EXPECT_EQ(entry(270).count, sizeof text) << k.name;
    // Long gives a file offset for these tags: 273 locates the single strip, and a resolution is
    // an 8-byte fraction that cannot fit the entry's 4-byte value field.
    uint32_t ifd = tiff.FirstIFD(), strip = entry(273).Long(), res = entry(282).Long();
    if (k.classF) {
      // [IFD] [ImageDescription] [XResolution] [YResolution] [Software] [DateTime] [strip]
      EXPECT_LT(ifd, entry(270).Long());
      EXPECT_LT(entry(270).Long(), res);
      EXPECT_LT(res, entry(283).Long());
      EXPECT_LT(entry(305).Long(), entry(306).Long());
      EXPECT_LT(entry(306).Long(), strip);
      // "YYYY/MM/DD HH:MM:SS" has 19 characters, and the final zero makes 20.
      EXPECT_EQ(entry(306).count, 20u);
    } else {
      // [BitsPerSample array] [ImageDescription] [strip] [resolutions] [ColorMap] [IFD]
      if (k.bits == 24) {
        // Three 16-bit sample depths take 6 bytes and are stored outside the entry. Other kinds
        // have one depth inside the entry, which is no offset and cannot be ordered against one.
        EXPECT_LT(entry(258).Long(), entry(270).Long());
      }
      EXPECT_LT(entry(270).Long(), strip);
      EXPECT_LT(strip, res);
      EXPECT_EQ(entry(283).Long(), res + 8);
      if (k.bits == 8) {
        // 256 values for each of red, green and blue make 768.
        EXPECT_EQ(entry(320).count, 768u);
        EXPECT_LT(res, entry(320).Long());
        EXPECT_LT(entry(320).Long(), ifd);
      }
      EXPECT_LT(res, ifd);
      if (k.bits == 24) {
        EXPECT_EQ(entry(317).Value(), 2u);
      }
    }
  }
}

// A palette page with fewer colours than its depth holds: libtiff takes the
// file (its colour map has an entry for every value) and sees the page's
// colours, and so does our own reader.
TEST_F(TiffWrite, APalettePageWithFewColoursReadsInLibtiff) {
  for (int bits : {4, 8}) {
    BITMAPINFOHEADER* img = AllocDIB(bits, 6, 2);
    img->biClrUsed = 3;
    // RGBQUAD lists blue first, so these three are red, green and blue in that order.
    const RGBQUAD colours[3] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) wjimage::DibColors(img)[i] = colours[i];
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) {
        BYTE* row = wjimage::DibRowFromTop(img, y);
        int v = (x + y) % 3;
        // At 4 bits two pixels share a byte, the even column in the high half. The value is or-ed
        // in, which relies on the pixels of a new DIB being zero.
        if (bits == 8) row[x] = static_cast<BYTE>(v);
        else row[x / 2] |= static_cast<BYTE>(x % 2 ? v : v << 4);
      }
    TestDib dib;
    Hold(dib, img);
    std::string path = Path("few" + std::to_string(bits) + ".tif");
    ASSERT_EQ(Append(dib, path, false), 1);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint32_t> rgba(6 * 2);
    // The orientation puts the top row first in rgba, so y * 6 + x addresses the same pixel as
    // DibRowFromTop.
    ASSERT_EQ(TIFFReadRGBAImageOriented(tif, 6, 2, rgba.data(), ORIENTATION_TOPLEFT, 0), 1) << bits;
    TIFFClose(tif);
    wjimage::WjFile f;
    ASSERT_TRUE(f.Open(path, wjimage::WjFile::kRead, nullptr));
    DibPtr back(reinterpret_cast<BITMAPINFOHEADER*>(dib.ReadTIFF(f, 1)));
    ASSERT_TRUE(back);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) {
        const RGBQUAD& want = colours[(x + y) % 3];
        uint32_t got = rgba[y * 6 + x];
        EXPECT_EQ(TIFFGetR(got), want.rgbRed) << bits << " " << x << "," << y;
        EXPECT_EQ(TIFFGetG(got), want.rgbGreen);
        EXPECT_EQ(TIFFGetB(got), want.rgbBlue);
        const BYTE* row = wjimage::DibRowFromTop(back.get(), y);
        // Undoes the packing used above: at 4 bits, x = 3 is the low half of byte 1 and x = 2 its
        // high half.
        int index = bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
        const RGBQUAD& ours = wjimage::DibColors(back.get())[index];
        EXPECT_EQ(ours.rgbRed, want.rgbRed);
        EXPECT_EQ(ours.rgbGreen, want.rgbGreen);
        EXPECT_EQ(ours.rgbBlue, want.rgbBlue);
      }
  }
}
