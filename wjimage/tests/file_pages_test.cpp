/*
 * Exercises CDIB's file calls on small generated images: page counting and loading, TIFF page
 * editing, resolution change, format detection, and text stored with an image. The fixture builds
 * TIFFs whose page widths act as page identities, so an edit is checked by comparing the ordered
 * list of widths in its output. Those widths come from running tiffinfo, not from CDIB, so a
 * mistake shared by the library's writer and reader would still show. Within a test, later steps
 * often reuse files and the CDIB object from earlier ones, so the order of steps matters.
 */
#include <gtest/gtest.h>
#include <fstream>
#include "file_fixture.h"
#include "last_error.h"

using namespace wjtest;

namespace {
class FilePages : public FileFixture {
 protected:
  // A 5-page TIFF whose page k (1-based) is 10 + k pixels wide.
  std::string FivePages() {
    // Storing to a path that already holds a TIFF appends a page, so five stores to this one path
    // give widths 11, 12, 13, 14 and 15 in page order. The tests' expected lists rely on these
    // numbers.
    std::string path = Path("five.tif");
    for (int k = 1; k <= 5; ++k) {
      CDIB dib;
      _RESOLUTION r{200, 200, 2};
      dib.SetDIBPointer(BitmapDib(ScannedPage(10 + k, 12, k)), r);
      EXPECT_EQ(dib.StoreDIBObject(const_cast<char*>(path.c_str())), 1);
    }
    return path;
  }
  std::string OnePage(const std::string& name, int width) {
    std::string path = Path(name);
    CDIB dib;
    _RESOLUTION r{200, 200, 2};
    dib.SetDIBPointer(BitmapDib(ScannedPage(width, 12)), r);
    EXPECT_EQ(dib.StoreDIBObject(const_cast<char*>(path.c_str())), 1);
    return path;
  }
  // Page widths as tiffinfo lists them.
  std::vector<int> Widths(const std::string& path) {
    std::string info = RunText({"tiffinfo", path});
    std::vector<int> out;
    const std::string key = "Image Width: ";
    // The search resumes one character past the last hit, so each page's entry is found once and
    // in file order; atoi stops at the first character after the digits. A listing without the key
    // gives an empty vector.
    for (size_t p = info.find(key); p != std::string::npos; p = info.find(key, p + 1))
      out.push_back(std::atoi(info.c_str() + p + key.size()));
    return out;
  }
  // The library takes char* paths. The pointer is only good while the string lives: with a
  // temporary such as C(Path("x")) that is until the end of the full expression, so don't keep the
  // result in a variable.
  static char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }
};
}  // namespace

TEST_F(FilePages, PageCountsAndLoadingAPage) {
  std::string five = FivePages();
  CDIB dib;
  EXPECT_EQ(dib.GetTotalPage(C(five)), 5u);
  ASSERT_EQ(dib.LoadDIBObject(C(five), 2), 1);
  // Page numbers start at 1, so page 2 is 10 + 2 = 12 pixels wide.
  EXPECT_EQ(dib.GetDIBSize().cx, 12);
  EXPECT_EQ(dib.m_nPage, 2);
  EXPECT_EQ(dib.GetSavePage(), 2);
  EXPECT_EQ(dib.LoadDIBObject(C(five), 6), 0);  // beyond the last page, no code
  EXPECT_EQ(dib.GetErrorInformation(), 0u);
  EXPECT_EQ(dib.LoadDIBObject(C(five), 0), 0);
  EXPECT_EQ(dib.GetDIBSize().cx, 12);  // a failed load keeps the image
}

