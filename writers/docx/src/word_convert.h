// What the conversion of one model page into a writer page shares between
// its placed part (regions, tables, text boxes) and its flowing layout.
#pragma once
#include <cstdint>

#include "zqooxmlword/word_document.h"

class CZqDocDocument;
class CZqDocFont;
class CZqDocPage;

namespace zqword {

struct PageContext {
  CZqDocDocument* model = nullptr;
  CZqOOXMLWordDocument* writer = nullptr;
  CZqDocPage* modelPage = nullptr;
  CZqOOXMLWordPage* page = nullptr;
  int xDpi = 1, yDpi = 1;
  bool vertical = false;  // the page's dominant writing is vertical
  uint32_t flags = 0;

  long TwipsX(double pixels) const;
  long TwipsY(double pixels) const;
};

// Twips of a value, cut toward zero and held inside the 32-bit range.
long ToTwips(double value);
// The model font of a character's font number (-1 uses font 0); may be null.
CZqDocFont* FontOf(CZqDocDocument* model, int font);
// A writer style with the model font's names, size, colour and flags.
CZqOOXMLWordCharStyle StyleOf(CZqDocFont* font);
// The character in code page 932.
CString AnsiOf(char16_t code);

// Fills the writer document from the model: 0, 2 for a null document, or
// the cancel code when the callback answered 0.
int ConvertDocument(CZqDocDocument* model, CZqOOXMLWordDocument* writer, uint32_t flags,
                    ZqCNVMNGProgress callback, long user);

// The flowing layout of the page: its text of the page's own direction
// rebuilt into sections, columns and paragraphs.
void FlowPage(PageContext& ctx);

}  // namespace zqword
