// Debug dumps of a region list as a region template file
// "<home folder><number %04d><suffix>.lay": a 16-bit region count, the magic
// "RZV" and 100 bytes a region (its four 16-bit rectangle values, 12 zero
// bytes, two blocks of ten 32-bit words holding the type and direction
// codes). Nothing in the engine calls them; they serve the developers.
// The file goes to the engine's private log folder.
#pragma once
#include "platform/export.h"

struct _TYR_REGN;

// Reads regions one after the other; the position starts at the first.
class DLL_EXPORT ILayoutRegnIterator {
 public:
  explicit ILayoutRegnIterator(void* list) : m_pList(list) {}
  ILayoutRegnIterator(const ILayoutRegnIterator&) = default;
  ILayoutRegnIterator& operator=(const ILayoutRegnIterator&) = default;
  virtual ~ILayoutRegnIterator() = default;
  // The four rectangle values of the current region.
  virtual int Value1() = 0;
  virtual int Value2() = 0;
  virtual int Value3() = 0;
  virtual int Value4() = 0;
  virtual int Kind() = 0;
  // Moves to the next region; false at the end.
  virtual bool Next() = 0;
  void* List() const { return m_pList; }

 protected:
  void* m_pList;
  int m_nPos = 0;
};

// Writes the template of the iterator's regions. A null iterator or suffix,
// a suffix holding a path separator or "..", or a file that cannot be made
// writes nothing. Returns the number of regions written, -1 when nothing was.
DLL_EXPORT int DebugTyrSaveTemplateM(ILayoutRegnIterator* it, const char* suffix, int number);

// Writes the template of a flat region list (rectangle, kind, next record).
// A null list or suffix, an unsafe suffix or a file that cannot be made
// writes nothing. Returns the number of regions written, -1 when nothing
// was. The form without a number takes the next value of a process-wide
// counter.
DLL_EXPORT int DebugTyrSaveTemplate0(const _TYR_REGN* list, const char* suffix, int number);
DLL_EXPORT int DebugTyrSaveTemplate0(const _TYR_REGN* list, const char* suffix);
