// Engine creation and release, the process mode, and the thread and process
// start-up of the library.
//
// Every engine belongs to the thread that made it, at most two engines a
// thread. A thread's base-library context (memory manager, logger, constant
// root) is set up by its first engine and torn down after its last, or when
// a failed creation leaves it none. The process mode is one process-wide
// record, copied in and out under a busy flag; every new engine is
// configured from the stored copy, engines made earlier keep their
// settings. The process start-up (TyrOcrInitializer0) is one explicit,
// thread-safe function that every creation calls first.
#pragma once
#include <cstdint>

#include "engine/TYREngine.h"

class TYRConstCreator;

namespace TYR {

class DLL_EXPORT TYREngineCreator {
 public:
  TYREngineCreator() = default;
  TYREngineCreator(const TYREngineCreator& other) = default;
  virtual ~TYREngineCreator();

  // An engine for the calling thread: null with the error text "Thread has
  // already engine" when the thread holds two; failures are thrown. extra
  // goes to the native engine, memSize and memBlock place the thread's
  // memory manager, version is the interface version wanted (0 means
  // 0x10000000; the three older versions get a facade).
  virtual TYREngine* GetEngine(tagTYRLanguageID lang, void* extra, int memSize, void* memBlock, int version);
  virtual TYREngine* GetEngine(tagTYRLanguageID lang, int version);

  // Releases an engine or facade handle: 0, or the code of an engine
  // exception met on the way; the thread's engine count goes down in every
  // case (null changes nothing). memArea receives the memory figure.
  static int ReleaseEngine(TYREngine* engine, unsigned* memArea);
  static int ReleaseEngine(TYREngine* engine);
  // The calling thread's last creation error text.
  static const char* GetErrorMessage();
  static void GetDefProcessMode(tagTYRProcMode& mode);
  static void GetProcessMode(tagTYRProcMode& mode);
  // Code 2 for a size class, post-processing mode or option value out of
  // range; the stored mode is then unchanged.
  static void SetProcessMode(const tagTYRProcMode& mode);

  // Initialises a new engine and, for a language other than 0, applies the
  // process mode's switches; the engine is deleted when that fails.
  static void Configure(TYREngine* handle, tagTYRLanguageID lang, const tagTYRProcMode& mode);

  static const tagTYRProcMode c_DefaultMode;
  static const int c_nMaxImageSize = 13015248;

 protected:
  virtual TYREngine* Create(tagTYRLanguageID lang, void* extra, void* spare, int version);
  virtual TYREngine* Generate(tagTYRLanguageID lang, tagTYRProcMode* mode, void* extra, void* spare);
};

class DLL_EXPORT TYREngineFactory {
 public:
  TYREngineFactory(const TYREngineFactory& other) = default;

  // Version 0: the handle is a 0x10000000 facade.
  static TYREngine* GetEngine(tagTYRLanguageID lang);
  static TYREngine* GetEngine(tagTYRLanguageID lang, int version);
  static int ReleaseEngine(TYREngine* engine);
  static void GetDefProcessMode(tagTYRProcMode& mode);
  static void GetProcessMode(tagTYRProcMode& mode);
  static void SetProcessMode(const tagTYRProcMode& mode);

 private:
  TYREngineFactory() = default;
  virtual ~TYREngineFactory();
};

}  // namespace TYR

// The processor record: logical processor count, then feature bits (0x01
// SSE, 0x02 SSE2, 0x04 SSE3, 0x08 SSE4.1, 0x10 SSE4.2, 0x20 AVX, 0x40 AVX2).
struct tyrcpuid {
  uint8_t count;
  uint8_t features;
};
static_assert(sizeof(tyrcpuid) == 2);

DLL_EXPORT void cpuCheck();
DLL_EXPORT tyrcpuid& TYRGetCPUID();
DLL_EXPORT bool& TYRIsAVX();

// Sets the calling thread up (keeping an existing context) and publishes
// its logger and memory manager in the thread block.
DLL_EXPORT void TYRInitThread(TYRConstCreator* creator, void* block, int size, int maxImageSize);
DLL_EXPORT void TYRInitThread0(void* constRoot);
// final false: the thread's last engine is gone; true: process end.
DLL_EXPORT void TYRTermThread(bool final);
// The once-per-process start-up; later calls return at once.
DLL_EXPORT void TyrOcrInitializer0();
