// The managed-caller interface's layout, tables, recognition and result
// reading, and the recognition scopes of the "Ex" functions: objects on the
// stack that set the engine's class mask and target characters for one call
// and undo them when the call ends.
#include <cstring>
#include <string>

#include "engine/IEngineFamily.h"
#include "engine/TYRFlatCS.h"
#include "engine/TYRFlatFrame.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/TYRTableRecords.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/geometry/ITYRRect.h"

using namespace tyrflat;

namespace {
// The layout analyser's warning that it found no region.
constexpr int kNoRegion = 256;
// The engine's warning that nothing was recognised.
constexpr int kNothingRecognised = 514;

// "SetTargetChar(), Bad Char, char='<c>', pos=<n>".
[[noreturn]] void RefusedChar(const char16_t* what, const char16_t* chars, int position) {
  // Builds the text that ends up in the caller's message. With chars "AB#" and position 3 after
  // SetTargetChar() it reads: SetTargetChar(), Bad Char, char='#', pos=3.
  std::u16string text = what;
  text += u", Bad Char, char='";
  // Positions count from 1, hence the minus one; a position below 1 would index before the string
  // and leaves the quotes empty.
  if (position >= 1) text += chars[position - 1];
  text += u"', pos=";
  // std::to_string gives narrow characters, and its digits can be widened one by one.
  for (char c : std::to_string(position)) text += static_cast<char16_t>(c);
  throw TYRException(TYR_ERR_REFUSED_CHAR, text.c_str());
}

// The restrictions of one recognition: class mask, targets, untargets.
struct Restrictions {
  // Both strings are copies, so the scopes below do not depend on the caller's buffers once this
  // object is built.
  unsigned mask;
  std::u16string targets;
  std::u16string untargets;
  // A null pointer or a count of zero or less gives an empty string, and the scopes make no engine
  // call for an empty string. The count rules, so the caller's text needs no terminator.
  explicit Restrictions(const _TYR_RECOG_PARAM& p)
      : mask(static_cast<unsigned>(p.classMask)),
        targets(p.targets != nullptr && p.targetCount > 0 ? std::u16string(p.targets, p.targetCount) : u""),
        untargets(p.untargets != nullptr && p.untargetCount > 0 ? std::u16string(p.untargets, p.untargetCount) : u"") {}
};

// Scope for one recognition with printed-text restrictions: the constructor applies them,
// Recognise runs under them and the destructor resets them. Objects must live no longer than the
// call, because the settings belong to the shared engine.
class RecogBase {
 public:
  RecogBase(void* handle, const Restrictions& r, bool flag) : m_handle(handle), m_flag(flag) {
    TYR::TYREngine* e = Engine(handle);
    // The mask is set before the try block, so if this call itself throws there is no Undo.
    e->SetClass(r.mask);
    try {
      // A result above 0 is the 1-based position of a refused character. It becomes an exception,
      // so the recognition never runs with only part of the restrictions.
      if (!r.targets.empty())
        if (const int pos = e->SetTargetChar(r.targets.data(), static_cast<int>(r.targets.size())); pos > 0)
          RefusedChar(u"SetTargetChar()", r.targets.data(), pos);
      if (!r.untargets.empty())
        if (const int pos = e->UnsetTargetChar(r.untargets.data(), static_cast<int>(r.untargets.size())); pos > 0)
          RefusedChar(u"UnsetTargetChar()", r.untargets.data(), pos);
    } catch (...) {
      // A destructor does not run for an object whose constructor threw, so the settings made so
      // far must be reset here before the exception goes on.
      Undo();
      throw;
    }
  }
  // Runs after a derived destructor, so RecogCell gives its table back first and the restrictions
  // are reset afterwards.
  virtual ~RecogBase() { Undo(); }
  // A copy would reset the engine a second time, possibly in the middle of another recognition, so
  // copying is ruled out.
  RecogBase(const RecogBase&) = delete;
  RecogBase& operator=(const RecogBase&) = delete;
  virtual TYR::tagITYRCandInf* Recognise() = 0;

