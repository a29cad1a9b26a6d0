/*
 * Checks how CDIB translates format codes and message ids, and how it saves, loads and inspects
 * files with and without its hosted control. The first tests call the lookup functions directly
 * through CodeDib. The later ones share the HostedControl fixture, which records the messages sent
 * to the library's handler, and work on files at the fixture's paths, some stored by CDIB and some
 * written byte by byte.
 */
#include <gtest/gtest.h>
#include <fstream>
#include "file_fixture.h"
#include "last_error.h"
#include "processing_fixture.h"

using namespace wjtest;

namespace {
class CodeDib : public CDIB {
 public:
  using CDIB::FormatConvToWjI;
  using CDIB::GetLeadFormat;
  using CDIB::GetResNo;
  using CDIB::IsSaveMultiPage;
};
}  // namespace

TEST(FormatCodes, ResNoAndTables) {
  CodeDib dib;
  // The codes from 1002 to 3999 in this table gain 30000, so 2008 gives 32008, while 500 and 4000
  // stay as they are. Several codes can share one id: 20160 and 20171 both give 20161.
  struct {
    int code, id;
  } ids[] = {{2008, 32008}, {20062, 20030}, {20030, 20030}, {20139, 20101}, {20171, 20161}, {20160, 20161},
             {20005, 20005}, {500, 500}, {1002, 31002}, {3999, 33999}, {4000, 4000}};
  for (auto [code, id] : ids) EXPECT_EQ(dib.GetResNo(code), id) << code;
  EXPECT_EQ(dib.FormatConvToWjI(dib.GetLeadFormat(9)), 9);
  // The two directions do not mirror each other: code 7 goes out as control format 5, and control
  // formats 5 and 7 both come back as code 7.
  EXPECT_EQ(dib.FormatConvToWjI(7), 7);
  EXPECT_EQ(dib.GetLeadFormat(7), 5);
  EXPECT_EQ(dib.GetLeadFormat(1), 1);   // own formats: no control format
  EXPECT_EQ(dib.GetLeadFormat(39), 1);
  EXPECT_EQ(dib.FormatConvToWjI(8), -1);
  EXPECT_EQ(dib.FormatConvToWjI(101), 38);
  // Every control format the library names comes back to its code, except
  // where the tables do not invert: 19 and 46 share control format 3 (read
  // back as 1), 25 and 47 read back as 2 and 46.
  for (int code = 7; code <= 68; ++code) {
    int lead = dib.GetLeadFormat(code);
    if (lead == 1 || code == 19 || code == 25 || code == 46 || code == 47) continue;
    EXPECT_EQ(dib.FormatConvToWjI(lead), code) << code;
  }
  std::vector<int> stores, multi, saveMulti;
  for (int c = 0; c < 110; ++c) {
    if (dib.IsStore(c)) stores.push_back(c);
    if (dib.IsMultiPage(c)) multi.push_back(c);
    if (dib.IsSaveMultiPage(c)) saveMulti.push_back(c);
  }
  EXPECT_EQ(stores, (std::vector<int>{1, 2, 3, 4, 5, 6, 42}));
  EXPECT_EQ(multi, (std::vector<int>{1, 3, 4, 6, 11, 12, 13, 16, 35, 36, 50, 51, 52, 57, 58, 59, 60, 61}));
  EXPECT_EQ(saveMulti, (std::vector<int>{1, 3, 11, 17, 22, 24, 27, 28, 29, 69, 70, 71, 72, 73, 85, 86, 87, 88, 93,
                                         94, 95, 96, 97}));
}

TEST(FormatCodes, MessageTexts) {
  EXPECT_STREQ(wjimage::MessageText(20005), "ファイル書き込み中にエラーが発生しました");
  EXPECT_STREQ(wjimage::MessageText(20141), "FlashPix　エラー");
  EXPECT_STREQ(wjimage::MessageText(20003), wjimage::MessageText(20001));
  // Ids the table lacks still give a text.
  for (int id : {20020, 20030, 20101, 20161, 31002, 32008, 33001, 12345}) EXPECT_GT(std::strlen(wjimage::MessageText(id)), 0u);
}

