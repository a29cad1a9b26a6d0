// Image files under a failed allocation. A loader that meets one answers
// the memory code 1 (the thread's last error 1), never a file error (1537
// cannot open, 1538 cannot read, 1544 cannot write, 1547 a tag missing),
// whether the allocation failed in the engine or in a library it calls: the
// C library's fopen, libtiff (also inside its count of a file's pages),
// libjpeg. A save that meets one answers 1 as well, and leaves neither a
// work file nor an open descriptor behind, and the file the user had as it
// was. Each call runs cleanly, then with each of its C heap allocations
// failing in turn (every allocation of the thread, the libraries' included)
// and, for the saves, with each allocation of the engine's memory manager
// and of operator new failing in turn.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DrawnPage.h"
#include "FailingAllocators.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatFunctions.h"
#include "engine/TYRLoadImageFile.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "velko/core/IMem.h"
#include "velko/core/MemFaultInjection.h"
#include "velko/image/TYRDib.h"

namespace {
using drawnpage::kGothic;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The entries of a folder, and the process's open descriptors (read while
// nothing is armed: reading them allocates).
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}
size_t OpenDescriptors() { return Entries("/proc/self/fd").size(); }

std::string Contents(const std::string& path) {
  std::string data;
  platform::ReadWholeFile(path, &data);
  return data;
}

class FileMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
    page_ = drawnpage::Draw({u"東京大阪"}, 400, 200);
    ASSERT_FALSE(page_.dib.empty());
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "file-memory");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(TYRGetEngine(&e_, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    ASSERT_EQ(TYRSetBmp(e_, page_.Header(), page_.Bits()), 0);
  }
  void TearDown() override {
    if (e_ != nullptr) TYRReleaseEngine(e_);
    if (!dir_.empty()) platform::DeleteTree(dir_);
  }
  std::string Saved(const char* name, tagTYRImageFileType type, int pages = 1) {
    const std::string path = dir_ + "/" + name;
    for (int i = 0; i < pages; ++i) EXPECT_EQ(TYRSaveImageToFile(e_, Wide(path).c_str(), type), 0);
    return path;
  }

  // Runs a call once cleanly and then with each C heap allocation failing
  // in turn: it answers as the clean call did (same result) or 1.
  // The call writes its result into room reserved before (the test's own
  // allocations must not fail).
  void HeapSweep(const char* name, const std::function<int(std::string*)>& call) {
    SCOPED_TRACE(name);
    std::string clean, result;
    clean.reserve(kResultRoom);
    result.reserve(kResultRoom);
    failing::FailHeapAllocationAt(0);
    ASSERT_EQ(call(&clean), 0);
    const long allocations = failing::HeapAllocationsCounted();
    ASSERT_GT(allocations, 0);
    long answered = 0;
    for (long at = 1; at <= allocations; ++at) {
      result.clear();
      TYRResetLastExNo(nullptr);
      failing::FailHeapAllocationAt(at);
      const int status = call(&result);
      const bool met = failing::HeapFailureMet();
      failing::FailHeapAllocationAt(0);
      if (status == 0) {
        EXPECT_EQ(result, clean) << "allocation " << at << " of " << allocations;
        continue;
      }
      ++answered;
      EXPECT_TRUE(met) << "allocation " << at << ": failed with nothing failing";
      EXPECT_EQ(status, 1) << "allocation " << at << " of " << allocations;
      EXPECT_EQ(TYRGetLastExNo(nullptr), 1) << "allocation " << at;
    }
    EXPECT_GT(answered, 0);
  }

  // A save over a file the user has: each allocation failing in turn,
  // through the C heap and through the engine's count (memory manager and
  // operator new). A failed save answers 1 and leaves the folder and the
  // process's descriptors as they were, and the file as the user had it;
  // once the new file has taken the name the save is done and answers 0
  // (a failure then would have a retried TIFF append add its page twice).
  void SaveSweep(const char* name, const std::string& target, const std::function<int()>& save) {
    SCOPED_TRACE(name);
    const std::string had = Contents(target);
    const std::vector<std::string> entries = Entries(dir_);
    for (bool heap : {true, false}) {
      const char* seam = heap ? "C heap" : "memory manager or new";
      auto arm = [&](long at) { heap ? failing::FailHeapAllocationAt(at) : failing::FailAllocationAt(at); };
      arm(0);
      ASSERT_EQ(save(), 0);
      const long allocations = heap ? failing::HeapAllocationsCounted() : velko::AllocationsCounted();
      const std::string written = Contents(target);
      ASSERT_TRUE(platform::WriteFileAtomic(target, had));
      long answered = 0;
      for (long at = 1; at <= allocations; ++at) {
        const size_t descriptors = OpenDescriptors();
        TYRResetLastExNo(nullptr);
        arm(at);
        const int status = save();
        const bool failed = heap ? failing::HeapFailureMet() : velko::InjectedFailureMet();
        arm(0);
        const std::string now = Contents(target);
        if (status != 0) {
          ++answered;
          EXPECT_TRUE(failed) << seam << " allocation " << at;
          EXPECT_EQ(status, 1) << seam << " allocation " << at << " of " << allocations;
          EXPECT_EQ(TYRGetLastExNo(nullptr), 1) << seam << " allocation " << at;
          EXPECT_TRUE(now == had) << seam << " allocation " << at << ": "
                                  << (now == written ? "a failed save published its file" : "the file was damaged");
        } else {
          EXPECT_TRUE(now == written) << seam << " allocation " << at << ": saved otherwise";
        }
        EXPECT_EQ(Entries(dir_), entries) << seam << " allocation " << at;
        EXPECT_EQ(OpenDescriptors(), descriptors) << seam << " allocation " << at;
        if (now != had) ASSERT_TRUE(platform::WriteFileAtomic(target, had));
      }
      EXPECT_GT(answered, 0) << seam;
    }
  }

  static constexpr size_t kResultRoom = 1 << 20;

  drawnpage::Page page_;
  std::string dir_;
  void* e_ = nullptr;
};

