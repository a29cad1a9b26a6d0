/*
 * Checks how a thread gets and loses its context, logger and memory manager, and how contexts
 * behave when built by hand. The set-up tests run their bodies on new threads, because the state
 * is kept per thread and the test runner's own thread might already have some. Each body pairs a
 * successful set-up with a tear-down on the same thread. The context tests instead let a creator
 * build a context in a local block and destroy it before the block goes away.
 */
#include <barrier>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "velko/core/IMem.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRConstCreator.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/core/VelkoInit.h"
#include "velko/core/TYRObject.h"
#include "velko/core/TYRThreadHeapAlloc.h"
#include "velko/debug/ITYRDebug.h"

namespace {
// Changes just the size asked for and inherits the building of the context.
class SizedCreator : public TYRConstCreator {
 public:
  explicit SizedCreator(int size) : size_(size) {}
  int GetRequiredSize() override { return size_; }

 private:
  int size_;
};

// Runs the body on a fresh thread, so the per-thread state starts empty.
template <class F>
void OnNewThread(F body) {
  std::thread t(body);
  // The join comes before the return, so a body may use the caller's locals. A failed ASSERT
  // inside a body leaves that body alone, not the whole test.
  t.join();
}
}  // namespace

TEST(VelkoThreadSetUp, CreatorSizeLimitIs4096) {
  OnNewThread([] {
    SizedCreator tooBig(4097);
    try {
      TYRInitVelko(&tooBig, nullptr, 0, 0);
      ADD_FAILURE() << "no error";
    } catch (const char* text) {
      EXPECT_STREQ(text, "THREAD_STRAGE_SIZE is too small");
    }
    // The size is refused before anything is installed: neither a context nor a logger remains.
    // One byte less, 4096, is accepted.
    EXPECT_EQ(TYRGetConstObject(), nullptr);
    EXPECT_EQ(TYRThreadBlock::m_pLogger, nullptr);

    SizedCreator limit(4096);
    TYRInitVelko(&limit, nullptr, 0, 0);
    ASSERT_NE(TYRGetConstObject(), nullptr);
    EXPECT_EQ(TYRGetConstObject()->GetThreadMemSize(), 4096);
    EXPECT_TRUE(TYRTermVelko());
  });
}

TEST(VelkoThreadSetUp, TermWithoutSetUpReturnsFalse) {
  OnNewThread([] { EXPECT_FALSE(TYRTermVelko()); });
}

TEST(VelkoThreadSetUp, SetUpInstallsContextLoggerAndManagerOnce) {
  OnNewThread([] {
    // The size 1000 comes with a null block, so the manager is still put in a work area from the
    // heap, and the thread size reported is the creator's.
    TYRInitVelko(nullptr, nullptr, 1000, 0);
    ITYRConst* context = TYRGetConstObject();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(TYRThreadBlock::m_pLogger, context->GetLogger());
    ASSERT_NE(context->GetMMU(), nullptr);
    EXPECT_EQ(context->GetMMU(), TYRThreadBlock::m_pMem);
    // The manager lives at the start of the work area from the heap.
    EXPECT_EQ(static_cast<void*>(context->GetMMU()), context->GetWorkArea());
    EXPECT_EQ(context->GetThreadMemSize(), TYRConstCreator::kRequiredSize);

    IMem* mem = context->GetMMU();
    // A repeated set-up keeps the context and the manager, so pointers taken earlier stay valid.
    TYRInitVelko(nullptr, nullptr, 0, 0);  // nothing new the second time
    EXPECT_EQ(TYRGetConstObject(), context);
    EXPECT_EQ(TYRGetConstObject()->GetMMU(), mem);

    EXPECT_TRUE(TYRTermVelko());
    // Tear-down clears the thread's pointers as well, so nothing still points at the destroyed
    // objects.
    EXPECT_EQ(TYRGetConstObject(), nullptr);
    EXPECT_EQ(TYRThreadBlock::m_pMem, nullptr);
    EXPECT_EQ(TYRThreadBlock::m_pLogger, nullptr);
  });
}

TEST(VelkoThreadSetUp, CallerBlockTooSmallLeavesContextWithoutManager) {
  OnNewThread([] {
    alignas(16) unsigned char block[16];
    // The context is made before the manager, so it outlives the failure. The next call finds it
    // and adds the missing manager.
    EXPECT_THROW(TYRInitVelko(nullptr, block, 3, 0), std::bad_alloc);
    ASSERT_NE(TYRGetConstObject(), nullptr);
    EXPECT_EQ(TYRGetConstObject()->GetMMU(), nullptr);

    TYRInitVelko(nullptr, block, sizeof block, 0);  // the caller's block holds the manager
    EXPECT_EQ(static_cast<void*>(TYRGetConstObject()->GetMMU()), static_cast<void*>(block));
    // No work area is recorded for a caller's block. The block has to outlive the tear-down, as it
    // does here.
    EXPECT_EQ(TYRGetConstObject()->GetWorkArea(), nullptr);
    EXPECT_TRUE(TYRTermVelko());
  });
}