 protected:
  void* m_handle;
  // Handed unchanged to the engine's recognition call; each caller derives it in its own way.
  bool m_flag;

 private:
  // Sets a fixed state, every class bit on and no target characters, and not the values from
  // before the scope. A mask set earlier through TYRSetClassCS is therefore no longer in force
  // after an Ex call. Engine exceptions are swallowed because this runs in destructors, perhaps
  // during unwinding, where a second exception would end the process.
  void Undo() noexcept {
    try {
      Engine(m_handle)->SetClass(0xFFFFFFFFu);
      Engine(m_handle)->SetTargetChar(nullptr, 0);
    } catch (const TYR::ITYRException&) {
    }
  }
};

class RecogText : public RecogBase {
 public:
  RecogText(void* handle, const Restrictions& r, const TYR::ITYRRect& rect, bool flag)
      : RecogBase(handle, r, flag), m_rect(rect) {}
  // Passes the address of the member, so the rectangle stays valid for the whole engine call.
  TYR::tagITYRCandInf* Recognise() override { return Engine(m_handle)->RecogPartImage(&m_rect, m_flag, nullptr); }

 private:
  TYR::ITYRRect m_rect;
};

// Lends the table to the engine's table part for the call (engines without
// one answer 0x10000) and gives the table set before back afterwards.
class RecogCell : public RecogBase {
 public:
  RecogCell(void* handle, const Restrictions& r, TYR_TABLECTL* table, TYR_Cell* cell, bool flag)
      : RecogBase(handle, r, flag), m_cell(cell) {
    // If this or the next line throws, the base part is already complete and its destructor resets
    // the restrictions. The RecogCell destructor does not run then, so it never meets a null
    // m_tables.
    m_tables = TYRTableEngineOf(Engine(handle), u"RecogCell");
    // SetTblInf returns the table that was set before. The const_cast is needed only because that
    // table is later passed back through a non-const parameter.
    m_kept = const_cast<TYR_TABLECTL*>(m_tables->SetTblInf(table));
  }
  ~RecogCell() override {
    try {
      // The caller's table is only lent. Putting the earlier one back keeps the engine from
      // pointing at a table the caller may free after the call.
      m_tables->SetTblInf(m_kept);
    } catch (const TYR::ITYRException&) {
    }
  }
  TYR::tagITYRCandInf* Recognise() override { return Engine(m_handle)->RecogCell(m_cell, m_flag); }

 private:
  // Must be a cell of the table lent in the constructor; TYRRecogCellExCS ensures this by finding
  // the cell in that same table.
  TYR_Cell* m_cell;
  IEngineTbl* m_tables = nullptr;
  TYR_TABLECTL* m_kept = nullptr;
};

// The handwriting counterpart of RecogBase, kept apart from it because the engine has separate
// Hand setters for mask and characters. The printed-text settings are not touched.
class RecogHand {
 public:
  RecogHand(void* handle, const Restrictions& r, const TYR::ITYRRect& rect, bool flag)
      : m_handle(handle), m_rect(rect), m_flag(flag) {
    TYR::TYREngine* e = Engine(handle);
    e->HandSetClass(r.mask);
    try {
      if (!r.targets.empty())
        if (const int pos = e->HandSetTargetChar(r.targets.data(), static_cast<int>(r.targets.size())); pos > 0)
          RefusedChar(u"HandSetTargetChar()", r.targets.data(), pos);
      if (!r.untargets.empty())
        if (const int pos = e->HandUnsetTargetChar(r.untargets.data(), static_cast<int>(r.untargets.size())); pos > 0)
          RefusedChar(u"HandUnsetTargetChar()", r.untargets.data(), pos);
    } catch (...) {
      // As in RecogBase, the destructor will not run after a throw here, so the reset has to be
      // explicit.
      Undo();
      throw;
    }
  }
  ~RecogHand() { Undo(); }
  RecogHand(const RecogHand&) = delete;
  RecogHand& operator=(const RecogHand&) = delete;
  TYR::tagITYRCandInf* Recognise() { return Engine(m_handle)->HandRecogLine(&m_rect, m_flag); }