TEST_F(FilePages, DeleteDivideReplaceInsertEject) {
  std::string five = FivePages();
  CDIB dib;
  // Page lists are 1-based and end with a 0. Removing 2 and 3 takes out widths 12 and 13.
  unsigned long del[] = {2, 3, 0};
  ASSERT_EQ(dib.TIFFDeletePage(C(five), del, C(Path("del.tif"))), 1);
  EXPECT_EQ(Widths(Path("del.tif")), (std::vector<int>{11, 14, 15}));

  // The page number given is the first page of the second file: 3 sends pages 1 and 2 to a.tif and
  // pages 3 to 5 to b.tif.
  ASSERT_EQ(dib.TIFFDivideFile(C(five), 3, C(Path("a.tif")), C(Path("b.tif"))), 1);
  EXPECT_EQ(Widths(Path("a.tif")), (std::vector<int>{11, 12}));
  EXPECT_EQ(Widths(Path("b.tif")), (std::vector<int>{13, 14, 15}));
  // Dividing at page 1 leaves nothing for the first output, which is still created, holding only
  // the 8-byte TIFF header.
  ASSERT_EQ(dib.TIFFDivideFile(C(five), 1, C(Path("a1.tif")), C(Path("b1.tif"))), 1);
  std::ifstream a1(Path("a1.tif"), std::ios::binary | std::ios::ate);
  EXPECT_EQ(a1.tellg(), 8);  // just the header
  EXPECT_EQ(Widths(Path("b1.tif")).size(), 5u);

  std::string repl = OnePage("r.tif", 99);
  unsigned long change[] = {2, 0};
  ASSERT_EQ(dib.TIFFChangePage(C(five), change, C(repl), C(Path("chg.tif"))), 1);
  EXPECT_EQ(Widths(Path("chg.tif")), (std::vector<int>{11, 99, 13, 14, 15}));

  // The new page goes in front of the page named, so 99 becomes page 3 and the old page 3 (width
  // 13) moves to 4.
  ASSERT_EQ(dib.TIFFInsertFile(C(five), 3, C(repl), C(Path("ins.tif"))), 1);
  EXPECT_EQ(Widths(Path("ins.tif")), (std::vector<int>{11, 12, 99, 13, 14, 15}));

  _RESOLUTION r{200, 200, 2};
  // This insert takes its page from the image the object holds, not from a file, so one must be
  // set first.
  dib.SetDIBPointer(BitmapDib(ScannedPage(77, 9)), r);
  ASSERT_EQ(dib.TIFFInsertDIBObject(C(five), 1, C(Path("insdib.tif"))), 1);
  EXPECT_EQ(Widths(Path("insdib.tif")), (std::vector<int>{77, 11, 12, 13, 14, 15}));

  // Ejecting into an existing file keeps its pages.
  std::string ejected = OnePage("ej.tif", 50);
  unsigned long eject[] = {2, 4, 0};
  ASSERT_EQ(dib.TIFFEjectPage(C(five), eject, C(ejected), C(Path("rest.tif"))), 1);
  EXPECT_EQ(Widths(ejected), (std::vector<int>{50, 12, 14}));
  EXPECT_EQ(Widths(Path("rest.tif")), (std::vector<int>{11, 13, 15}));
  unsigned long one[] = {5, 0};
  // With a null last path no remainder file is asked for; only the ejected page is checked.
  ASSERT_EQ(dib.TIFFEjectPage(C(five), one, C(Path("new-ej.tif")), nullptr), 1);
  EXPECT_EQ(Widths(Path("new-ej.tif")), (std::vector<int>{15}));
  // An existing file that is no TIFF is made anew, and the success carries no code.
  std::ofstream(Path("text.tif")) << "not an image";
  // Reads and discards any pending code, so that the check below concerns the eject alone.
  dib.GetErrorInformation();
  ASSERT_EQ(dib.TIFFEjectPage(C(five), one, C(Path("text.tif")), nullptr), 1);
  EXPECT_EQ(dib.GetErrorInformation(), 0u);
  EXPECT_EQ(Widths(Path("text.tif")), (std::vector<int>{15}));
  EXPECT_EQ(RunText({"tiffinfo", ejected}).find("Error"), std::string::npos);
}

TEST_F(FilePages, ChangeResolutionHalvesEveryPage) {
  std::string five = FivePages();
  CDIB dib;
  ASSERT_EQ(dib.TIFFChangeResolution(C(five), _RESOLUTION{100, 100, 2}, C(Path("half.tif"))), 1);
  std::string info = RunText({"tiffinfo", Path("half.tif")});
  // Going from 200 to 100 dpi halves the sizes and drops the fraction: 11 gives 5, 13 gives 6, 15
  // gives 7. The height of 12 becomes 6.
  EXPECT_EQ(Widths(Path("half.tif")), (std::vector<int>{5, 6, 6, 7, 7}));
  EXPECT_NE(info.find("Image Length: 6"), std::string::npos);
  EXPECT_NE(info.find("Resolution: 100, 100 pixels/inch"), std::string::npos);
  // Sizes a page cannot take are refused with 2001, nothing stored.
  for (int dpi : {1, 2000000000}) {
    // The remainder keeps the names short and distinct: 1 gives res1.tif and 2000000000 gives
    // res0.tif.
    std::string out = Path("res", dpi % 1000, ".tif");
    EXPECT_EQ(dib.TIFFChangeResolution(C(five), _RESOLUTION{dpi, dpi, 2}, C(out)), 0) << dpi;
    EXPECT_EQ(dib.GetErrorInformation(), 2001u) << dpi;
    EXPECT_FALSE(std::ifstream(out).good()) << dpi;
  }
}

