/*
 * Turns the results of an outside recogniser, reached through the aby interfaces, into chains of
 * TYRCandLine. A layout is walked block by block; text blocks, and the text cells of table blocks,
 * go through ConvAbyTextToTyr, where each paragraph becomes one line and each character one
 * record. Lines are appended in the order they are met. When ctx.result is ready, the records are
 * also written to it as they are made. A negative return value means failure and leads to a
 * skipped or shortened result instead of an exception, and interface pointers are released by the
 * function that asked for them.
 */
#include "engine/outside/AbyConvert.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "engine/ResultXML.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/debug/ITYRDebug.h"

namespace {
constexpr uint16_t kNoConfidenceValue = 700;
constexpr int kDirectionHorizontal = 6;

// Appends a run of lines after *tail (or as the head).
void AppendLines(TYRCandLine** head, TYRCandLine** tail, TYRCandLine* run) {
  // An empty run changes nothing. Otherwise *tail must be the last line of *head, or null while
  // the chain is empty.
  if (run == nullptr) return;
  if (*tail == nullptr) *head = run;
  else (*tail)->PutNext(run);
  // A run may hold several lines, so the tail moves to its end; stopping at its first line would
  // misplace the next append.
  TYRCandLine* last = run;
  while (last->GetNextLine() != nullptr) last = last->GetNextLine();
  *tail = last;
}

// The character count of a paragraph: the stated length, never past the
// string's own end.
int BoundedLength(const char16_t* text, int stated) {
  // The count is tested before the character is read. A stated 10 for "abc" gives 3, and a
  // negative length gives 0.
  int n = 0;
  while (n < stated && text[n] != 0) ++n;
  return n;
}

// Gives a record for each character even when its details cannot be read, so no text is lost; such
// a record keeps the stand-by confidence.
TYR::tagITYRCandInf* MakeRecord(const AbyConvContext& ctx, aby::IParagraph* para, aby::ICharParams* params,
                                char16_t code, int index, int dx, int dy) {
  TYR::tagITYRCandInf* r = ctx.factory->Create();
  r->cand[0].Set(code, kNoConfidenceValue);
  r->inf = TYR::tagITYRCandInf::kFix;
  if (para->CharParams(index, params) < 0) return r;
  aby::IConfidence* confidence = nullptr;
  if (params->Confidence(&confidence) >= 0 && confidence != nullptr) {
    int figure = 0;
    if (confidence->Figure(&figure) >= 0) r->cand[0].Set(code, AbyConfidenceValue(figure));
    confidence->Release();
  }
  // The rectangle is set only when all four edges were read, and is shifted by (dx, dy).
  int left = 0, top = 0, right = 0, bottom = 0;
  if (params->Left(&left) >= 0 && params->Top(&top) >= 0 && params->Right(&right) >= 0 &&
      params->Bottom(&bottom) >= 0)
    r->Set2(left + dx, top + dy, right + dx, bottom + dy);
  return r;
}

// One paragraph as one line; false when it could not be read.
bool ConvParagraph(const AbyConvContext& ctx, aby::IParagraph* para, aby::ICharParams* params, int dx, int dy,
                   bool write, TYRCandLine** line) {
  char16_t* text = nullptr;
  int stated = 0;
  if (para->Text(&text) < 0 || text == nullptr) return false;
  if (para->Length(&stated) < 0) {
    std::free(text);
    return false;
  }
  const int length = BoundedLength(text, stated);
  TYR::tagITYRCandInf* head = nullptr;
  TYR::tagITYRCandInf* tail = nullptr;
  // An empty paragraph skips this loop and still yields a line, with no records. Linking relies on
  // the factory making _TYRCandInf records, since the casts are unchecked.
  for (int i = 0; i < length; ++i) {
    TYR::tagITYRCandInf* r = MakeRecord(ctx, para, params, text[i], i, dx, dy);
    if (write) ctx.result->Put(r);
    if (tail == nullptr) head = r;
    else static_cast<_TYRCandInf*>(tail)->PutNext(static_cast<_TYRCandInf*>(r));
    tail = r;
  }
  std::free(text);
  if (write) ctx.result->PutCR();
  *line = new (ctx.memory) TYRCandLine(static_cast<_TYRCandInf*>(head), 0,
                                       static_cast<tagTYRDirection>(kDirectionHorizontal));
  return true;
}

void TraceBlock(const AbyConvContext& ctx, aby::IBlock* block, int index, int type) {
  // The extremes let the first rectangle set all four edges; (10,10)-(50,20) and (10,20)-(80,30)
  // together give (10,10)-(80,30).
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  aby::IRegion* region = nullptr;
  if (block->Region(&region) >= 0 && region != nullptr) {
    int count = 0;
    if (region->RectCount(&count) < 0) count = 0;
    for (int i = 0; i < count; ++i) {
      int l, t, r, b;
      if (region->Rect(i, &l, &t, &r, &b) < 0) continue;
      left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
    }
    region->Release();
  }
  // Still inverted means that no rectangle was read, so zeros are printed.
  if (left > right) left = top = right = bottom = 0;
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "Layout : %d\n", type);
  if (!ctx.trace) return;
  std::printf("Area(%2d), (%4d, %4d)-(%4d, %4d), ", index, left, top, left + (right - left), top + (bottom - top));
  std::printf(type == aby::kBlockText ? "Hor\n" : type == aby::kBlockTable ? "Tbl\n" : "Other\n");
}

