// The C functions of the image library and the rasteriser under a failed
// allocation: each call runs cleanly, then once with each of its
// allocations failing in turn, through operator new and through the C
// heap (see FailingAllocators.h). A call never aborts (an exception let out
// of a C function would end the program); it answers as the clean call did,
// or fails: the image library with 0 and the memory error as its last
// error, the rasteriser with 0.
//
// CI fails the first 48 allocations of each call (where the loads open
// their files and read their headers), then every 4th and the last; the
// full sweep runs by hand, with the environment of tools/test.sh:
//   TYR_MEMORY_SWEEP=full build/asan/bin/pagerast_memory_tests
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "FailingAllocators.h"
#include "pagerast/pagerast.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/global_memory.h"
#include "tree_doc.h"
#include "velko/core/MemFaultInjection.h"
#include "wjimage/cdc.h"
#include "wjimage/dib.h"
#include "wjimage/errors.h"
#include "wjimage/flat.h"

namespace {

bool FullSweep() {
  const char* mode = std::getenv("TYR_MEMORY_SWEEP");
  return mode != nullptr && std::strcmp(mode, "full") == 0;
}

std::vector<long> Sample(long count) {
  std::vector<long> at;
  for (long i = 1; i <= count; ++i)
    if (FullSweep() || i <= 48 || i % 4 == 0 || i == count) at.push_back(i);
  return at;
}

// The selected image of the flat interface, written out (empty: none).
std::string Selected() {
  const BITMAPINFOHEADER* dib = GetSrcDIBPointer();
  if (dib == nullptr) return "";
  const size_t bytes = dib->biSize + PaletteSize(dib) + dib->biSizeImage;
  return std::string(reinterpret_cast<const char*>(dib), bytes);
}

int KeepNothing(int, void*, int, int) { return 0; }

// A call and what it gives, written out once nothing is failing.
struct Call {
  std::string name;
  std::function<int()> run;
  std::function<std::string()> result = [] { return std::string(); };
  bool imageLibrary = true;  // the memory error is its last error
};

class ExportsMemory : public pagerast_test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // The pages the loads read, written by the library itself: a 24-bit
    // image as BMP, JPEG, PCX and as pages 1-3 of an LZW-coded TIFF, a
    // one-bit page as a G4-coded TIFF, and a PDF of five pages.
    BITMAPINFOHEADER* colour = AllocDIB(24, 48, 40);
    BITMAPINFOHEADER* mono = AllocDIB(1, 64, 40);
    ASSERT_TRUE(colour != nullptr && mono != nullptr);
    uint8_t* px = reinterpret_cast<uint8_t*>(colour) + colour->biSize;
    for (uint32_t i = 0; i < colour->biSizeImage; ++i) px[i] = static_cast<uint8_t>(i * 7 + i / 150);
    uint8_t* bits = reinterpret_cast<uint8_t*>(mono) + mono->biSize + PaletteSize(mono);
    for (uint32_t i = 0; i < mono->biSizeImage; ++i) bits[i] = static_cast<uint8_t>(i % 5 == 0 ? 0x0F : 0xFF);
    _RESOLUTION res{200, 200, 1};
    ASSERT_EQ(SetDIBObject(colour, &res), 1);
    bmp_ = Path("page.bmp"), jpeg_ = Path("page.jpg"), pcx_ = Path("page.pcx"), lzw_ = Path("pages.tif");
    ASSERT_EQ(StoreBMPFile(Chars(bmp_)), 1);
    ASSERT_EQ(StoreJPEGFile(Chars(jpeg_)), 1);
    ASSERT_EQ(StorePCXFile(Chars(pcx_)), 1);
    SetCompressMode(1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(StoreDIBObject(Chars(lzw_)), 1);
    SetCompressMode(0);
    ASSERT_EQ(SetDIBObject(mono, &res), 1);
    g4_ = Path("page.tif");
    ASSERT_EQ(StoreDIBObject(Chars(g4_)), 1);
    FreeDIB(colour);
    FreeDIB(mono);
    pdf_ = Write("pages.pdf", pagerast_test::TreeDoc().Build(pagerast_test::kTreeTrailer));
    store_ = Path("stored");
    bitmap_.fill(0x336699);
  }

  std::string Path(const char* name) { return dir + "/" + name; }
  static char* Chars(std::string& s) { return s.data(); }