 private:
  // Resets to all classes and no target characters on the handwriting side, again without letting
  // an engine exception out of the destructor.
  void Undo() noexcept {
    try {
      Engine(m_handle)->HandSetClass(0xFFFFFFFFu);
      Engine(m_handle)->HandSetTargetChar(nullptr, 0);
    } catch (const TYR::ITYRException&) {
    }
  }
  void* m_handle;
  TYR::ITYRRect m_rect;
  bool m_flag;
};

}  // namespace

void tyrflat::CopyRecogMessage(_TYR_RECOG_PARAM* params, const TYR::ITYRException& e) {
  // Clearing the whole field first removes an earlier message and supplies the terminator, since
  // the loop copies no zero.
  std::memset(params->message, 0, sizeof params->message);
  const char16_t* text = e.ToString();
  // Stops one unit short of kTYRRecogMessageUnits, so a longer text is cut and still ends in zero.
  // A null text leaves the message empty.
  for (int i = 0; text != nullptr && text[i] != 0 && i < kTYRRecogMessageUnits - 1; ++i) params->message[i] = text[i];
}

namespace {
// Runs an "Ex" recognition: 514 (nothing recognised) counts as success when
// allowEmpty, any other engine exception leaves its text in the message. A
// failed allocation is the memory exception (code 1).
template <class MakeAndRun>
int RunEx(_TYR_RECOG_PARAM* params, bool allowEmpty, MakeAndRun&& run) {
  try {
    // The scope object is built inside run, so a refused character is caught here too. Unwinding
    // destroys the scope before a handler starts, which means the engine is already reset when the
    // message is copied.
    run();
  } catch (const TYR::ITYRException& e) {
    // Returns without touching the message. The assignment to the caller's output was never
    // reached, so it keeps the null it was given beforehand.
    if (allowEmpty && e.No() == kNothingRecognised) return TYR_OK;
    CopyRecogMessage(params, e);
    return e.No();
  } catch (const std::bad_alloc&) {
    // Building the exception by hand gives a failed allocation the same path as an engine error: a
    // text in the message and a number as status.
    const TYRException memory(1);
    CopyRecogMessage(params, memory);
    return memory.No();
  }
  // Success does not clear the message, so callers must go by the status and not by the text.
  return TYR_OK;
}

// The cell of entry (row, column): null for an entry outside the table or
// without a cell.
TYR_Cell* CellAt(const TYR_TABLECTL* table, int row, int column, bool* outside) {
  *outside = true;
  const _TYR_lineList* rows = table->hLines;
  // The row is tested against the list's own count and against kTYRMaxLines, so a count larger
  // than the array cannot lead past its end. Columns get the same double test below.
  if (rows == nullptr || row < 0 || row >= rows->count || row >= kTYRMaxLines) return nullptr;
  const _TYR_lineTable* line = rows->line[row];
  if (line == nullptr || column < 0 || column >= line->count || column >= kTYRMaxSegments) return nullptr;
  *outside = false;
  // From here on the entry exists, so a null result means an entry without a cell and not a wrong
  // index.
  const TYR_line* seg = line->seg[column];
  return seg != nullptr ? seg->cell : nullptr;
}

// The common start of the two cell readers: clears out, finds the cell and
// fills the type and rectangle outputs. 2 for an entry outside the table.
int FindCell(TYR::tagITYRCandInf** out, _TYR_RECT* cellRect, int* type, TYR_TABLECTL* table, int row, int column,
             TYR_Cell** cell) {
  *out = nullptr;
  bool outside = false;
  *cell = CellAt(table, row, column, &outside);
  // The only error of this function. Callers test the cell as well, because success alone does not
  // promise one.
  if (outside) return TYR_ERR_ARGUMENT;
  // An entry without a cell is a success: *out is null, while type and cellRect keep the caller's
  // values. Otherwise both are filled below. Cell positions are relative to the table, so with
  // table x 100 and cell x 20 the rectangle starts at 120.
  if (*cell == nullptr) return TYR_OK;
  *type = (*cell)->direction;
  *cellRect = _TYR_RECT{static_cast<int16_t>((*cell)->x + table->x), static_cast<int16_t>((*cell)->y + table->y),
                        (*cell)->width, (*cell)->height};
  return TYR_OK;
}
}  // namespace