// The lines of a text block (null when it has no text).
TYRCandLine* TextOfBlock(const AbyConvContext& ctx, aby::IBlock* block, int dx, int dy) {
  aby::IText* text = nullptr;
  if (block->Text(&text) < 0 || text == nullptr) return nullptr;
  TYRCandLine* lines = ConvAbyTextToTyr(ctx, text, dx, dy);
  text->Release();
  return lines;
}

// The lines of the text cells of a table block, in cell order.
TYRCandLine* CellsOfTable(const AbyConvContext& ctx, aby::IBlock* block, int dx, int dy) {
  aby::ITable* table = nullptr;
  if (block->Table(&table) < 0 || table == nullptr) return nullptr;
  TYRCandLine* head = nullptr;
  TYRCandLine* tail = nullptr;
  int count = 0;
  if (table->CellCount(&count) < 0) count = 0;
  for (int i = 0; i < count; ++i) {
    aby::ICell* cell = nullptr;
    // A cell that cannot be fetched is passed over and the rest are still read.
    if (table->Cell(i, &cell) < 0 || cell == nullptr) continue;
    if (ctx.trace) std::printf("Cell:\n");
    aby::IBlock* inner = nullptr;
    if (cell->Block(&inner) >= 0 && inner != nullptr) {
      int type = -1;
      if (inner->Type(&type) < 0) type = -1;
      if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "Type of Cell : %d\n", type);
      // Only text cells add lines; a table or picture inside a cell is left out.
      if (type == aby::kBlockText) AppendLines(&head, &tail, TextOfBlock(ctx, inner, dx, dy));
      inner->Release();
    }
    cell->Release();
  }
  table->Release();
  return head;
}
}  // namespace

// The scale is turned round, a surer character getting the smaller value: 100 gives 325 and 0
// gives 1325. From 133 upwards the result would be negative and is held at 0.
uint16_t AbyConfidenceValue(int figure) {
  const long value = 1325L - 10L * figure;
  return static_cast<uint16_t>(std::clamp<long>(value, 0, 0xFFFF));
}

TYRCandLine* ConvAbyTextToTyr(const AbyConvContext& ctx, aby::IText* text, int dx, int dy) {
  // One parameter object serves all paragraphs and is refilled for each character.
  aby::ICharParams* params = nullptr;
  if (ctx.engine == nullptr || ctx.engine->CreateCharParams(&params) < 0 || params == nullptr) return nullptr;
  const bool write = ctx.result != nullptr && ctx.result->IsReady();
  TYRCandLine* head = nullptr;
  TYRCandLine* tail = nullptr;
  int count = 0;
  if (text->ParagraphCount(&count) < 0) count = 0;
  for (int i = 0; i < count; ++i) {
    aby::IParagraph* para = nullptr;
    if (text->Paragraph(i, &para) < 0 || para == nullptr) break;
    TYRCandLine* line = nullptr;
    const bool read = ConvParagraph(ctx, para, params, dx, dy, write, &line);
    para->Release();
    // An unreadable paragraph ends the text, but the lines before it are kept and returned.
    if (!read) break;
    AppendLines(&head, &tail, line);
  }
  params->Release();
  return head;
}

TYRCandLine* ConvAbyLayoutToTyr(const AbyConvContext& ctx, aby::ILayout* layout, int dx, int dy) {
  TYRCandLine* head = nullptr;
  TYRCandLine* tail = nullptr;
  int count = 0;
  if (layout == nullptr || layout->BlockCount(&count) < 0) return nullptr;
  for (int i = 0; i < count; ++i) {
    aby::IBlock* block = nullptr;
    // Unlike a failed paragraph, a failed block does not end the walk.
    if (layout->Block(i, &block) < 0 || block == nullptr) continue;
    int type = -1;
    if (block->Type(&type) < 0) type = -1;
    TraceBlock(ctx, block, i, type);
    if (type == aby::kBlockText) AppendLines(&head, &tail, TextOfBlock(ctx, block, dx, dy));
    else if (type == aby::kBlockTable) AppendLines(&head, &tail, CellsOfTable(ctx, block, dx, dy));
    block->Release();
  }
  return head;
}
