// Flat candidate records: made from engine records and back, made blank
// for a caller, and freed.
#include <cstring>

#include "engine/IEngineImp.h"
#include "engine/TYRFlatFrame.h"
#include "engine/TYRFlatRecords.h"
#include "jchar/table/TYRCellLists.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/text/ITYRUnicode.h"
#include "velko/text/TYRSjis.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/text/TYRSjis.h"

// Copies candidate records between the engine's own classes and a flat, chained record, in both
// directions and with Unicode or Shift-JIS codes, and also hands out blank flat records and frees
// them. On the way out MakeFlat copies one record, AppendList walks an engine chain and FlatChain
// keeps the order; the ToCandInf forms delete each engine record once its copy exists. On the way
// back the engine's factory creates each record, MakeEngineRecord fills it and MakeEngineList
// links them. Shift-JIS output is converted in place after the copy, Shift-JIS input code by code
// while the engine record is filled.
static_assert(offsetof(_TYR_CandInf, next) == velko::kFlatCandNextOffset);

namespace {
using TYR::tagITYRCandInf;

// Looks for a memory manager in a fixed order: the record's own if it is a TYRObject that has one,
// then the thread's, then one from IMem::Create().
IMem* MemoryOf(const tagITYRCandInf* record) {
  if (const auto* object = dynamic_cast<const TYRObject*>(record))
    if (object->GetMemory() != nullptr) return object->GetMemory();
  return TYRThreadBlock::m_pMem != nullptr ? TYRThreadBlock::m_pMem : IMem::Create();
}

const ITYRCandInfBase* BaseOf(const tagITYRCandInf* record) { return dynamic_cast<const ITYRCandInfBase*>(record); }

// A _TYRCandInf gives its successor through GetNextCand, other records through the plain next
// field; the run-time type decides, so both kinds of chain can be walked.
tagITYRCandInf* NextOf(const tagITYRCandInf* record) {
  if (const auto* r = dynamic_cast<const _TYRCandInf*>(record)) return r->GetNextCand();
  return record->next;
}

// Copies one record, which must not be null. Nothing here writes next, so the end of a flat chain
// relies on MemAlloc delivering zeroed memory.
_TYR_CandInfW* MakeFlat(const tagITYRCandInf* r) {
  auto* f = static_cast<_TYR_CandInfW*>(MemoryOf(r)->MemAlloc(sizeof(_TYR_CandInfW)));
  // Position and size are narrowed to 16 bits, so they must lie within -32768 to 32767 to survive
  // the copy.
  f->x = static_cast<int16_t>(r->Left());
  f->y = static_cast<int16_t>(r->Top());
  f->width = static_cast<int16_t>(r->Width());
  f->height = static_cast<int16_t>(r->Height());
  // The first zero code ends the candidates: codes A, B, 0, C give a flat record with A and B.
  for (int i = 0; i < TYR_CAND_MAX && r->cand[i].code != 0; ++i) {
    f->cand[i].code = r->cand[i].code;
    f->cand[i].value = r->cand[i].value;
  }
  if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog("0x%04x\n", r->cand[0].code);
  f->flags = r->inf;
  // The flat count field carries the engine's centre-of-rectangle value, which MakeEngineRecord
  // puts back with SetCenterOfRect. Records without the ITYRCandInfBase part have none to give.
  if (const ITYRCandInfBase* b = BaseOf(r)) f->count = b->GetCenterOfRect();
  f->valueB = static_cast<uint32_t>(r->attr2[1]);
  f->color = static_cast<uint32_t>(r->clr);
  f->fontSize = r->sz;
  f->effects = static_cast<uint32_t>(r->eff);
  f->x2 = r->lineRect.x;
  f->y2 = r->lineRect.y;
  f->width2 = r->lineRect.width;
  f->height2 = r->lineRect.height;
  // Points back at the source record without owning it, so it holds only while that record lives;
  // AppendList clears it when it deletes the source.
  f->engineRecord = const_cast<tagITYRCandInf*>(r);
  return f;
}

// Appends flat records to a chain kept by its head and tail.
struct FlatChain {
  _TYR_CandInfW* head = nullptr;
  _TYR_CandInfW* tail = nullptr;
  // With no tail yet the record becomes the head, otherwise the old tail links to it. The record's
  // own next is left alone, so it must already be null.
  void Add(_TYR_CandInfW* f) {
    (tail != nullptr ? tail->next : head) = f;
    tail = f;
  }
};

// Converts every record from `first` on; with `consume` each engine record
// is deleted once converted and its flat record keeps no pointer to it. A
// failure frees the flat records made (and, when consuming, the engine
// records not yet converted) and passes on.
void AppendList(FlatChain& chain, const tagITYRCandInf* first, bool consume) {
  for (const tagITYRCandInf* r = first; r != nullptr;) {
    // Read before anything else, because a consumed record is gone by the time the loop moves on.
    const tagITYRCandInf* following = NextOf(r);
    _TYR_CandInfW* f = nullptr;
    try {
      f = MakeFlat(r);
    } catch (...) {
      // The chain may already hold records of earlier lines; they go too, and the reset keeps the
      // caller's chain from pointing at freed memory.
      TYR2FreeCandInf(chain.head);
      chain = FlatChain{};
      // Starts at the record that failed, since the ones before it were deleted as they were
      // converted.
      if (consume) TYR2FreeCandInf(const_cast<tagITYRCandInf*>(r));
      throw;
    }
    chain.Add(f);
    if (consume) {
      f->engineRecord = nullptr;
      auto* record = const_cast<tagITYRCandInf*>(r);
      // The record leaves its engine chain before it is destroyed, so its neighbours keep no link
      // to it.
      if (auto* listed = dynamic_cast<_TYRCandInf*>(record)) listed->RemoveMe();
      ITYRCandInfBase::DestroyOne(record);
    }
    r = following;
  }
}

void ToShiftJis(_TYR_CandInf* f) {
  for (; f != nullptr; f = f->next)
    for (int i = 0; i < TYR_CAND_MAX && f->cand[i].code != 0; ++i)
      f->cand[i].code = static_cast<uint16_t>(TYRSjis::ToSjis(f->cand[i].code));
}

// Lets callers pass any line of a chain: the walk goes back to the first one. Null stays null.
ITYRCandLine* FirstLine(ITYRCandLine* line) {
  while (line != nullptr && line->GetPrev() != nullptr) line = static_cast<ITYRCandLine*>(line->GetPrev());
  return line;
}

ICandFactory* FactoryOf(TYR::TYREngine* engine) {
  auto* base = static_cast<IEngineBase*>(engine);
  ICandFactory* factory = base->GetCandFactory();
  if (factory == nullptr) TYR_THROW(2, u"CreateCandInf");
  return factory;
}

// Builds one engine record from a flat one; the flat record's next is not looked at, so linking is
// left to MakeEngineList.
tagITYRCandInf* MakeEngineRecord(ICandFactory* factory, const _TYR_CandInfW* f, bool shiftJis) {
  // The rectangle is given by its edges, not its size: x 10 and width 20 make a right edge of 30.
  const TYR::ITYRRect rect(f->x, f->y, f->x + f->width, f->y + f->height);
  const tagITYRCandInf shape(rect);
  tagITYRCandInf* r = factory->Create(shape, rect);
  if (r == nullptr) TYR_THROW(1, u"CreateCandInf");
  // Writes every slot, zero codes included, so nothing the factory put into the candidates
  // remains.
  for (int i = 0; i < TYR_CAND_MAX; ++i) {
    char16_t code = f->cand[i].code;
    // Zero marks an empty slot and must stay zero, so it bypasses the Shift-JIS conversion.
    if (shiftJis) code = code == 0 ? 0 : TYRSjis::ToUnicode(code);
    r->cand[i].Set(ITYRUnicode::ToDic(code), f->cand[i].value);
  }
  r->inf = f->flags;
  if (auto* b = dynamic_cast<ITYRCandInfBase*>(r)) b->SetCenterOfRect(f->count);
  r->attr2[0] = static_cast<int32_t>(f->valueA);
  r->attr2[1] = static_cast<int32_t>(f->valueB);
  r->attr1 = static_cast<int32_t>(f->valueC);
  r->clr = static_cast<int32_t>(f->color);
  r->sz = f->fontSize;
  // Copies a full font field, so faceName must be at least that long. The last byte is then forced
  // to zero in case the name filled the field without an end mark.
  std::memcpy(r->font, f->faceName, sizeof r->font);
  r->font[sizeof r->font - 1] = 0;
  r->eff = static_cast<int32_t>(f->effects);
  r->lineRect = _TYR_RECT{f->x2, f->y2, f->width2, f->height2};
  return r;
}

tagITYRCandInf* MakeEngineList(TYR::TYREngine* engine, _TYR_CandInfW* list, bool shiftJis) {
  if (engine == nullptr || list == nullptr) return nullptr;
  ICandFactory* factory = FactoryOf(engine);
  tagITYRCandInf* head = nullptr;
  _TYRCandInf* tail = nullptr;
  try {
    for (const _TYR_CandInfW* f = list; f != nullptr; f = f->next) {
      tagITYRCandInf* r = MakeEngineRecord(factory, f, shiftJis);
      auto* listed = dynamic_cast<_TYRCandInf*>(r);
      // Linking goes through AddNext, which needs _TYRCandInf records, so a list of more than one
      // depends on a factory that makes them.
      if (head == nullptr) head = r;
      else if (tail != nullptr && listed != nullptr) tail->AddNext(listed);
      tail = listed;
    }
  } catch (...) {
    TYR2FreeCandInf(head);
    throw;
  }
  return head;
}
}  // namespace