// Layout and tables.

extern "C" int TYRRecogLayoutCS(void* handle, _TYR_REGN** out, _TYR_RECT* area, tagTYRLayoutMode mode) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
    _TYR_REGN* list = nullptr;
    int status = TYRRecogLayout(handle, area, &list, mode);
    // Finding no region is an ordinary result for an empty page, so it is turned into success with
    // a null list. Other statuses are passed through.
    if (status == kNoRegion) {
      status = TYR_OK;
      list = nullptr;
    }
    *out = list;
    return status;
  });
}

extern "C" void TYRFreeRegionCS(void* handle, _TYR_REGN* list) {
  CSFrameVoid([&] { TYRFreeRegion(handle, list); });
}

extern "C" int TYRLayoutIteratorCS(void*, _TYR_REGN** cursor, int* rect, int* kind, int* vertical) {
  return CSFrame([&]() -> int {
    if (cursor == nullptr || rect == nullptr || kind == nullptr || vertical == nullptr) return TYR_ERR_ARGUMENT;
    const _TYR_REGN* region = *cursor;
    // The end of the list also answers TYR_OK and writes nothing, so the caller must test *cursor
    // before each call to know when to stop.
    if (region == nullptr) return TYR_OK;
    // rect is declared as int* but receives the bytes of one _TYR_RECT, so it must point to at
    // least that much room. A region without a rectangle leaves it unchanged.
    if (region->rect != nullptr) std::memcpy(rect, region->rect, sizeof(_TYR_RECT));
    *vertical = region->kind == 1 ? 1 : 0;
    // Kinds 0 and 1 both become 6 and differ only in *vertical, which is 1 for kind 1. Kinds 2 to
    // 5 keep their number and other values give -1. The cursor then moves on, so the caller should
    // keep the head of the list separately for TYRFreeRegionCS.
    if (region->kind == 0 || region->kind == 1)
      *kind = 6;
    else if (region->kind >= 2 && region->kind <= 5)
      *kind = region->kind;
    else
      *kind = -1;
    *cursor = region->next;
    return TYR_OK;
  });
}

extern "C" int TYRRecogTblStructureCS(void* handle, int* rows, TYR_TABLECTL** table, _TYR_RECT* area) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || rows == nullptr || table == nullptr) return TYR_ERR_ARGUMENT;
    TYR_TABLECTL* made = nullptr;
    const int status = TYRRecogTblStructure(handle, area, &made);
    // Both outputs are written only on success. A null table or one without row lines reports 0
    // rows, so a loop over the rows does nothing.
    if (status == 0) {
      *table = made;
      *rows = made != nullptr && made->hLines != nullptr ? made->hLines->count : 0;
    }
    return status;
  });
}

// A row outside the table gives 2.
extern "C" int TYRColorTableColCS(int* count, TYR_TABLECTL* table, int row) {
  return CSFrame([&]() -> int {
    if (count == nullptr || table == nullptr) return TYR_ERR_ARGUMENT;
    const _TYR_lineList* rows = table->hLines;
    // The same limits as in CellAt, so a row accepted here is also one in which the cell readers
    // can look up columns. The count belongs to this row alone.
    if (rows == nullptr || row < 0 || row >= rows->count || row >= kTYRMaxLines || rows->line[row] == nullptr)
      return TYR_ERR_ARGUMENT;
    *count = rows->line[row]->count;
    return TYR_OK;
  });
}