namespace {
// The handler is a plain function without an object, so the list it fills is static and outlives a
// single test. SetUp therefore empties it before installing the handler, and TearDown removes the
// handler before the base fixture is torn down.
class HostedControl : public FileFixture {
 protected:
  // The pointer is good only while s lives; for a temporary from Path that is the end of the full
  // expression, so it must not be stored.
  static char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }
  static std::vector<std::pair<unsigned long, int>>& Shown() {
    static std::vector<std::pair<unsigned long, int>> shown;
    return shown;
  }
  static void Record(unsigned long code, int id) { Shown().emplace_back(code, id); }
  void SetUp() override {
    FileFixture::SetUp();
    Shown().clear();
    wjimage::SetMessageHandler(&Record);
  }
  void TearDown() override {
    wjimage::SetMessageHandler(nullptr);
    FileFixture::TearDown();
  }
};
}  // namespace

// An object whose hosted control is gone.
struct NoControl : CDIB {
  NoControl() { DestroyLead(); }
};

TEST_F(HostedControl, SaveQualityAndFormatsWithoutTheControl) {
  NoControl dib;
  Hold(dib, Grey24(16, 8, [](int x, int) { return x * 16; }));
  // Neither 150 nor -1 is kept: the stored quality becomes 75, whereas 40 below is taken as given.
  for (int quality : {150, -1}) {
    ASSERT_EQ(dib.Save(C(Path("q.jpg")), 5, quality, 0), 1) << quality;
    EXPECT_EQ(dib.GetJPEGQuality(), 75) << quality;
  }
  ASSERT_EQ(dib.Save(C(Path("q.jpg")), 5, 40, 0), 1);
  EXPECT_EQ(dib.GetJPEGQuality(), 40);
  // Code 7 needs the control: 0, last error unchanged.
  wjimage::SetLastError(1234);
  EXPECT_EQ(dib.Save(C(Path("x.gif")), 7, 0, 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 1234u);
  EXPECT_EQ(dib.Save(C(Path("x.tif")), 1, 0, 1), 0);  // control only
  // A result of -1 does not mean the info fields are empty: width and height still read 16 x 8
  // afterwards, with format 0.
  EXPECT_EQ(dib.GetFileInfo(C(Path("q.jpg")), 1), -1);
  EXPECT_EQ(dib.GetInfoWidth(), 16);
  EXPECT_EQ(dib.GetInfoHeight(), 8);
  EXPECT_EQ(dib.GetInfoFormat(), 0);
}

TEST_F(HostedControl, LoadReportsTheOwnReadersError) {
  CDIB dib;
  dib.EnableErrorMessage(1);
  Hold(dib, Grey24(40, 30, [](int x, int y) { return (x * y) % 256; }));
  ASSERT_EQ(dib.StoreJPEGFile(C(Path("good.jpg")), 80), 1);
  CDIB loaded;
  loaded.EnableErrorMessage(1);
  ASSERT_EQ(loaded.Load(C(Path("good.jpg")), 1, 0), 1);
  // Load must leave the caller's message setting as it was, here after a success and at the end
  // after a failure.
  EXPECT_EQ(loaded.m_bErrorMessage, 1);
  EXPECT_EQ(loaded.GetDIBSize().cx, 40);
  // Damaged data: 2003 and no message.
  std::ifstream in(Path("good.jpg"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Keeping the first third and overwriting its second half leaves the JPEG's opening bytes
  // intact, so the damage is met while decoding. A decoder may still make an image of it, hence
  // the condition on kErrDecode below.
  bytes.resize(bytes.size() / 3);
  for (size_t k = bytes.size() / 2; k < bytes.size(); ++k) bytes[k] = static_cast<char>(0xFF);
  std::ofstream(Path("bad.jpg"), std::ios::binary) << bytes;
  Shown().clear();
  int result = loaded.Load(C(Path("bad.jpg")), 1, 0);
  if (loaded.GetErrorInformation() == wjimage::kErrDecode) {
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Shown().empty());
  }
  // An unknown file: the own reader's error is reported once.
  std::ofstream(Path("x.gif"), std::ios::binary) << "GIF89a and more";
  Shown().clear();
  EXPECT_EQ(loaded.Load(C(Path("x.gif")), 1, 0), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].second, wjimage::GetResNo(static_cast<int>(Shown()[0].first)));
  EXPECT_EQ(loaded.m_bErrorMessage, 1);
}

TEST_F(HostedControl, IsDataOK) {
  CDIB dib;
  Hold(dib, Grey24(5, 3, [](int, int) { return 7; }));
  ASSERT_EQ(dib.StoreBMPFile(C(Path("a.bmp"))), 1);
  EXPECT_EQ(dib.IsDataOK(C(Path("a.bmp"))), 1);
  // One byte more than StoreBMPFile wrote turns the answer to 0 but sets no error, unlike the
  // unknown format and the missing file below.
  std::ofstream(Path("a.bmp"), std::ios::binary | std::ios::app) << 'x';
  wjimage::SetLastError(0);
  EXPECT_EQ(dib.IsDataOK(C(Path("a.bmp"))), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 0u);
  // The opening bytes alone decide for these types, as the files hold nothing else. They are
  // streamed as C strings, so a prefix with a zero byte would be cut short there.
  for (auto [name, start] : {std::pair{"t.tif", "II*"}, std::pair{"m.tif", "MM"}, std::pair{"p.pcx", "\x0a\x05"},
                             std::pair{"j.jpg", "\xff\xd8"}, std::pair{"d.dcx", "\xb1\x68"}}) {
    std::ofstream(Path(name), std::ios::binary) << start;
    EXPECT_EQ(dib.IsDataOK(C(Path(name))), 1) << name;
  }
  std::ofstream(Path("x.gif"), std::ios::binary) << "GIF";
  EXPECT_EQ(dib.IsDataOK(C(Path("x.gif"))), 0);
  EXPECT_EQ(dib.GetErrorInformation(), wjimage::kErrFormat);
  EXPECT_EQ(dib.IsDataOK(C(Path("missing"))), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 1002u);
}

TEST_F(HostedControl, TiffPageSizeInEitherByteOrder) {
  CDIB dib;
  _RESOLUTION r{200, 100, 2};
  BITMAPINFOHEADER* img = AllocDIB(1, 64, 40);
  dib.SetDIBPointer(img, r);
  ASSERT_EQ(dib.StoreDIBObject(C(Path("ours.tif"))), 1);
  ASSERT_EQ(dib.StoreDIBObject(C(Path("ours.tif"))), 1);  // a second page
  // The same pages uncompressed in each byte order, by libtiff.
  ASSERT_EQ(Run({"tiffcp", "-c", "none", "-L", Path("ours.tif"), Path("le.tif")}), 0);
  ASSERT_EQ(Run({"tiffcp", "-c", "none", "-B", Path("ours.tif"), Path("be.tif")}), 0);
  for (const char* name : {"le.tif", "be.tif"}) {
    int bits = 0, w = 0, h = 0;
    _RESOLUTION res{};
    int size = dib.GetTiffImageSize(C(Path(name)), 2, &bits, &w, &h, &res);
    // 64 pixels of one bit take 8 bytes a row, and 40 rows make 320 bytes.
    EXPECT_EQ(size, 8 * 40) << name;
    EXPECT_EQ(bits, 1);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(res.x, 200);
    EXPECT_EQ(res.y, 100);
    EXPECT_EQ(res.unit, 2);
    EXPECT_EQ(dib.GetTiffImageSize(C(Path(name)), 3, &bits, &w, &h, &res), -1);
  }
  int bits, w, h;
  _RESOLUTION res;
  // A page claiming a billion strips: refused before their counts are read.
  std::string tiff("II*\0\x08\0\0\0\x02\0", 10);
  // Appends one 12-byte directory entry: tag, type, count, value. The numbers are copied in the
  // machine's own byte order, which agrees with the II mark on a little-endian machine.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    char e[12];
    std::memcpy(e, &tag, 2);
    std::memcpy(e + 2, &type, 2);
    std::memcpy(e + 4, &count, 4);
    std::memcpy(e + 8, &value, 4);
    tiff.append(e, 12);
  };
  // Tags 273 and 279 are the strip offsets and strip byte counts, type 4 a 32-bit number.
  // 0x40000000 of them need 2^32 bytes, which a 32-bit size would wrap to 0, while the whole file
  // has 38 bytes.
  entry(273, 4, 0x40000000, 8);
  entry(279, 4, 0x40000000, 8);
  // A next-directory offset of zero ends the chain after this page.
  tiff.append(4, '\0');
  std::ofstream(Path("strips.tif"), std::ios::binary) << tiff;
  EXPECT_EQ(dib.GetTiffImageSize(C(Path("strips.tif")), 1, &bits, &w, &h, &res), -1);
  EXPECT_EQ(dib.GetErrorInformation(), wjimage::kErrShortRead);
  std::ofstream(Path("x.bin"), std::ios::binary) << "GIF89a";
  EXPECT_EQ(dib.GetTiffImageSize(C(Path("x.bin")), 1, &bits, &w, &h, &res), -1);
  EXPECT_EQ(dib.GetErrorInformation(), wjimage::kErrFormat);
}