TEST(VelkoThreadSetUp, ThreadsKeepSeparateState) {
  // Results are copied out because the contexts end with their threads; the text is kept as a
  // string of its own for the same reason. Each thread fills its own element, read after the
  // joins.
  struct Seen {
    ITYRConst* context = nullptr;
    IMem* mem = nullptr;
    int lastNo = 0;
    std::u16string lastText;
  } seen[2];
  // Both threads are set up and have raised before either reads its state,
  // and both have read before either is torn down (so no block is reused
  // and a shared last error would show).
  std::barrier raised(2), read(2);
  auto run = [&seen, &raised, &read](int i) {
    TYRInitVelko(nullptr, nullptr, 0, 0);
    try {
      // The exception is thrown and swallowed, yet its number and text stay in the context. The
      // threads use 10 and 11.
      throw TYRException(10 + i, i == 0 ? u"first" : u"second");
    } catch (const TYRException&) {
    }
    raised.arrive_and_wait();
    seen[i].context = TYRGetConstObject();
    seen[i].mem = TYRThreadBlock::m_pMem;
    seen[i].lastNo = TYRGetConstObject()->GetLastExNo();
    seen[i].lastText = TYRGetConstObject()->GetLastExMsg();
    read.arrive_and_wait();
    TYRTermVelko();
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_NE(seen[0].context, seen[1].context);
  EXPECT_NE(seen[0].mem, seen[1].mem);
  EXPECT_EQ(seen[0].lastNo, 10);
  EXPECT_EQ(seen[0].lastText, u"first");
  EXPECT_EQ(seen[1].lastNo, 11);
  EXPECT_EQ(seen[1].lastText, u"second");
}

TEST(VelkoThreadSetUp, ProcessContextStaysWhenItsThreadIsTornDown) {
  OnNewThread([] {
    // The context is built directly in this block, so the block must be aligned, large enough and
    // alive until TYRTermVelko0 has run.
    alignas(16) static unsigned char processBlock[TYRConstCreator::kRequiredSize];
    TYRInitVelko0(processBlock);
    ITYRConst* process = TYRGetConstObject();
    ASSERT_EQ(static_cast<void*>(process), static_cast<void*>(processBlock));
    EXPECT_NE(TYRThreadBlock::m_pLogger, nullptr);

    TYRInitVelko(nullptr, nullptr, 0, 0);  // no creator: a manager in the process context
    EXPECT_EQ(TYRGetConstObject(), process);
    EXPECT_NE(process->GetMMU(), nullptr);
    // False because the context belongs to the process. The manager and the work area are removed
    // all the same.
    EXPECT_FALSE(TYRTermVelko());
    EXPECT_EQ(TYRGetConstObject(), process);
    EXPECT_EQ(process->GetMMU(), nullptr);
    EXPECT_EQ(process->GetWorkArea(), nullptr);

    // Without this the process context would remain for the tests that follow. It clears both the
    // thread's pointer and the process-wide one.
    TYRTermVelko0();
    EXPECT_EQ(TYRGetConstObject(), nullptr);
    EXPECT_EQ(TYRGetProcessConst(), nullptr);
  });
}

TEST(VelkoContext, SetLastErrorKeeps255Characters) {
  alignas(16) unsigned char block[TYRConstCreator::kRequiredSize];
  TYRConstCreator creator;
  ITYRConst* context = creator.Create(block);
  std::u16string text(300, u'x');
  // A length of 0 sets no limit of the caller's, so the cut at 255 applies; a length of 3 keeps
  // "abc" of "abcdef". A null text changes the number and leaves the text.
  context->SetLastError(7, text.c_str(), 0);
  EXPECT_EQ(std::u16string(context->GetLastExMsg()), text.substr(0, 255));
  context->SetLastError(8, u"abcdef", 3);
  EXPECT_EQ(std::u16string(context->GetLastExMsg()), u"abc");
  context->SetLastError(9, nullptr, 0);
  EXPECT_EQ(context->GetLastExNo(), 9);
  EXPECT_EQ(std::u16string(context->GetLastExMsg()), u"abc");
  EXPECT_EQ(creator.Create(nullptr), nullptr);
  delete context;  // destructor only: the block is ours
}

TEST(VelkoContext, UserTimeGrowsWithWork) {
  alignas(16) unsigned char block[TYRConstCreator::kRequiredSize];
  ITYRConst* context = TYRConstCreator().Create(block);
  int64_t before = context->GetUTime();
  // The volatile variable keeps the compiler from dropping the loop. Work stops once the time has
  // grown by 2000 or after 1000 rounds, and the check asks for half of that growth.
  volatile uint64_t sink = 0;
  for (int round = 0; round < 1000 && context->GetUTime() - before < 2000; ++round)
    for (uint64_t i = 0; i < 200000; ++i) sink = sink + i;
  EXPECT_GE(context->GetUTime() - before, 1000);
  EXPECT_STREQ(VelkoGetVersion(), "16.0.0.28 Oct 20 2016 13:16:02 Rls JP ");
  delete context;
}

TEST(VelkoContext, CopySharesTheLoggerWithoutDestroyingIt) {
  alignas(16) unsigned char block[TYRConstCreator::kRequiredSize];
  ITYRConst* context = TYRConstCreator().Create(block);
  context->SetLastError(4, u"abc", 0);
  {
    // The copy is destroyed at the closing brace, before the logger is used through the original
    // again.
    ITYRConst copy(*context);
    EXPECT_EQ(copy.GetLogger(), context->GetLogger());
    EXPECT_EQ(std::u16string(copy.GetLastExMsg()), u"abc");
  }
  EXPECT_GE(context->GetLogger()->GetLevel(), 0);  // still alive (ASan would report a use after free)
  delete context;
}

TEST(VelkoMemoryLimits, OversizedObjectsRaiseTheMemoryError) {
  struct Big : TYRObject {};
  struct Plain : TYRThreadHeapAlloc {};
  const size_t huge = size_t{1} << 33;
  try {
    // An array of 2 to the power 33 objects cannot be served. The language's own length check may
    // refuse it before the class's allocator is asked, so that exception is accepted too.
    delete[] new Big[huge];
    ADD_FAILURE() << "no exception";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 1);
  } catch (const std::bad_array_new_length&) {
  }
  EXPECT_THROW(delete[] new Plain[huge], TYRException);
}