extern "C" int TYRFreeTblInfCS(void* handle, TYR_TABLECTL* table) {
  return CSFrame([&]() -> int {
    TYRFreeTblInf(handle, table);
    return TYR_OK;
  });
}

extern "C" int TYRRecogCellCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* cellRect, int* type,
                              TYR_TABLECTL* table, int row, int column) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || out == nullptr || cellRect == nullptr || type == nullptr || table == nullptr)
      return TYR_ERR_ARGUMENT;
    TYR_Cell* cell = nullptr;
    // Type and rectangle are filled before recognition starts, so the caller has them even when
    // the recognition below fails.
    const int found = FindCell(out, cellRect, type, table, row, column, &cell);
    if (found != 0 || cell == nullptr) return found;
    // Runs without restrictions of its own and without lending the table, unlike the Ex variant.
    // *out stays null if the call throws.
    return Guard([&] { *out = Base(handle)->RecogCell(cell); });
  });
}

extern "C" int TYRRecogCellExCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* cellRect, int* type,
                                TYR_TABLECTL* table, int row, int column, _TYR_RECOG_PARAM* params) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || out == nullptr || cellRect == nullptr || type == nullptr || table == nullptr ||
        params == nullptr)
      return TYR_ERR_ARGUMENT;
    TYR_Cell* cell = nullptr;
    const int found = FindCell(out, cellRect, type, table, row, column, &cell);
    if (found != 0 || cell == nullptr) return found;
    const Restrictions r(*params);
    // Passing true for allowEmpty turns a cell with nothing recognised into success with *out
    // null.
    return RunEx(params, true, [&] {
      // The table is lent and the restrictions applied only while scope lives. The flag comes from
      // the cell, true when its direction is 0, and not from a parameter.
      RecogCell scope(handle, r, table, cell, cell->direction == 0);
      *out = scope.Recognise();
    });
  });
}

// Recognition and results.

extern "C" int TYRRecogPartImageCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int, int flag) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
    const TYR::ITYRRect rect(area);
    // The flag is inverted: 0 from the caller gives true to the engine and any other value gives
    // false. The unnamed int is ignored.
    return Guard([&] { *out = Engine(handle)->RecogPartImage(&rect, flag == 0, nullptr); });
  });
}

extern "C" int TYRRecogPartImageExCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int, int flag,
                                     _TYR_RECOG_PARAM* params) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || out == nullptr || params == nullptr) return TYR_ERR_ARGUMENT;
    *out = nullptr;
    // *out is cleared before this point, because RunEx may report success without anything having
    // been assigned.
    const Restrictions r(*params);
    const TYR::ITYRRect rect(area);
    return RunEx(params, true, [&] {
      RecogText scope(handle, r, rect, flag == 0);
      *out = scope.Recognise();
    });
  });
}

extern "C" int TYRHandRecogOneCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || out == nullptr || area == nullptr) return TYR_ERR_ARGUMENT;
    const TYR::ITYRRect rect(area);
    return Guard([&] { *out = Engine(handle)->HandRecogOne(&rect); });
  });
}

extern "C" int TYRHandRecogLineCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int flag) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || out == nullptr || area == nullptr) return TYR_ERR_ARGUMENT;
    const TYR::ITYRRect rect(area);
    // Here the flag is not inverted, unlike in TYRRecogPartImageCS: a non-zero low byte gives
    // true.
    return Guard([&] { *out = Engine(handle)->HandRecogLine(&rect, static_cast<bool>(flag & 0xFF)); });
  });
}