// The page of a file the flat loader gives: its header, its pixels and the
// record of the file's resolution and pages.
int LoadPage(void* e, const std::u16string& path, int page, std::string* result) {
  BITMAPINFOHEADER* dib = nullptr;
  tagTYR_IMGEXTRA extra{};
  const int status = TYRLoadImageEx(e, path.c_str(), page, &dib, &extra);
  if (dib != nullptr) {
    const size_t bytes = GetDIBTotalSize(dib);
    result->assign(reinterpret_cast<const char*>(dib), bytes);
    result->append(reinterpret_cast<const char*>(&extra), sizeof extra);
    TYRFreeBmp(e, dib);
  }
  return status;
}

TEST_F(FileMemory, LoadersAnswerAFailedAllocationAsMemory) {
  const std::string tiff = Saved("pages.tif", TYR_IMAGE_TIFF_RAW, 3);
  const std::string bmp = Saved("page.bmp", TYR_IMAGE_BMP);
  const std::string jpeg = Saved("page.jpg", TYR_IMAGE_JPEG);
  const std::string binary = dir_ + "/binary.tif";
  ASSERT_EQ(TYRSaveBinImageFile0(e_, binary.c_str()), 0);

  const std::u16string tiff16 = Wide(tiff), bmp16 = Wide(bmp), jpeg16 = Wide(jpeg);
  HeapSweep("TIFF page 2 of 3", [&](std::string* r) { return LoadPage(e_, tiff16, 1, r); });
  HeapSweep("BMP", [&](std::string* r) { return LoadPage(e_, bmp16, 0, r); });
  HeapSweep("JPEG", [&](std::string* r) { return LoadPage(e_, jpeg16, 0, r); });
  HeapSweep("binary TIFF", [&](std::string*) { return TYRLoadBinImageFile0(e_, binary.c_str()); });
}

TEST_F(FileMemory, FailedSavesLeaveNothingBehind) {
  const std::string tiff = Saved("binary.tif", TYR_IMAGE_TIFF);  // a page the binary save appends to
  const std::string bmp = Saved("page.bmp", TYR_IMAGE_BMP);
  const std::string jpeg = Saved("page.jpg", TYR_IMAGE_JPEG);
  const std::u16string tiff16 = Wide(tiff), bmp16 = Wide(bmp), jpeg16 = Wide(jpeg);
  SaveSweep("binary TIFF", tiff, [&] { return TYRSaveBinaryToFile(e_, tiff16.c_str(), TYR_IMAGE_TIFF); });
  SaveSweep("BMP", bmp, [&] { return TYRSaveImageToFile(e_, bmp16.c_str(), TYR_IMAGE_BMP); });
  SaveSweep("JPEG", jpeg, [&] { return TYRSaveImageToFile(e_, jpeg16.c_str(), TYR_IMAGE_JPEG); });
}

}  // namespace
