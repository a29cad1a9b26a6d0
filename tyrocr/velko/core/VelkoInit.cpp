/*
 * Sets up and tears down the engine's process state and thread state. Loading the library creates
 * the process memory manager; TYRInitVelko0 then makes one shared context, and TYRInitVelko gives
 * a thread its own context where needed, plus a memory manager. TYRTermVelko undoes the thread's
 * part and TYRTermVelko0 deletes the shared context. g_processConst has no lock, so process set-up
 * and tear-down must not overlap with other calls here.
 */
#include "velko/core/VelkoInit.h"

#include "velko/crash/CSEHException.h"

#include <cstdlib>

#include "platform/crash_report.h"

#include "velko/core/IMem.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRConstCreator.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"

namespace {
constexpr int kThreadStorageSize = 4096;
ITYRConst* g_processConst = nullptr;

// Built on first use, so it does not depend on the order of static initialisers.
TYRConstCreator& DefaultCreator() {
  static TYRConstCreator creator;
  return creator;
}

void ClearThreadContext() {
  TYRThreadBlock::m_pConst = nullptr;
  TYRThreadBlock::m_pLogger = nullptr;
}

// Runs the start-up first among the library's static initialisers.
struct VelkoStartup {
  VelkoStartup() { VelkoInitializer0(false); }
} g_startup __attribute__((init_priority(101)));
}  // namespace

void VelkoInitializer0(bool refresh) {
  // The design sets the C locale to Japanese here; the text converters use
  // the platform's code page 932 tables instead, so nothing depends on it.
  if (g_pMemoryMng == nullptr) {
    CSEHException::InitEventLog();
    g_pMemoryMng = IMem::Create();
  } else if (refresh) {
    CSEHException::InitEventLog();  // libraries loaded since are listed now
  }
}

const char* VelkoGetVersion() { return "16.0.0.28 Oct 20 2016 13:16:02 Rls JP "; }

ITYRConst* TYRGetProcessConst() { return g_processConst; }

void TYRInitVelko0(void* block) {
  // A repeated call changes nothing, so a second thread does not receive the shared context this
  // way.
  if (g_processConst != nullptr) return;
  ITYRConst* context = nullptr;
  try {
    context = DefaultCreator().Create(block);
    g_processConst = context;
    TYRThreadBlock::m_pConst = context;
    TYRThreadBlock::m_pLogger = context != nullptr ? context->GetLogger() : nullptr;
  } catch (...) {
    if (context != nullptr) delete context;
    g_processConst = nullptr;
    ClearThreadContext();
    throw;
  }
}

void TYRInitVelko(TYRConstCreator* creator, void* block, int size, int) {
  ITYRConst* context = TYRThreadBlock::m_pConst;
  // A thread on the shared context gets its own only when the caller brings a creator; otherwise
  // it keeps the shared one. A thread that already has its own context goes straight on to the
  // manager step.
  if (context == nullptr || (context == g_processConst && creator != nullptr)) {
    TYRConstCreator* maker = creator != nullptr ? creator : &DefaultCreator();
    int required = maker->GetRequiredSize();
    if (required > kThreadStorageSize) throw "THREAD_STRAGE_SIZE is too small";
    if (required < 0) required = 0;
    // The thread has no manager of its own yet, so this block comes from the process manager and
    // must go back there.
    IMem* process = IMem::Create();
    void* threadMem = process->MemAllocNoInit(static_cast<unsigned>(required));
    ITYRConst* made = nullptr;
    try {
      made = maker->Create(threadMem);
      if (made == nullptr) throw "failed to create the thread context.";
      TYRThreadBlock::m_pConst = made;
      made->SetThreadMem(threadMem, required);
      TYRThreadBlock::m_pLogger = made->GetLogger();
    } catch (...) {
      if (made != nullptr) delete made;
      ClearThreadContext();
      process->MemFree(threadMem);
      throw;
    }
    context = made;
  }

  if (context->GetMMU() == nullptr) {
    IMem* installed = nullptr;
    try {
      if (block == nullptr) {
        // A negative or zero request still leaves room for IMem::Size() bytes.
        size = (size > 0 ? size : 0) + IMem::Size();
        block = std::malloc(static_cast<size_t>(size));
        if (block == nullptr) throw "failed to alloc memory.";
        // Only a block allocated here becomes the work area. One passed in by the caller is not
        // recorded, so TYRTermVelko does not free it.
        context->SetWorkArea(block);
      }
      installed = IMem::Create(size, block, 0);
      context->SetMMU(installed);
    } catch (...) {
      if (void* area = context->GetWorkArea()) {
        context->SetWorkArea(nullptr);
        std::free(area);
      }
      if (installed != nullptr) {
        context->SetMMU(nullptr);
        IMem::Destroy(installed);
      }
      throw;
    }
  }
  // The design installs TransSEHtoCEH as the thread's fault translator here.
  // Faults are not translated on Linux; the thread gets the alternate
  // signal stack on which the crash report runs, also after an overflow.
  platform::EnsureAlternateSignalStack();
}

bool TYRTermVelko() {
  ITYRConst* context = TYRThreadBlock::m_pConst;
  if (context == nullptr) return false;
  if (IMem* mem = context->GetMMU()) {
    // The manager was created on the work area, so it is detached and destroyed before that memory
    // is freed below.
    context->SetMMU(nullptr);
    IMem::Destroy(mem);
  }
  if (void* area = context->GetWorkArea()) {
    context->SetWorkArea(nullptr);
    std::free(area);
  }
  // The shared context outlives this call and stays set on the thread; false tells the caller that
  // no context was deleted.
  if (context == g_processConst) return false;
  // Fetched first because the pointer is kept in the context, which is deleted before its block is
  // freed.
  void* threadMem = context->GetThreadMem();
  delete context;
  ClearThreadContext();
  IMem::Create()->MemFree(threadMem);
  return true;
}

void TYRTermVelko0() {
  if (g_processConst == nullptr) return;
  // Only the calling thread's pointers are cleared, so other threads must have stopped using the
  // shared context.
  if (TYRThreadBlock::m_pConst == g_processConst) ClearThreadContext();
  delete g_processConst;
  g_processConst = nullptr;
}
