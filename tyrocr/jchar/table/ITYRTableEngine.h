// ITYRTableEngine: the table engine interface. An engine recognises the
// ruled-line structure of one table area of a 1-bit page and hands back a
// TYR_TABLECTL (TYRTableRecords.h) that its caller owns. An engine belongs to
// the thread whose memory manager made it and lives as long as its creator
// keeps it; it holds only its settings and the pointer to the current table.
#pragma once
#include "jchar/table/TYRTableRecords.h"
#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class IMem;
class ITYRLabel;

class DLL_EXPORT ITYRTableEngine {
 public:
  virtual ~ITYRTableEngine();
  // Recognises the table inside area (page coordinates, right and bottom
  // exclusive) of a 1-bit image; the result is also the current table.
  // Bad arguments: TYRException code 4. Failures inside the recognition pass
  // on after freeing the partial table (the current table is then null).
  virtual TYR_TABLECTL* RecogTblStructure(const TYR::tagTYR_IMAGE& image, const TYR::ITYRRect& area,
                                          int resolution) = 0;
  virtual TYR_TABLECTL* GetTblInf() = 0;
  // Makes table current and returns the previous one; frees nothing.
  virtual const TYR_TABLECTL* SetTblInf(TYR_TABLECTL* table) = 0;
  // Destroys table (null does nothing); the current table becomes null
  // when it was this one.
  virtual void FreeTblInf(TYR_TABLECTL* table) = 0;
  virtual void ClearTblInf() = 0;
  // Finds the character boxes of one cell of the current table.
  virtual void LabelOneCell(TYR_Cell* cell, ITYRLabel* label) = 0;
  virtual void RectChangeFlag(bool on) = 0;
  // Adds a horizontal (y1 == y2) or vertical (x1 == x2) line, in page
  // coordinates, to the current table. 0 on success, 770 list full, -1 not
  // straight, -3 ends not on crossing lines, else an engine error code.
  virtual int AppendTableLine(int x1, int y1, int x2, int y2, int kind) = 0;

  // A new engine made on mem (the calling thread's manager when null), or
  // null when nothing could be allocated.
  static ITYRTableEngine* Create(IMem* mem);
  // Frees a table result with everything it owns; null does nothing.
  static void DestroyTbl(TYR_TABLECTL* table);
};

// Frees one horizontal line table with its segments, cells and the cells'
// candidate chains (never the cells' box chains).
DLL_EXPORT void ClearlTable(_TYR_lineTable* line);
// Raises the table error (TYRExceptionJump with code, "TYRTBF_TableError").
[[noreturn]] DLL_EXPORT void TYRTBF_TableError(int code);
