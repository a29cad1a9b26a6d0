// A stand-in engine and conversion driver for the OCR control's tests: each
// flat function records its call and answers what the test set. The table
// is installed for the whole test and the control's counts are brought
// back to nothing afterwards.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "device/error_log.h"
#include "device/qd_im_image.h"
#include "jchar/table/TYRTableRecords.h"
#include "ocr/ocr_ctrl.h"
#include "scan/rk5_scan_context.h"

// Lets tests run the OCR control against scripted answers. A test sets the answers in the
// fixture's FakeOcr, calls the control and then reads the records. The lambdas of the table
// capture nothing, so they convert to plain function pointers and reach that state through g_fake.
// It must therefore point at a live FakeOcr from the first call until TearDown has closed the last
// conversion and engine. Error codes sent to the context's window gather in ReportLog.
struct FakeOcr {
  // Answers.
  int defModeRc = 0, setModeRc = 0, getEngineRc = 0, setBmpRc = 0, rotateRc = 0, rotatedCopyRc = 0;
  int layoutRc = 0, procCharRc = 0, tableRc = 0, cellRc = 0;
  int initConvertRc = 0, convInfoRc = 0, qualityRc = 0, execRc = 0, terminateRc = 0;
  int rotateThrows = 0, execThrows = 0;  // 1: the call lets std::bad_alloc out
  int angle = 180;
  std::vector<uint8_t> rotated;       // the packed bitmap GetRotatedCopy hands out (empty: none)
  // Stays the test's own: FreeRegion only counts, so the list must outlive the call and is never
  // freed here.
  _TYR_FlatRegn* layout = nullptr;    // the list RecogLayout hands out
  TYR_TABLECTL* table = nullptr;      // the table RecogTblStructure hands out
  // Records.
  int getEngineCalls = 0, releaseCalls = 0, initConvertCalls = 0, terminateCalls = 0, freeBmpCalls = 0;
  int freeRegionCalls = 0, freeTableCalls = 0, execCalls = 0;
  std::vector<const void*> freedCands;
  tagTYRProcMode setMode{};
  std::vector<uint8_t> convInfo;
  std::u16string convertPath;
  int convertFormat = -1, quality = -1;
  // Starts as address 1, neither null nor a real string, so a null password passed to InitConvert
  // differs from no call at all. Compare it, never read through it.
  const char* password = reinterpret_cast<const char*>(1);
  BITMAPINFOHEADER lastBmp{};         // the header of the last image set
  std::vector<_TYR_FlatRegn> execRegions;  // the regions as the conversion saw them
  // Copies of the rectangles, index for index with execRegions, whose own rect and next pointers
  // still lead to the caller's list.
  std::vector<_TYR_RECT> execRects;
  BITMAPINFOHEADER execHeader{};
  int execPage = -1;
  std::vector<int> procCharFlags;
};

inline FakeOcr* g_fake = nullptr;
inline int g_fakeEngine = 0;  // its address is the engine handle

