/*
 * Checks the state a CDIB object carries from call to call, each test starting from a fresh
 * object. Images, text and resolutions go in through the setters and come back through the
 * getters, so later steps in a test rely on the earlier ones. An image can enter through
 * SetDIBObject, as a pointer or as a global handle, and the route decides who frees the block.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "platform/global_memory.h"
#include "test_images.h"
#include "wjimage/cdib.h"
#include "last_error.h"

using namespace wjtest;

TEST(CdibObject, NewObjectHasDefaults) {
  CDIB dib;
  EXPECT_EQ(dib.GetSrcDIB(), 0);
  EXPECT_EQ(dib.GetOrgDIBPtr(), nullptr);
  EXPECT_EQ(dib.GetShowDIBSize().cx, 1);
  EXPECT_EQ(dib.GetShowDIBSize().cy, 1);
  EXPECT_EQ(dib.GetJPEGQuality(), -1);
  EXPECT_EQ(dib.GetDIBitCount(), 0);
  EXPECT_EQ(dib.GetFlagMagnifyMemory(), 1);
  EXPECT_NE(dib.GetDIBPalette(), nullptr);
  unsigned long len = 0;
  char* sw = dib.GetSoftware(len);
  // The length includes the terminating null: 34 characters plus one.
  ASSERT_EQ(len, 35u);
  EXPECT_STREQ(sw, "R.Z.V. Talmure Image Library 4.006");
  EXPECT_EQ(dib.GetDocument(len), nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(dib.m_crBackColor, 0xFFFFFFu);
  EXPECT_EQ(dib.m_rcRgnDisplay.left, -1);
  EXPECT_EQ(dib.m_strDefFont, "\x82\x6C\x82\x72 \x96\xBE\x92\xA9");
  EXPECT_NE(CDIB::m_cfObjectDescriptor, 0);
}

TEST(CdibObject, ResolutionUnitsConvertToDotsPerInch) {
  struct Case {
    // Unit 3 counts dots per centimetre and becomes unit 2, dots per inch, rounded to the nearest
    // whole number: 118 * 2.54 = 299.72 gives 300, 80 * 2.54 = 203.2 gives 203. Units 1 and 2 pass
    // through unchanged.
    _RESOLUTION in, out;
  } cases[] = {{{80, 80, 3}, {203, 203, 2}},  {{200, 200, 3}, {508, 508, 2}}, {{100, 118, 3}, {254, 300, 2}},
               {{300, 300, 2}, {300, 300, 2}}, {{72, 72, 1}, {72, 72, 1}}};
  for (const Case& c : cases) {
    CDIB dib;
    _RESOLUTION r = c.in;
    DibPtr img(MakeImage(8, 4, 4));
    ASSERT_EQ(dib.SetDIBObject(img.get(), r), 1);
    _RESOLUTION got = dib.GetDIBResolution();
    EXPECT_EQ(got.x, c.out.x) << c.in.x << "/" << c.in.unit;
    EXPECT_EQ(got.y, c.out.y);
    EXPECT_EQ(got.unit, c.out.unit);
    // Reset so that the second setter also starts from the unconverted value, whatever the first
    // call left in r.
    r = c.in;
    dib.SetDIBResolution(r);
    EXPECT_EQ(dib.GetDIBResolution().x, c.out.x);
  }
}

TEST(CdibObject, LastErrorIsReadOnce) {
  CDIB dib;
  dib.ClearDIB(7);  // unknown selector
  EXPECT_EQ(dib.GetErrorInformation(), 1001u);
  EXPECT_EQ(dib.GetErrorInformation(), 0u);
}

TEST(CdibObject, DocumentTextKeepsItsBlockUntilReplaced) {
  CDIB dib;
  char text[] = "page one";
  unsigned long len = sizeof text;
  ASSERT_EQ(dib.SetDocument(text, len), 1);
  unsigned long got = 0;
  EXPECT_STREQ(dib.GetDocument(got), "page one");
  // A null text of length zero is accepted and leaves no document to read.
  unsigned long zero = 0;
  EXPECT_EQ(dib.SetDocument(nullptr, zero), 1);
  EXPECT_EQ(dib.GetDocument(got), nullptr);
  EXPECT_EQ(got, 0u);
  char other[] = "two";
  len = sizeof other;
  ASSERT_EQ(dib.SetDocument(other, len), 1);
  EXPECT_STREQ(dib.GetDocument(got), "two");
  EXPECT_EQ(got, 4u);
}

TEST(CdibObject, SlotsSelectAndFree) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  BITMAPINFOHEADER* img = MakeImage(24, 10, 6);
  // The object takes over this very block, as the pointer check shows, so the test does not free
  // img.
  ASSERT_EQ(dib.SetDIBPointer(img, r), 1);
  EXPECT_EQ(dib.GetOrgDIBPtr(), img);
  dib.SetSrcDIB(1);  // no display copy: selector stays
  EXPECT_EQ(dib.GetSrcDIB(), 0);
  BITMAPINFOHEADER* bin = MakeImage(1, 10, 6);
  // This image goes in as a handle, so the handle is recovered from the pointer and the lock
  // released first.
  HGLOBAL h = GlobalHandle(bin);
  GlobalUnlock(h);
  dib.SetSrcDIB(h, 2);
  EXPECT_EQ(dib.GetSrcDIB(), 2);
  EXPECT_EQ(dib.GetDIBitCount(), 1);
  EXPECT_EQ(dib.IsExistImage(0), 1);
  dib.FreeSrcDIB(0);
  EXPECT_EQ(dib.GetOrgDIBPtr(), nullptr);
  EXPECT_EQ(dib.GetDIBSize().cx, 10);  // size as recorded
  EXPECT_EQ(dib.GetShowDIBSize().cx, 1);
  int size = 0;
  EXPECT_EQ(dib.GetImageSize(&size), 0);
}

TEST(CdibObject, SixteenBitImageIsAdoptedAsTwentyFourBits) {
  // 2 x 1 pixels with BI_BITFIELDS 5-6-5 masks: pure red and pure green.
  BITMAPINFOHEADER* img = AllocDIB(16, 2, 1);
  img->biCompression = BI_BITFIELDS;
  DibPtr holder(img);
  // Rebuild in a block with room for the three masks.
  HGLOBAL mem = GlobalAlloc(GHND, 40 + 12 + 4);
  auto* bf = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
  std::memcpy(bf, img, 40);
  uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(reinterpret_cast<BYTE*>(bf) + 40, masks, 12);
  uint16_t px[2] = {0xF800, 0x07E0};
  std::memcpy(reinterpret_cast<BYTE*>(bf) + 52, px, 4);
  CDIB dib;
  _RESOLUTION r{300, 300, 2};
  ASSERT_EQ(dib.SetDIBObject(bf, r), 1);
  BITMAPINFOHEADER* got = dib.GetOrgDIBPtr();
  EXPECT_EQ(got->biBitCount, 24);
  // Samples are shifted up with zeros below: red 31 << 3 = 0xF8, green 63 << 2 = 0xFC, so full
  // intensity does not reach 0xFF.
  EXPECT_EQ(Pixel(got, 0, 0), 0xF80000u);
  EXPECT_EQ(Pixel(got, 1, 0), 0x00FC00u);
  // SetDIBObject leaves bf with the caller, unlike SetDIBPointer.
  FreeDIB(bf);
}
