// Calls of the image library that draw or resample, under a failed
// allocation (see FailingAllocators.h): text drawn into an image answers 1
// only with the very image the clean call drew (no glyph left out, no
// other face), else 0 with the memory error; a resolution change or a
// reduction that fails keeps no memory. The first 48 allocations of each
// call fail, then every 4th and the last (TYR_MEMORY_SWEEP=full: all;
// TYR_MEMORY_AT=n: the nth only; TYR_MEMORY_SEAM=new or heap: that seam
// only).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FailingAllocators.h"
#include "pdf_fixture.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "velko/core/MemFaultInjection.h"
#include "wjimage/dib.h"
#include "wjimage/errors.h"
#include "wjimage/flat.h"

extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace {

std::vector<long> Sample(long count) {
  if (const char* one = std::getenv("TYR_MEMORY_AT")) return {std::atol(one)};  // by hand
  const char* mode = std::getenv("TYR_MEMORY_SWEEP");
  const bool full = mode != nullptr && std::strcmp(mode, "full") == 0;
  std::vector<long> at;
  for (long i = 1; i <= count; ++i)
    if (full || i <= 48 || i % 4 == 0 || i == count) at.push_back(i);
  return at;
}

std::string Selected() {
  const BITMAPINFOHEADER* dib = GetSrcDIBPointer();
  if (dib == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(dib), dib->biSize + PaletteSize(dib) + dib->biSizeImage);
}

// A page of the depth, with a pattern, selected at 200 dots per inch.
void SelectPage(int bits, int width, int height) {
  BITMAPINFOHEADER* page = AllocDIB(bits, width, height);
  ASSERT_NE(page, nullptr);
  uint8_t* px = reinterpret_cast<uint8_t*>(page) + page->biSize + PaletteSize(page);
  for (uint32_t i = 0; i < page->biSizeImage; ++i) px[i] = static_cast<uint8_t>(i % 7 == 0 ? 0x0F : 0xFF - i % 3);
  _RESOLUTION res{200, 200, 2};
  ASSERT_EQ(SetDIBObject(page, &res), 1);
  FreeDIB(page);
}

constexpr int kCheckFailed = 3;  // a child's exit code

class ImageCallsMemory : public pagerast_test::ScratchTest {
 protected:
  // The call cleanly, then with each allocation of the sample failing
  // through operator new and through the C heap; before() sets up each
  // run, check(at, answer) judges it. In a child for each run when
  // `ends` (a library that may end the program on a failed allocation):
  // check() then runs there, and a child ended by a signal is counted.
  void Sweep(const char* name, const std::function<void()>& before, const std::function<int()>& call,
             const std::function<void(long, int)>& check, bool ends = false) {
    SCOPED_TRACE(name);
    const char* seam = std::getenv("TYR_MEMORY_SEAM");  // "heap" or "new": that one only (by hand)
    for (bool heap : {false, true}) {
      if (seam && std::strcmp(seam, heap ? "heap" : "new") != 0) continue;
      SCOPED_TRACE(heap ? "C heap" : "operator new");
      auto arm = [heap](long at) { heap ? failing::FailHeapAllocationAt(at) : failing::FailAllocationAt(at); };
      before();
      arm(0);
      clean_ = call();
      const long allocations = heap ? failing::HeapAllocationsCounted() : velko::AllocationsCounted();
      ASSERT_NE(clean_, 0);
      cleanImage_ = Selected();
      long ended = 0;
      for (long at : Sample(allocations)) {
        before();
        GetErrorInformation();
        const pid_t child = ends ? fork() : 0;
        ASSERT_GE(child, 0);
        if (child == 0) {
          const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
          const int parts = result->total_part_count();
          arm(at);
          const int r = call();
          arm(0);
          check(at, r);
          if (ends) _exit(result->total_part_count() != parts ? kCheckFailed : 0);
          continue;
        }
        // A child the sanitizer ended (exit code 1, on a fault) or a signal
        // did ended the program.
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 1)) {
          ++ended;
          continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "allocation " << at;
      }
      std::printf("%s, %s: %ld allocations", name, heap ? "C heap" : "operator new", allocations);
      if (ends) std::printf(", %ld ended the program", ended);
      std::printf("\n");
    }
  }
  int clean_ = 0;
  std::string cleanImage_;
};