  std::vector<Call> Calls() {
    auto load = [this](const char* name, std::string* path, int page) {
      return Call{std::string("LoadDIBObject ") + name, [path, page] { return LoadDIBObject(path->data(), page); },
                  Selected};
    };
    auto store = [this](const char* name, std::function<int(char*)> save) {
      return Call{std::string(name), [this, save] {
                    ::unlink(store_.c_str());
                    return save(store_.data());
                  },
                  [this] {  // its size (the bytes hold the time of writing)
                    std::string data;
                    platform::ReadWholeFile(store_, &data);
                    return std::to_string(data.size());
                  }};
    };
    return {
        load("BMP", &bmp_, 1),
        load("JPEG", &jpeg_, 1),
        load("PCX", &pcx_, 1),
        load("LZW TIFF page 2 of 3", &lzw_, 2),
        load("G4 TIFF", &g4_, 1),
        [&] {  // the rasteriser answers a failure without its cause: no last error
          Call pdf = load("PDF page 4 of 5", &pdf_, 4);
          pdf.imageLibrary = false;
          return pdf;
        }(),
        {"GetFileFormat", [this] { return GetFileFormat(lzw_.data()); }},
        store("StoreBMPFile", [](char* p) { return StoreBMPFile(p); }),
        store("StoreJPEGFile", [](char* p) { return StoreJPEGFile(p); }),
        store("StorePNGFile", [](char* p) { return StorePNGFile(p); }),
        store("StoreDIBObject", [](char* p) { return StoreDIBObject(p); }),
        store("StoreFile (class F TIFF)", [](char* p) { return StoreFile(p, 6); }),
        {"GetRectDIB",
         [] {
           BITMAPINFOHEADER* part = GetRectDIB(2, 2, 30, 20);
           FreeDIB(part);
           return part != nullptr ? 1 : 0;
         }},
        {"Rotate", [] { return Rotate(1); }, Selected},
        {"DDBToDIB",
         [this] {
           HGLOBAL dib = DDBToDIB(&bitmap_);
           GlobalFree(dib);
           return dib != nullptr ? 1 : 0;
         }},
        {"GetTotalPage", [this] { return GetTotalPage(pdf_.c_str()); }, {}, false},
        {"PDFGetDIB", [this] { return PDFGetDIB(pdf_.c_str(), 5, KeepNothing); }, {}, false},
    };
  }

  // One call cleanly, then with each allocation of the sample failing.
  void Sweep(const Call& call) {
    SCOPED_TRACE(call.name);
    for (bool heap : {false, true}) {
      const char* seam = heap ? "C heap" : "operator new";
      auto arm = [heap](long at) { heap ? failing::FailHeapAllocationAt(at) : failing::FailAllocationAt(at); };
      // The selected image each call starts from: page 1 of the LZW TIFF.
      auto before = [this] { ASSERT_EQ(LoadDIBObject(lzw_.data(), 1), 1); };
      before();
      GetErrorInformation();
      arm(0);
      const int clean = call.run();
      const long allocations = heap ? failing::HeapAllocationsCounted() : velko::AllocationsCounted();
      const std::string cleanResult = call.result ? call.result() : "";
      ASSERT_NE(clean, 0) << seam;
      long failed = 0;
      for (long at : Sample(allocations)) {
        before();
        GetErrorInformation();
        arm(at);
        const int r = call.run();
        const bool met = heap ? failing::HeapFailureMet() : velko::InjectedFailureMet();
        arm(0);
        const unsigned long error = GetErrorInformation();
        if (r == clean) {
          if (call.result) EXPECT_EQ(call.result(), cleanResult) << seam << " allocation " << at << ": answered as the clean call";
          continue;
        }
        ++failed;
        EXPECT_TRUE(met) << seam << " allocation " << at << ": failed with nothing failing";
        EXPECT_EQ(r, 0) << seam << " allocation " << at;
        if (call.imageLibrary) EXPECT_EQ(error, wjimage::kErrNoMemory) << seam << " allocation " << at;
      }
      std::printf("%s, %s: %ld allocations, %ld failed calls\n", call.name.c_str(), seam, allocations, failed);
    }
  }

  QImage bitmap_{40, 30, QImage::Format_RGB32};
  std::string bmp_, jpeg_, pcx_, lzw_, g4_, pdf_, store_;
};

// TYR_EXPORTS_CALL=<part of a name> sweeps only those calls (by hand).
TEST_F(ExportsMemory, ACallFailsAsMemoryOrAnswersAsTheCleanCall) {
  const char* only = std::getenv("TYR_EXPORTS_CALL");
  for (const Call& call : Calls())
    if (only == nullptr || call.name.find(only) != std::string::npos) Sweep(call);
}

}  // namespace
