/*
 * Checks the memory manager: the blocks it hands out, how it reports a failing heap, where it may
 * be created, and its usage report. Tests on the fixture use the manager that thread set-up put in
 * the thread block; the others create one in a local block or take the process-wide one. Heap
 * failures are armed just before a call and used up by it. Several checks rely on the address
 * sanitizer to notice an access outside a block.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "thread_fixture.h"
#include "velko/core/IMem.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/MemFaultInjection.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"

using VelkoMemory = SetUpThread;

TEST_F(VelkoMemory, AllocRoundsUpToEightZeroBytes) {
  IMem* mem = TYRThreadBlock::m_pMem;
  // A request for 5 bytes yields 8, so the loop also reads bytes 5 to 7, which must be zero too.
  unsigned char* p = static_cast<unsigned char*>(mem->MemAlloc(5));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0) << i;  // ASan checks all 8 are ours
  mem->MemFree(p);
  // A size of zero still gives a block that has to be freed, while the three free functions accept
  // null.
  void* empty = mem->MemAlloc(0);
  EXPECT_NE(empty, nullptr);
  mem->MemFree(empty);
  mem->MemFree(nullptr);
  mem->MemAlignedFree(nullptr);
  TYR2MemFree(nullptr);
}

TEST_F(VelkoMemory, AlignedAllocIs32ByteAligned) {
  IMem* mem = TYRThreadBlock::m_pMem;
  // The sizes lie below, just under and above the alignment, and 4097 is not a multiple of it.
  // Filling the full size would expose a block that lost room to the alignment.
  for (unsigned size : {1u, 31u, 100u, 4097u}) {
    void* p = mem->MemAlignedAlloc(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << size;
    std::memset(p, 0xAB, size);
    mem->MemAlignedFree(p);
  }
}

TEST_F(VelkoMemory, ReallocKeepsContents) {
  IMem* mem = TYRThreadBlock::m_pMem;
  // A small block, and one large enough to be laid on huge pages.
  for (const unsigned size : {4u, 3u << 20}) {
    char* p = static_cast<char*>(mem->MemAllocNoInit(size));
    // The block becomes a string of size - 1 letters, so for 4 bytes it holds "xxx" and a
    // terminator. Its length after the growth by 65536 bytes then proves that the whole content
    // moved along.
    std::memset(p, 'x', size - 1);
    p[size - 1] = 0;
    p = static_cast<char*>(mem->MemRealloc(p, size + (1 << 16)));
    EXPECT_EQ(std::strlen(p), size - 1) << size;
    // Two bytes no longer hold the terminator, so the block must not be read as a string from here
    // on.
    p = static_cast<char*>(mem->MemRealloc(p, 2));
    EXPECT_EQ(p[0], 'x') << size;
    TYR2MemFree(p);  // the manager's blocks come from the run-time heap
  }
}

TEST_F(VelkoMemory, HeapFailureRaisesCodeOneAndSetsLastError) {
  IMem* mem = TYRThreadBlock::m_pMem;
  TYRGetConstObject()->SetLastError(0, nullptr, 0);
  using Op = void* (*)(IMem*);
  // The large request is listed beside the small one because big blocks are laid out differently.
  // Reallocating null is a plain allocation and must fail in the same way.
  const Op ops[] = {
      [](IMem* m) { return m->MemAlloc(16); },
      [](IMem* m) { return m->MemAllocNoInit(16); },
      [](IMem* m) { return m->MemAllocNoInit(3u << 20); },
      [](IMem* m) { return m->MemAlignedAlloc(16); },
      [](IMem* m) { return m->MemRealloc(nullptr, 16); },
  };
  for (Op op : ops) {
    // One failure is armed for each operation, and the last error is reset after each, so the code
    // 1 read in the handler comes from the operation just run.
    velko::InjectAllocationFailures(1);
    try {
      op(mem);
      ADD_FAILURE() << "no exception";
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 1);
      EXPECT_EQ(TYRGetConstObject()->GetLastExNo(), 1);
    }
    TYRGetConstObject()->SetLastError(0, nullptr, 0);
  }
  void* p = mem->MemAlloc(16);  // the injection is used up
  mem->MemFree(p);
}

TEST(VelkoMemoryManager, CreateInCallerBlock) {
  alignas(16) unsigned char block[64];
  try {
    // One byte too few raises an error, but a null block with a sufficient size just returns null.
    IMem::Create(IMem::Size() - 1, block, 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "bad allocation");
  }
  EXPECT_EQ(IMem::Create(IMem::Size(), nullptr, 0), nullptr);
  IMem* mem = IMem::Create(IMem::Size(), block, 0);
  EXPECT_EQ(static_cast<void*>(mem), static_cast<void*>(block));
  void* p = mem->MemAlloc(10);
  mem->MemFree(p);
  IMem::Destroy(mem);
  IMem::Destroy(nullptr);
  // Without arguments Create hands out the process-wide manager. A plain new is refused, so a
  // manager has to be placed in a block through Create.
  EXPECT_EQ(IMem::Create(), g_pMemoryMng);
  EXPECT_THROW(new IMem(), std::bad_alloc);
}

TEST(VelkoMemoryManager, ProcessFiguresAndFixedAnswers) {
  IMem* mem = IMem::Create();
  // The current figures are read before their peaks, so growth in between cannot make a peak look
  // too low.
  uint64_t size = mem->MemSize();
  EXPECT_GT(size, 0u);
  EXPECT_GE(mem->MemSizeMax(), size);
  uint64_t unit = mem->MemUnit();
  EXPECT_GT(unit, 0u);
  EXPECT_GE(mem->MemUnitMax(), unit);
  EXPECT_EQ(mem->MemUnitSize(), 512u);
  EXPECT_EQ(mem->MemAllSize(), 0u);
  EXPECT_EQ(mem->GetMode(), 0u);
}

TEST_F(VelkoMemory, MemInfoWritesTwoLinesAboveLevelOne) {
  std::string dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "meminfo-");
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/mem.txt";
  ITYRDebug* log = TYRGetConstObject()->GetLogger();
  log->SetOutput("");  // levels without a log file
  IMem* mem = TYRThreadBlock::m_pMem;

  log->SetLevel(1);
  // At level 1 the call returns 0 and writes no file, yet it still advances the report number.
  EXPECT_EQ(mem->MemInfo(path.c_str(), 7, nullptr), 0);
  EXPECT_FALSE(platform::FileExists(path));

  log->SetLevel(2);
  mem->MemInfo(path.c_str(), 7, nullptr);
  std::ifstream in(path);
  std::string list, phys, extra;
  std::getline(in, list);
  std::getline(in, phys);
  // A failing third read proves that the report has exactly two lines.
  EXPECT_FALSE(std::getline(in, extra));
  int n1 = 0, n2 = 0, tag = 0;
  long cur = 0, peak = 0;
  // Four conversions must succeed: the report number, the current and peak figures, and the
  // caller's tag 7. Both lines carry the same report number.
  ASSERT_EQ(std::sscanf(list.c_str(), "List, %d,---,%ld,%ld, %d", &n1, &cur, &peak, &tag), 4) << list;
  EXPECT_EQ(tag, 7);
  EXPECT_GE(peak, cur);
  ASSERT_EQ(std::sscanf(phys.c_str(), "Phys, %d,---,%ld,%ld, %d", &n2, &cur, &peak, &tag), 4) << phys;
  EXPECT_EQ(n1, n2);
  EXPECT_GE(n1, 2);  // the silent call counted too

  // A second report replaces the first; a link at the path is not followed.
  mem->MemInfo(path.c_str(), 8, nullptr);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  // Two line ends, not four, show that the second report did not append to the first.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  std::string target = dir + "/target.txt", link = dir + "/link.txt";
  ASSERT_TRUE(platform::WriteFileAtomic(target, "keep"));
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  mem->MemInfo(link.c_str(), 9, nullptr);
  ASSERT_TRUE(platform::ReadWholeFile(target, &text));
  EXPECT_EQ(text, "keep");
  log->SetLevel(0);
  platform::DeleteTree(dir);
}
