/*
 * Exercises the platform layer's Windows-style calls for global memory, bitmap row sizes, events,
 * thread slots and clocks. Each test stands alone and makes the handles, events or slots it uses.
 * Threads appear where a result depends on who waits or who stores. The exit test runs in a forked
 * child, so the exit under test ends that child and not the test run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/bitmap.h"
#include "platform/global_memory.h"
#include "platform/sync.h"

using namespace platform;

TEST(GlobalMemory, AllocLockSizeReallocFree) {
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 10u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  std::memcpy(p, "abcdefghij", 10);
  EXPECT_EQ(GlobalHandle(p), h);
  GlobalUnlock(h);
  // From here on only the returned handle is used, since a reallocation may move the block. The
  // old ten bytes must survive and the added ones read as zero.
  HGLOBAL g = GlobalReAlloc(h, 20, GMEM_ZEROINIT);
  ASSERT_NE(g, nullptr);
  auto* q = static_cast<unsigned char*>(GlobalLock(g));
  EXPECT_EQ(std::memcmp(q, "abcdefghij", 10), 0);
  EXPECT_EQ(q[19], 0);
  EXPECT_EQ(GlobalFree(g), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX), nullptr);
}

TEST(Bitmap, RecordSizesAndRows) {
  EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
  EXPECT_EQ(sizeof(RGBQUAD), 4u);
  EXPECT_EQ(sizeof(BITMAPFILEHEADER), 14u);
  EXPECT_EQ(DibRowBytes(1, 1), 4u);
  // Rows are padded to whole 4-byte units: 33 pixels of 1 bit need 5 bytes, which become 8.
  EXPECT_EQ(DibRowBytes(33, 1), 8u);
  EXPECT_EQ(DibRowBytes(3, 24), 12u);
  EXPECT_EQ(DibRowBytes(5, 8), 8u);
  EXPECT_EQ(DibRowBytes(0, 8), 0u);
  EXPECT_EQ(DibRowBytes(int64_t(1) << 40, 24), 0u);
}

TEST(Events, AutoAndManualReset) {
  Event* autoEv = CreateEvent(false, false);
  Event* manual = CreateEvent(true, true);
  EXPECT_EQ(WaitForSingleObject(autoEv, 10), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  ResetEvent(manual);
  std::thread t([&] {
    Sleep(20);
    SetEvent(autoEv);
  });
  // The result carries the index of the signalled event: `manual` was reset, so `autoEv` at index
  // 1 ends the wait.
  EXPECT_EQ(WaitForMultipleObjects({manual, autoEv}, false, 5000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);  // consumed
  t.join();
  SetEvent(manual);
  SetEvent(autoEv);
  EXPECT_EQ(WaitForMultipleObjects({manual, autoEv}, true, 0), WAIT_OBJECT_0);
  CloseEvent(autoEv);
  CloseEvent(manual);
}

// A library that ends the process with exit(1) while other threads wait on
// events (an allocation failure in the OpenMP runtime does): the process
// ends with that status, it does not hang in the exit handlers.
TEST(Events, ExitWhileThreadsWaitEndsTheProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Event* never = CreateEvent(true, false);
    std::atomic<int> started{0};
    for (int i = 0; i < 3; ++i)
      std::thread([&, i] {
        ++started;
        // Both an endless wait and a timed one are covered; ten minutes far outlasts the parent's
        // patience.
        WaitForSingleObject(never, i == 0 ? INFINITE : 600000);
      }).detach();
    while (started < 3) Sleep(1);
    Sleep(50);  // the waiters are inside their waits
    // std::exit does not unwind this stack, so the locals the detached threads hold by reference
    // stay valid.
    std::exit(1);
  }
  int status = 0;
  pid_t done = 0;
  // Polls for about 10 seconds (200 times 50 ms), so a hang becomes a failure instead of blocking
  // the run.
  for (int i = 0; i < 200 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i) Sleep(50);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the process hung in its exit";
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(ThreadSlots, EachThreadSeesItsOwnValue) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int a = 1, b = 2;
  TlsSetValue(slot, &a);
  std::thread t([&] {
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    TlsSetValue(slot, &b);
    EXPECT_EQ(TlsGetValue(slot), &b);
  });
  t.join();
  EXPECT_EQ(TlsGetValue(slot), &a);
  EXPECT_TRUE(TlsFree(slot));
}

TEST(Clock, TimesAreSane) {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  EXPECT_GE(st.wYear, 2024);
  EXPECT_LT(st.wMilliseconds, 1000);
  uint64_t t0 = GetTickCount64();
  Sleep(15);
  EXPECT_GE(GetTickCount64() - t0, 14u);
  // Counted in 100 ns units from 1601, this bound falls in 2012; a count from 1970 would be near
  // 1.7e16 and fail.
  EXPECT_GT(GetSystemTimeAsFileTime(), 130000000000000000ull);
}
