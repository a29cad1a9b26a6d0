// The partial engines and their creators: the native engine and the table
// engine made outside the language choice of the engine creator, configured
// from the process mode as every engine is.
#include "engine/native/EnginePartialCreators.h"

#include <chrono>

#include "engine/IEngineFamily.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"

namespace {
long long Microseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since).count();
}

void TimeLog(const char* format, long long value = 0) {
  if (ITYRDebug* log = TYRLoggerAbove(0)) log->FLog(format, value);
}

// Makes an engine with make(), then initialises and configures it as the
// engine creator does.
template <class Make>
TYR::TYREngine* CreatePartial(tagTYRLanguageID lang, const char* begin, const char* engineBegin,
                              const char* engineEnd, const char* end, Make make) {
  const auto start = std::chrono::steady_clock::now();
  TimeLog(begin);
  tagTYRProcMode mode;
  TYR::TYREngineCreator::GetProcessMode(mode);
  TimeLog(engineBegin);
  const auto built = std::chrono::steady_clock::now();
  TYR::TYREngine* engine = make(mode);
  TimeLog(engineEnd, Microseconds(built));
  TYR::TYREngineCreator::Configure(engine, lang, mode);
  TimeLog(end, Microseconds(start));
  return engine;
}
}  // namespace

IEngineCreatorPartial::~IEngineCreatorPartial() = default;
IEngineCreatorPartialNoRcg::~IEngineCreatorPartialNoRcg() = default;

TYR::TYREngine* IEngineCreatorPartial::Create(tagTYRLanguageID lang, void* extra, void*, int) {
  return CreatePartial(lang, ",MTime, CPCreate, 005, 0\n", ",MTime, EngP, 007, 0\n", ",MTime, EngP, 007, 1, %lld\n",
                       ",MTime, CPCreate, 005, 1, %lld\n", [&](tagTYRProcMode& mode) -> TYR::TYREngine* {
                         return new (TYRThreadBlock::m_pMem) IEnginePartial(lang, &mode, extra, nullptr);
                       });
}

TYR::TYREngine* IEngineCreatorPartialNoRcg::Create(tagTYRLanguageID lang, void*, void* spare, int) {
  return CreatePartial(lang, ",MTime, CPNCreate, 004, 0\n", ",MTime, EngPN, 006, 0\n", ",MTime, EngPN, 006, 1, %lld\n",
                       ",MTime, CPNCreate, 004, 1, %lld\n", [&](tagTYRProcMode& mode) -> TYR::TYREngine* {
                         return new (TYRThreadBlock::m_pMem) IEnginePartialNoRcg(lang, &mode, spare);
                       });
}

IListElm* IEnginePartial::TranslateToLine(IListElm** head, TYR::tagITYRCandInf* list, int type) {
  auto* records = dynamic_cast<_TYRCandInf*>(list);
  // Records of no size where a line begins are dropped.
  bool lineStart = true;
  for (_TYRCandInf* r = records; r != nullptr;) {
    _TYRCandInf* next = r->GetNextCand();
    if (lineStart && !r->IsCR() && (r->Width() <= 0 || r->Height() <= 0)) {
      if (r == records) records = next;
      r->RemoveMe();
      ITYRCandInfBase::DestroyOne(r);
    } else {
      lineStart = r->IsCR();
    }
    r = next;
  }
  if (records == nullptr) return nullptr;
  return CutIntoLines(head, records, type);
}