TEST_F(FilePages, FormatsAreKnownByContent) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(MakeImage(8, 33, 21), r);
  struct Case {
    int code;
    int format;  // GetFileFormat's number
  } cases[] = {{1, 3}, {2, 6}, {3, 1}, {4, 4}, {5, 5}, {6, 3}};
  for (const Case& c : cases) {
    // The shared .dat extension says nothing about the format, so detection has to rest on the
    // bytes.
    std::string path = Path("image", c.code, ".dat");
    ASSERT_EQ(dib.StoreFile(C(path), c.code), 1) << c.code;
    EXPECT_EQ(dib.GetFileFormat(C(path)), c.format) << c.code;
    CDIB load;
    ASSERT_EQ(load.LoadDIBObject(C(path), 1), 1) << c.code << " " << load.GetErrorInformation();
    // Code 6 shares format number 3 with code 1, but its page comes back 1728 pixels wide instead
    // of the 33 stored.
    EXPECT_EQ(load.GetDIBSize().cx, c.code == 6 ? 1728 : 33);
    EXPECT_EQ(load.GetTotalPage(C(path)), 1u);
  }
  EXPECT_EQ(dib.StoreFile(C(Path("x.png")), 42), 1);
  dib.GetErrorInformation();
  // A format code that StoreFile does not take fails with 0 and leaves no error code.
  EXPECT_EQ(dib.StoreFile(C(Path("x.y")), 7), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 0u);
  // PNG is written but not read by the own readers (2001); its format is
  // the hosted control's, named by library code, and a file the control
  // does not know either gives 0 with the control's code.
  CDIB load;
  EXPECT_EQ(load.LoadDIBObject(C(Path("x.png")), 1), 0);
  EXPECT_EQ(load.GetErrorInformation(), 2001u);
  EXPECT_EQ(load.GetFileFormat(C(Path("x.png"))), 42);
  Spit(Path("x.y"), "no format at all");
  EXPECT_EQ(load.GetFileFormat(C(Path("x.y"))), 0);
  EXPECT_EQ(load.GetErrorInformation(), 20009u);
  // A first byte 0x0A is PCX whatever follows.
  std::ifstream pcx(Path("image3.dat"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(pcx)), {});
  bytes[1] = 0x7F;
  std::ofstream(Path("odd.bin"), std::ios::binary) << bytes;
  EXPECT_EQ(load.LoadDIBObject(C(Path("odd.bin")), 1), 1);
  // PDF without the rasteriser: no pages, no code.
  std::ofstream(Path("doc.pdf")) << "%PDF-1.4\n";
  EXPECT_EQ(load.GetTotalPage(C(Path("doc.pdf"))), 0u);
  EXPECT_EQ(load.LoadDIBObject(C(Path("doc.pdf")), 1), 0);
  EXPECT_EQ(load.GetErrorInformation(), 0u);
}

TEST_F(FilePages, DocumentTextFollowsTheLoadedFile) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(MakeImage(24, 5, 5), r);
  char text[] = "note";
  // Counts the four letters of the text plus its terminating zero.
  unsigned long len = 5;
  dib.SetDocument(text, len);
  ASSERT_EQ(dib.StoreDIBObject(C(Path("doc.tif"))), 1);
  ASSERT_EQ(dib.StoreBMPFile(C(Path("doc.bmp"))), 1);
  CDIB load;
  ASSERT_EQ(load.LoadDIBObject(C(Path("doc.tif")), 1), 1);
  EXPECT_STREQ(load.GetDocument(len), "note");
  // Loading into the same object shows that the text from the TIFF does not outlive the next load.
  ASSERT_EQ(load.LoadDIBObject(C(Path("doc.bmp")), 1), 1);
  EXPECT_EQ(load.GetDocument(len), nullptr);
}

TEST_F(FilePages, CopyingAPageWithAnEmptyBitsPerSampleEntry) {
  // A BitsPerSample entry with no values counts as one bit per sample.
  std::string path = OnePage("nobits.tif", 40);
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  uint32_t ifd = 0;
  uint16_t count = 0;
  // Bytes 4 to 7 of a TIFF header hold the offset of the first directory, which starts with a
  // 2-byte entry count. The values are read straight into integers, so the file must have the
  // host's byte order.
  f.seekg(4);
  f.read(reinterpret_cast<char*>(&ifd), 4);
  f.seekg(ifd);
  f.read(reinterpret_cast<char*>(&count), 2);
  bool patched = false;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t tag = 0;
    // Entries are 12 bytes each and follow the 2-byte count, so entry 2 starts at ifd + 26. Its
    // value count sits 4 bytes in, after the 2-byte tag and 2-byte type, here at ifd + 30.
    f.seekg(ifd + 2 + i * 12);
    f.read(reinterpret_cast<char*>(&tag), 2);
    if (tag != 258) continue;
    const uint32_t zero = 0;
    f.seekp(ifd + 2 + i * 12 + 4);
    f.write(reinterpret_cast<const char*>(&zero), 4);
    patched = true;
  }
  // Closing flushes the patch to disk before the library opens the file by path.
  f.close();
  // Without this check, a file lacking the tag would let the test pass without trying the empty
  // entry.
  ASSERT_TRUE(patched);
  CDIB dib;
  // A list holding only the terminator deletes nothing, which turns the call into a plain page
  // copy.
  unsigned long none[] = {0};
  ASSERT_EQ(dib.TIFFDeletePage(C(path), none, C(Path("copy.tif"))), 1);
  EXPECT_EQ(Widths(Path("copy.tif")), (std::vector<int>{40}));
  EXPECT_NE(RunText({"tiffinfo", Path("copy.tif")}).find("Bits/Sample: 1"), std::string::npos);
}
