// The image library's stores and page operations over a user's existing
// file, through the flat functions, with each of their allocations failing
// in turn (through operator new and through the C heap, the libraries'
// included: see FailingAllocators.h). A call that fails leaves the file
// byte for byte as it was, no work file beside it and a last error; a call
// that succeeds wrote what the clean call writes (pages added: exactly as
// many more pages).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FailingAllocators.h"
#include "folder_names.h"
#include "platform/files.h"
#include "velko/core/MemFaultInjection.h"
#include "wjimage/cdib.h"
#include "wjimage/dib.h"
#include "wjimage/errors.h"
#include "wjimage/flat.h"

namespace {

unsigned long Pages(std::string& path) { return CDIB().GetTotalPage(path.data()); }

std::string Read(const std::string& path) {
  std::string data;
  platform::ReadWholeFile(path, &data);
  return data;
}

// A call on the user's file and how its success is judged.
struct Call {
  const char* name;
  const char* file;  // the user's file, in the test's folder
  int makeCode;      // StoreFile's format code that makes it
  std::function<int(char*)> run;
  unsigned long addsPages;  // success: that many more pages (0: the clean call's bytes)
};

class StoreMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    // In memory where it can be: each call syncs its file to the disk.
    dir_ = platform::CreateUniqueFolder(platform::FolderExists("/dev/shm") ? "/dev/shm" : "/tmp", "wjimage-memory-");
    ASSERT_FALSE(dir_.empty());
    insert_ = dir_ + "/insert.tif";
    Select(1728, 24, 5);
    ASSERT_EQ(StoreDIBObject(insert_.data()), 1);
  }
  void TearDown() override { platform::DeleteTree(dir_); }

  static void Select(int width, int height, unsigned seed) {
    BITMAPINFOHEADER* img = AllocDIB(24, width, height);
    ASSERT_NE(img, nullptr);
    uint8_t* px = reinterpret_cast<uint8_t*>(img) + img->biSize;
    for (uint32_t i = 0; i < img->biSizeImage; ++i) px[i] = static_cast<uint8_t>(i * seed + i / 97);
    _RESOLUTION res{200, 200, 2};
    ASSERT_EQ(SetDIBObject(img, &res), 1);
    FreeDIB(img);
  }

  // The user's file: two pages of a multi-page kind, else one.
  std::string MakeUserFile(const Call& call) {
    std::string path = dir_ + "/" + call.file;
    std::remove(path.c_str());
    Select(64, 20, 3);
    EXPECT_EQ(StoreFile(path.data(), call.makeCode), 1);
    if (call.addsPages) EXPECT_EQ(StoreFile(path.data(), call.makeCode), 1);
    Select(96, 30, 7);  // the image the call stores
    return path;
  }

  void Sweep(const Call& call) {
    SCOPED_TRACE(call.name);
    std::string path = MakeUserFile(call);
    const std::string original = Read(path);
    const std::set<std::string> names = testfolders::FolderNames(dir_);
    const unsigned long pages = call.addsPages ? Pages(path) : 0;
    for (bool heap : {false, true}) {
      SCOPED_TRACE(heap ? "C heap" : "operator new");
      auto arm = [heap](long at) { heap ? failing::FailHeapAllocationAt(at) : failing::FailAllocationAt(at); };
      auto restore = [&] {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(original.data(), 1, original.size(), f), original.size());
        ASSERT_EQ(std::fclose(f), 0);
      };
      arm(0);
      ASSERT_EQ(call.run(path.data()), 1);
      const long allocations = heap ? failing::HeapAllocationsCounted() : velko::AllocationsCounted();
      const std::string clean = Read(path);
      long failed = 0;
      for (long at = 1; at <= allocations; ++at) {
        restore();
        GetErrorInformation();
        arm(at);
        const int r = call.run(path.data());
        arm(0);
        const unsigned long error = GetErrorInformation();
        if (r == 0) {
          ++failed;
          EXPECT_EQ(error, wjimage::kErrNoMemory) << "allocation " << at;
          EXPECT_TRUE(Read(path) == original) << "allocation " << at << ": the failed call changed the file";
          EXPECT_EQ(testfolders::FolderNames(dir_), names) << "allocation " << at;
        } else if (call.addsPages) {
          EXPECT_EQ(Pages(path), pages + call.addsPages) << "allocation " << at;
        } else {
          EXPECT_TRUE(Read(path) == clean) << "allocation " << at;
        }
      }
      std::printf("%s, %s: %ld allocations, %ld failed calls\n", call.name, heap ? "C heap" : "operator new",
                  allocations, failed);
      restore();
    }
  }

  std::string dir_, insert_;
};

TEST_F(StoreMemory, AFailedCallLeavesTheUsersFileAsItWas) {
  std::string& insert = insert_;
  const Call calls[] = {
      {"StoreBMPFile", "page.bmp", 2, [](char* p) { return StoreBMPFile(p); }, 0},
      {"StorePCXFile", "page.pcx", 3, [](char* p) { return StorePCXFile(p); }, 0},
      {"StoreJPEGFile", "page.jpg", 5, [](char* p) { return StoreJPEGFile(p); }, 0},
      {"StorePNGFile", "page.png", 42, [](char* p) { return StorePNGFile(p); }, 0},
      {"StoreDIBObject", "pages.tif", 1, [](char* p) { return StoreDIBObject(p); }, 1},
      {"StoreFile class F", "fax.tif", 6, [](char* p) { return StoreFile(p, 6); }, 1},
      {"StoreDCXFile", "pages.dcx", 4, [](char* p) { return StoreDCXFile(p); }, 1},
      {"TIFFInsertFile", "into.tif", 1, [&insert](char* p) { return TIFFInsertFile(p, 2, insert.data(), p); }, 1},
      {"TIFFInsertDIBObject", "image.tif", 1, [](char* p) { return TIFFInsertDIBObject(p, 2, p); }, 1},
  };
  for (const Call& call : calls) Sweep(call);
}

}  // namespace
