// TYRConstCreator: builds a thread context and its logger in one block.
// A caller may pass a creator of its own to TYRInitVelko to size and build
// contexts differently. Creators are plain objects (Memory rule of
// TYRThreadHeapAlloc.h); the default one is a static object.
#pragma once
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class ITYRConst;

class DLL_EXPORT TYRConstCreator : public TYRThreadHeapAlloc {
 public:
  virtual ~TYRConstCreator();
  // The bytes Create needs: 3200 (the context and its logger fit in it).
  virtual int GetRequiredSize();
  // Builds the logger after the room of the context, then the context at
  // the start of the block, and starts the logger with the thread's log
  // file name. A null block gives null.
  virtual ITYRConst* Create(void* block);

  static constexpr int kRequiredSize = 3200;
};