extern "C" int TYRHandRecogLineExCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int flag,
                                    _TYR_RECOG_PARAM* params) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || out == nullptr || params == nullptr) return TYR_ERR_ARGUMENT;
    const Restrictions r(*params);
    const TYR::ITYRRect rect(area);
    // With allowEmpty false, nothing recognised comes back as 514 with its text in the message.
    // *out is written only when the recognition returns.
    return RunEx(params, false, [&] {
      RecogHand scope(handle, r, rect, static_cast<bool>(flag & 0xFF));
      *out = scope.Recognise();
    });
  });
}

extern "C" int TYRFreeCandCS(void* handle, TYR::tagITYRCandInf* records) {
  return CSFrame([&]() -> int {
    if (handle == nullptr) return TYR_ERR_ARGUMENT;
    // Records must go back to the engine that produced them. Structures filled by TYRCreateRecogCS
    // still point at them and must not be used afterwards.
    return Guard([&] { Engine(handle)->FreeCandInf(records); });
  });
}

extern "C" int TYRCreateRecogCS(_TYR_RECOGINF* out, TYR::tagITYRCandInf* record) {
  return CSFrame([&]() -> int {
    if (out == nullptr || record == nullptr) return TYR_ERR_ARGUMENT;
    // Keeps the pointer itself, so the caller can pass it on to TYRCreateRecogNextCS or
    // TYRGetnThNominieeCS. The other fields are copied values.
    out->record = record;
    out->x = record->Left();
    out->y = record->Top();
    out->width = record->Width();
    out->height = record->Height();
    out->flags = record->inf;
    out->colour = record->clr;
    out->fontSize = record->sz;
    out->effects = record->eff;
    return TYR_OK;
  });
}

extern "C" int TYRCreateRecogNextCS(_TYR_RECOGINF* out, TYR::tagITYRCandInf* record, TYR::tagITYRCandInf** next) {
  return CSFrame([&]() -> int {
    if (out == nullptr || record == nullptr || next == nullptr) return TYR_ERR_ARGUMENT;
    *next = record->next;
    // At the end of the list *next is null and out still describes the previous record, so loops
    // must test *next. The status can be dropped because both arguments are known to be non-null
    // here.
    if (*next != nullptr) TYRCreateRecogCS(out, *next);
    return TYR_OK;
  });
}

extern "C" int TYRGetnThNominieeCS(uint16_t* out, TYR::tagITYRCandInf* record, int index) {
  return CSFrame([&]() -> int {
    if (out == nullptr || record == nullptr || index < 0 || index >= TYR::tagITYRCandInf::kCands)
      return TYR_ERR_ARGUMENT;
    // Writes two 16-bit values, code then value, so out must have room for both. The index counts
    // from 0 and must be below kCands.
    out[0] = record->cand[index].code;
    out[1] = record->cand[index].value;
    return TYR_OK;
  });
}

// Character restrictions and dictionaries.

namespace {
// A target-character call whose refusal (the refused character's 1-based
// position) goes back through *count with 521.
template <class F>
int TargetCharCS(void* handle, int* count, F&& call) {
  // This check also protects the lambdas, which read *count as the length when they are called
  // below.
  if (handle == nullptr || count == nullptr) return TYR_ERR_ARGUMENT;
  int refused = 0;
  const int status = Guard([&] { refused = call(Engine(handle)); });
  if (status != 0) return status;
  // *count is the length going in and the refused position coming out. With five characters of
  // which the third is refused, it changes from 5 to 3 and the status is TYR_ERR_REFUSED_CHAR. On
  // success or an engine error it stays 5, so a caller that retries after a refusal must set it
  // again.
  if (refused == 0) return TYR_OK;
  *count = refused;
  return TYR_ERR_REFUSED_CHAR;
}
}  // namespace

extern "C" int TYRSetTargetCharCS(void* handle, const char16_t* chars, int* count) {
  return CSFrame([&]() -> int {
    return TargetCharCS(handle, count, [&](TYR::TYREngine* e) { return e->SetTargetChar(chars, *count); });
  });
}