// Japanese and Latin lines drawn into a page: drawn as the clean call drew
// them, or not drawn and said so. (Where FreeType, fontconfig or Qt meet a
// failed allocation they may end the program: each run is a child.)
TEST_F(ImageCallsMemory, TextIsDrawnWholeOrTheCallFails) {
  std::string text = platform::Utf8ToCp932("日本語の一行目です。\n二行目 ABC 123\n");
  const std::string path = Write("text.txt", text);
  _TEXT_FORMAT format{};
  format.size = 10;
  // A first call loads fontconfig's configuration and matches the face
  // (which fontconfig keeps): the sweep is of the calls after it.
  SelectPage(24, 420, 120);
  ASSERT_EQ(TextOutDIB(const_cast<char*>(path.c_str()), &format), 1);
  Sweep(
      "TextOutDIB", [] { SelectPage(24, 420, 120); },
      [&] { return TextOutDIB(const_cast<char*>(path.c_str()), &format); },
      [&](long at, int r) {
        const unsigned long error = GetErrorInformation();
        if (r == 1) {
          EXPECT_TRUE(Selected() == cleanImage_) << "allocation " << at << ": answered 1 with another image";
        } else {
          EXPECT_EQ(r, 0) << at;
          EXPECT_EQ(error, wjimage::kErrNoMemory) << "allocation " << at;
        }
      },
      true);
  // The clean drawing holds the text.
  SelectPage(24, 420, 120);
  EXPECT_FALSE(Selected() == cleanImage_);
}

// A failed resolution change (enlarging and reducing, colour and one-bit
// pages) or reduction keeps the page as it was and no memory.
TEST_F(ImageCallsMemory, AFailedResamplingKeepsNoMemory) {
  struct Case {
    const char* name;
    int bits, width, height;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"ChangeResolutionDIB up, colour", 24, 300, 200,
       [] {
         _RESOLUTION res{300, 300, 2};
         return ChangeResolutionDIB(&res, 0);
       }},
      {"ChangeResolutionDIB down, one bit", 1, 640, 400,
       [] {
         _RESOLUTION res{100, 100, 2};
         return ChangeResolutionDIB(&res, 0);
       }},
      {"ChangeResolutionDIB wide, one bit", 1, 640, 400,
       [] {
         _RESOLUTION res{400, 100, 2};
         return ChangeResolutionDIB(&res, 0);
       }},
      {"GetReduceDIB, colour", 24, 300, 200,
       [] {
         BITMAPINFOHEADER* reduced = GetReduceDIB(GetSrcDIBPointer(), 120, 70);
         FreeDIB(reduced);
         return reduced != nullptr ? 1 : 0;
       }},
      {"GetReduceDIB, one bit", 1, 640, 400,
       [] {
         BITMAPINFOHEADER* reduced = GetReduceDIB(GetSrcDIBPointer(), 200, 90);
         FreeDIB(reduced);
         return reduced != nullptr ? 1 : 0;
       }},
  };
  for (const Case& c : cases) {
    std::string before;
    size_t held = 0;
    Sweep(
        c.name,
        [&] {
          SelectPage(c.bits, c.width, c.height);
          before = Selected();
          held = __sanitizer_get_current_allocated_bytes();
        },
        c.call,
        [&](long at, int r) {
          if (r != 0) return;
          EXPECT_EQ(GetErrorInformation(), wjimage::kErrNoMemory) << "allocation " << at;
          EXPECT_TRUE(Selected() == before) << "allocation " << at;
          const size_t now = __sanitizer_get_current_allocated_bytes();
          EXPECT_LT(now, held + (16 << 10)) << "allocation " << at << ": kept " << now - held << " bytes";
        });
  }
}

}  // namespace