_TYR_CandInfW* CreateCandInf(const tagITYRCandInf* record) { return record != nullptr ? MakeFlat(record) : nullptr; }

_TYR_CandInfW* CreateCandInfList(const tagITYRCandInf* record) {
  FlatChain chain;
  AppendList(chain, record, false);
  return chain.head;
}

// Takes over the chain from this record on: the caller must not use those records afterwards, not
// even when an exception comes out.
_TYR_CandInfW* ToCandInf(const tagITYRCandInf* record) {
  FlatChain chain;
  AppendList(chain, record, true);
  return chain.head;
}

_TYR_CandInfW* CreateCandInfList(ITYRCandLine* lines) {
  FlatChain chain;
  for (ITYRCandLine* line = FirstLine(lines); line != nullptr; line = static_cast<ITYRCandLine*>(line->GetNext()))
    AppendList(chain, line->GetChars(), false);
  return chain.head;
}

_TYR_CandInfW* ToCandInf(ITYRCandLine* lines) {
  FlatChain chain;
  for (ITYRCandLine* line = FirstLine(lines); line != nullptr; line = static_cast<ITYRCandLine*>(line->GetNext())) {
    // The line gives up its characters before AppendList deletes them, so it is left without
    // pointers to dead records. The line objects themselves stay.
    AppendList(chain, line->GetAndEmptyChars(), true);
  }
  return chain.head;
}