extern "C" int TYRUnsetTargetCharCS(void* handle, const char16_t* chars, int* count) {
  return CSFrame([&]() -> int {
    return TargetCharCS(handle, count, [&](TYR::TYREngine* e) { return e->UnsetTargetChar(chars, *count); });
  });
}

extern "C" int TYRHandSetTargetCharCS(void* handle, const char16_t* chars, int count) {
  // The count is passed by value here, so it cannot carry a refused position back as in
  // TYRSetTargetCharCS; the caller gets only the function's result.
  return CSFrame([&]() -> int { return TYRHandSetTargetChar(handle, chars, count); });
}
extern "C" int TYRHandUnsetTargetCharCS(void* handle, const char16_t* chars, int count) {
  return CSFrame([&]() -> int { return TYRHandUnsetTargetChar(handle, chars, count); });
}
extern "C" int TYRHandSetClassCS(void* handle, unsigned mask) {
  return CSFrame([&]() -> int {
    if (handle == nullptr) return TYR_ERR_ARGUMENT;
    // The unsigned result is returned through an int with its bits kept, so 0xFFFFFFFF arrives as
    // -1. Callers should convert it back to unsigned before testing bits.
    return static_cast<int>(TYRHandSetClass(handle, mask));
  });
}
extern "C" int TYRHandInitRecogCS(void* handle) {
  return CSFrame([&]() -> int { return TYRHandInitRecog(handle); });
}
extern "C" int TYRIsInDictionaryCS(void* handle, const char16_t* chars, int count) {
  return CSFrame([&]() -> int {
    // Checked here, as in TYRHandSetClassCS, while the pattern and word dictionary functions below
    // pass the handle on as it is.
    if (handle == nullptr) return TYR_ERR_ARGUMENT;
    return TYRIsInDictionary(handle, chars, count);
  });
}
extern "C" int TYRSetUserPtnCS(void* handle, const char16_t* path) {
  // From here to the end each function only wraps its namesake without the CS suffix in CSFrame.
  // Arguments and statuses pass through unchanged, so rules for paths, buffers and lengths belong
  // in the wrapped functions.
  return CSFrame([&]() -> int { return TYRSetUserPtn(handle, path); });
}
extern "C" int TYRAddUserPtnCS(void* handle, _TYR_RECT* area, char16_t code) {
  return CSFrame([&]() -> int { return TYRAddUserPtn(handle, area, code); });
}
extern "C" int TYRDelUserPtnCS(void* handle, int index) {
  return CSFrame([&]() -> int { return TYRDelUserPtn(handle, index); });
}
extern "C" int TYRGetFirstPtnDicCS(void* handle, void* buffer, int flag) {
  return CSFrame([&]() -> int { return TYRGetFirstPtnDic(handle, buffer, flag); });
}
extern "C" int TYRGetNextPtnDicCS(void* handle, void* buffer) {
  return CSFrame([&]() -> int { return TYRGetNextPtnDic(handle, buffer); });
}
extern "C" int TYRSetWordDicCS(void* handle, const char16_t* path) {
  return CSFrame([&]() -> int { return TYRSetWordDic(handle, path); });
}
extern "C" int TYRAddWordDicCS(void* handle, const char16_t* word, int length, int wordClass) {
  return CSFrame([&]() -> int { return TYRAddWordDic(handle, word, length, wordClass); });
}
extern "C" int TYRDelWordDicCS(void* handle, const char16_t* word, int length, int wordClass) {
  return CSFrame([&]() -> int { return TYRDelWordDic(handle, word, length, wordClass); });
}
extern "C" int TYRGetFirstWordDicCS(void* handle, void* buffer, int flag) {
  return CSFrame([&]() -> int { return TYRGetFirstWordDic(handle, buffer, flag); });
}
extern "C" int TYRGetNextWordDicCS(void* handle, void* buffer) {
  return CSFrame([&]() -> int { return TYRGetNextWordDic(handle, buffer); });
}
