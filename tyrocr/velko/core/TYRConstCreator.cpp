/*
 * Lays out a context and its logger in one caller-provided block, context first, and starts the
 * logger once both exist.
 */
#include "velko/core/TYRConstCreator.h"

#include "velko/core/ITYRConst.h"
#include "velko/debug/TYRDebugSerial.h"
#include "velko/tools/tools.h"

namespace {
// The logger lives after the room of the context.
constexpr size_t kLoggerOffset = (sizeof(ITYRConst) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                 alignof(std::max_align_t);
static_assert(kLoggerOffset + sizeof(TYRDebugSerial) <= TYRConstCreator::kRequiredSize,
              "a context and its logger must fit in the required size");
}  // namespace

TYRConstCreator::~TYRConstCreator() = default;

int TYRConstCreator::GetRequiredSize() { return kRequiredSize; }

ITYRConst* TYRConstCreator::Create(void* block) {
  if (block == nullptr) return nullptr;
  char* base = static_cast<char*>(block);
  // Built before the context, whose constructor takes the logger pointer. The offset is a multiple
  // of the strictest standard alignment, so the logger is aligned only if the block is.
  TYRDebugSerial* logger = new (base + kLoggerOffset) TYRDebugSerial();
  ITYRConst* context = new (base) ITYRConst(logger);
  char name[260];
  tools::GetTmpFileName(name, "KWEL", ".log");
  logger->InitInstance(-1, name);
  return context;
}