_TYR_CandInf* CreateCandInfA(const tagITYRCandInf* record, bool keepUnicode) {
  _TYR_CandInf* f = CreateCandInf(record);
  if (!keepUnicode && f != nullptr) ToShiftJis(f);
  return f;
}

_TYR_CandInf* CreateCandInfListA(const tagITYRCandInf* record, bool keepUnicode) {
  _TYR_CandInf* f = CreateCandInfList(record);
  if (!keepUnicode) ToShiftJis(f);
  return f;
}

tagITYRCandInf* CreateCandInf(TYR::TYREngine* engine, _TYR_CandInfW* record) {
  if (engine == nullptr || record == nullptr) return nullptr;
  return MakeEngineRecord(FactoryOf(engine), record, false);
}

tagITYRCandInf* CreateCandInfList(TYR::TYREngine* engine, _TYR_CandInfW* list) {
  return MakeEngineList(engine, list, false);
}

// With keepCodes the codes are taken as they stand; without it they are read as Shift-JIS and
// turned into Unicode first.
tagITYRCandInf* CreateCandInfA(TYR::TYREngine* engine, _TYR_CandInf* record, bool keepCodes) {
  if (engine == nullptr || record == nullptr) return nullptr;
  return MakeEngineRecord(FactoryOf(engine), record, !keepCodes);
}

tagITYRCandInf* CreateCandInfListA(TYR::TYREngine* engine, _TYR_CandInf* list, bool keepCodes) {
  return MakeEngineList(engine, list, !keepCodes);
}

// --- Blank records and freeing ------------------------------------------------

_TYR_CandInfW* TYRCreateCandInf(void* handle) {
  if (handle == nullptr) return nullptr;
  try {
    return static_cast<_TYR_CandInfW*>(tyrflat::Base(handle)->GetMemory()->MemAlloc(sizeof(_TYR_CandInfW)));
  } catch (const TYR::ITYRException&) {
    return nullptr;
  }
}

// Gives n linked blank records or none at all: a failure part way frees those already made and
// answers null.
_TYR_CandInfW* TYRCreateCandInfN(void* handle, int n) {
  if (handle == nullptr || n <= 0) return nullptr;
  IMem* mem = tyrflat::Base(handle)->GetMemory();
  FlatChain chain;
  for (int i = 0; i < n; ++i) {
    _TYR_CandInfW* f = nullptr;
    try {
      f = static_cast<_TYR_CandInfW*>(mem->MemAlloc(sizeof(_TYR_CandInfW)));
    } catch (const TYR::ITYRException&) {
    }
    // Reached both when MemAlloc throws and when it answers null, as f is still null in either
    // case.
    if (f == nullptr) {
      for (_TYR_CandInfW* p = chain.head; p != nullptr;) {
        _TYR_CandInfW* next = p->next;
        mem->MemFree(p);
        p = next;
      }
      return nullptr;
    }
    chain.Add(f);
  }
  return chain.head;
}

extern "C" void TYRFreeCand(void* handle, _TYR_CandInfW* list) {
  tyrflat::TimeLine("TYRFreeCand", 30, 0);
  if (handle == nullptr) return;
  // A list shared with a table cell is dealt with by the first call; freeing it here as well would
  // release it twice.
  if (!TYRFreeSharedCellList(list)) TYR2FreeCandInf(list);
  tyrflat::TimeLine("TYRFreeCand", 30, 1);
}