inline OcrLibrary MakeFakeLibrary() {
  OcrLibrary t{};
  t.GetDefProcessMode = [](tagTYRProcMode* m) {
    *m = tagTYRProcMode{36, 3, 2, 0, 1, 1, 0, 0, 0, 0, 0, 5, {7, 8, 9}};
    return g_fake->defModeRc;
  };
  t.SetProcessMode = [](const tagTYRProcMode* m) {
    g_fake->setMode = *m;
    return g_fake->setModeRc;
  };
  t.GetEngine = [](void** out, tagTYRLanguageID lang, int, void*, void*) {
    ++g_fake->getEngineCalls;
    EXPECT_EQ(lang, TYR_LANG_JAPANESE);
    *out = g_fake->getEngineRc == 0 ? &g_fakeEngine : nullptr;
    return g_fake->getEngineRc;
  };
  t.SetClass = [](void*, unsigned) { return ~0u; };
  t.SetTargetChar = [](void*, const char16_t*, int) { return 0; };
  t.ResetEngine = [](void*) { return 0; };
  t.ReleaseEngine = [](void* e) {
    EXPECT_EQ(e, &g_fakeEngine);
    ++g_fake->releaseCalls;
    return 0;
  };
  // A null bitmap answers 0 whatever setBmpRc says and leaves lastBmp alone, so the last real
  // header can still be read after the image is taken away.
  t.SetBmp = [](void* e, const BITMAPINFOHEADER* b, const unsigned char*) {
    if (e == nullptr) return 2;
    if (b != nullptr) g_fake->lastBmp = *b;
    return b != nullptr ? g_fake->setBmpRc : 0;
  };
  t.RotateAuto = [](void*, int* angle, int) {
    if (g_fake->rotateThrows) throw std::bad_alloc();
    *angle = g_fake->angle;
    return g_fake->rotateRc;
  };
  // Each call hands out a fresh malloc copy, which FreeBmp releases with free, so the bytes in
  // rotated serve again. The copy is handed out even when rotatedCopyRc is an error.
  t.GetRotatedCopy = [](void*, BITMAPINFOHEADER** out, tagTYRRotateDirection) {
    *out = nullptr;
    if (!g_fake->rotated.empty()) {
      auto* copy = static_cast<uint8_t*>(std::malloc(g_fake->rotated.size()));
      std::memcpy(copy, g_fake->rotated.data(), g_fake->rotated.size());
      *out = reinterpret_cast<BITMAPINFOHEADER*>(copy);
    }
    return g_fake->rotatedCopyRc;
  };
  t.FreeBmp = [](void*, BITMAPINFOHEADER* b) {
    ++g_fake->freeBmpCalls;
    std::free(b);
    return 0;
  };
  t.RecogLayout = [](void*, _TYR_RECT*, _TYR_FlatRegn** out, tagTYRLayoutMode) {
    *out = g_fake->layout;
    return g_fake->layoutRc;
  };
  t.FreeRegion = [](void*, _TYR_FlatRegn*) { ++g_fake->freeRegionCalls; };
  // The candidate list is really a heap int holding the flag, fit only to be passed around as a
  // pointer. FreeCand deletes it as an int, so both casts must change together.
  t.ProcChar = [](void*, _TYR_CandInfW** out, _TYR_RECT*, int horizontal) {
    g_fake->procCharFlags.push_back(horizontal);
    *out = g_fake->procCharRc == 0 ? reinterpret_cast<_TYR_CandInfW*>(new int(horizontal)) : nullptr;
    return g_fake->procCharRc;
  };
  t.RecogTblStructure = [](void*, _TYR_RECT*, TYR_TABLECTL** out) {
    *out = g_fake->table;
    return g_fake->tableRc;
  };
  t.RecogCell = [](void*, TYR_Cell*, int type, _TYR_CandInfW** out) {
    EXPECT_EQ(type, 0);
    *out = g_fake->cellRc == 0 ? reinterpret_cast<_TYR_CandInfW*>(new int(7)) : nullptr;
    return g_fake->cellRc;
  };
  t.FreeCand = [](void*, _TYR_CandInfW* list) {
    // The address is kept for comparison only, as the list is gone after the next line. The heap
    // may reuse it, so equal entries need not mean a double free.
    g_fake->freedCands.push_back(list);
    delete reinterpret_cast<int*>(list);
  };
  t.FreeTblInf = [](void*, TYR_TABLECTL*) { ++g_fake->freeTableCalls; };
  // The handle is -1 unless the call succeeds; then it is 5, the value TerminateConvert checks
  // for.
  t.InitConvert = [](int* handle, const char16_t* path, int format, const char* password) {
    ++g_fake->initConvertCalls;
    *handle = -1;
    g_fake->convertPath = path;
    g_fake->convertFormat = format;
    g_fake->password = password;
    if (g_fake->initConvertRc == 0) *handle = 5;
    return g_fake->initConvertRc;
  };
  t.SetConvInfo = [](int, const _TYRCONVINF* info) {
    const auto* p = reinterpret_cast<const uint8_t*>(info);
    g_fake->convInfo.assign(p, p + sizeof *info);
    return g_fake->convInfoRc;
  };
  t.SetPDFQuality = [](int, int q) {
    g_fake->quality = q;
    return g_fake->qualityRc;
  };
  // The call is counted before it can throw, so a failed page still shows in execCalls. Regions
  // add up over calls while header and page number hold the last one: two pages of two regions
  // leave four entries in execRegions.
  t.ExecConvert = [](int, void*, const BITMAPINFOHEADER* image, const _TYR_FlatRegn* regions, int page) {
    ++g_fake->execCalls;
    if (g_fake->execThrows) throw std::bad_alloc();
    g_fake->execHeader = *image;
    g_fake->execPage = page;
    for (const _TYR_FlatRegn* r = regions; r != nullptr; r = r->next) {
      g_fake->execRegions.push_back(*r);
      g_fake->execRects.push_back(*r->rect);
    }
    return g_fake->execRc;
  };
  t.TerminateConvert = [](int handle, const _TYRPROPINFO*) {
    EXPECT_EQ(handle, 5);
    ++g_fake->terminateCalls;
    return g_fake->terminateRc;
  };
  return t;
}

// A receiver of the error reports.
class ReportLog : public Rk5MessageTarget {
 public:
  void Post(uint32_t, intptr_t, intptr_t) override {}
  intptr_t Send(uint32_t message, intptr_t code, intptr_t) override {
    // The cast keeps the low 32 bits, so a code of -1 is stored as 0xFFFFFFFF; compare with codes
    // cast the same way.
    if (message == WM_SCAN_ERROR) codes.push_back(static_cast<uint32_t>(code));
    return 0;
  }
  std::vector<uint32_t> codes;
};

class OcrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rk5ocr_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // Set before the table is installed, because every recording function goes through this
    // pointer.
    g_fake = &fake_;
    table_ = MakeFakeLibrary();
    SetOcrLibrary(&table_);
    context_.logModule = ErrorLog_ModuleForPath(folder_ + "/Rk5Assistant");
    context_.errorWindow = &reports_;
  }
  // Conversions are closed first, then engines, both while the table and g_fake are still in
  // place, since these calls land in the fake. The loops clear whatever a test that stopped early
  // left open.
  void TearDown() override {
    while (COcrCtrl::ConvertUsers() > 0) COcrCtrl::TerminateSavePDF(&context_);
    while (COcrCtrl::EngineUsers() > 0) COcrCtrl::Terminate(&context_);
    SetOcrLibrary(nullptr);
    g_fake = nullptr;
    for (QD_IM_IMAGE* image : images_) QdIm_DeleteImage(image);
    std::string cmd = "rm -rf '" + folder_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // A page whose byte i is pattern(i), unmapped.
  QD_IM_IMAGE* Page(int width, int height, int bits, float xDpi = 200, float yDpi = 200) {
    QD_IM_IMAGE* image = QdIm_NewImage();
    // Registered before the allocation, so TearDown deletes the image even if a later step fails;
    // a test must not delete it itself.
    images_.push_back(image);
    EXPECT_EQ(QdIm_AllocImageFM(image, width, height, bits, xDpi, yDpi, 0), 0);
    EXPECT_EQ(QdIm_MappingViewImage(image, 0, 0), 0);
    const int32_t bytes = QdIm_ImageBytes(width, height, bits);
    // Kept modulo 256: byte 0 is 3, byte 36 is 255 and byte 37 wraps to 6. The values repeat only
    // after 256 bytes, so shifted or swapped bytes show.
    for (int32_t i = 0; i < bytes; ++i) image->data[i] = static_cast<uint8_t>(i * 7 + 3);
    QdIm_UnmappingViewImage(image);
    return image;
  }
  // The page's pixel bytes (mapped for the read).
  static std::vector<uint8_t> Pixels(QD_IM_IMAGE* image) {
    // The page is left mapped or unmapped as it was found.
    const bool mapped = image->data != nullptr;
    if (!mapped) EXPECT_EQ(QdIm_MappingViewImage(image, 0, 0), 0);
    std::vector<uint8_t> out(image->data, image->data + QdIm_ImageBytes(image->width, image->height, image->bits));
    if (!mapped) QdIm_UnmappingViewImage(image);
    return out;
  }
  // A log that was never written reads as an empty string.
  std::string Log() const {
    std::ifstream in(folder_ + "/Rk5Assistant.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string folder_;
  FakeOcr fake_;
  OcrLibrary table_{};
  RK5_SCAN_CONTEXT context_;
  ReportLog reports_;
  std::vector<QD_IM_IMAGE*> images_;
};
