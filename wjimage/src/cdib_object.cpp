// CDIB's life cycle, image slots, texts and last error.
#include <algorithm>
#include <cstring>
#include "platform/codepage.h"
#include "platform/global_memory.h"
#include "wjimage/cdib.h"
#include "ann_objects.h"
#include "wjimage/clipboard.h"
#include "dib_internal.h"
#include "last_error.h"
#include "stand_in_control.h"

using namespace wjimage;

// Builds and tears down an image object and gives access to what it owns: original, zoomed and
// binary images, document and software texts, labels, a palette and annotation objects. m_nSrcDIB
// says which image is current, and SelectedSlot turns it into a reference to that pointer. Texts
// are locked global blocks, copied in and replaced whole. The members below are shared by all
// objects, and the two clipboard format numbers are filled in by the first constructor.
HGLOBAL CDIB::m_hPDFDIB = nullptr;
int CDIB::m_PDFRESX = 0;
int CDIB::m_PDFRESY = 0;
uint16_t CDIB::m_cfDraw = 0;
uint16_t CDIB::m_cfObjectDescriptor = 0;

namespace wjimage {
// The extern is needed because a const array at namespace scope is otherwise private to its source
// file. The 35 bytes include the closing zero.
extern const char kDefaultSoftware[35] = "R.Z.V. Talmure Image Library 4.006";
}  // namespace wjimage

namespace {

// A text block of its own (locked movable global memory), or null.
char* NewTextBlock(const char* text, unsigned long len) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, len);
  char* p = static_cast<char*>(GlobalLock(mem));
  if (!p) {
    GlobalFree(mem);
    return nullptr;
  }
  // No closing zero is added, so a text is only usable together with its length.
  std::memcpy(p, text, len);
  return p;
}
// Finds the handle from the locked pointer and undoes the lock taken when the block was made, then
// frees it. Null is ignored.
void FreeBlock(void* p) {
  if (!p) return;
  HGLOBAL mem = GlobalHandle(p);
  GlobalUnlock(mem);
  GlobalFree(mem);
}
}  // namespace

// The pointers must be null before the body runs, since InitRgnStatus and InitLabel free whatever
// they find in them.
CDIB::CDIB()
    : m_bIs256Color(0),
      m_nShowFlag(0),
      m_nZoomMode(0),
      m_pOrgDIB(nullptr),
      m_sizeDIB(0, 0),
      m_Resolution{0, 0, 1},
      m_pDocument(nullptr),
      m_dwDocumentLen(0),
      m_pSoftware(nullptr),
      m_dwSoftwareLen(0),
      m_nCompressMode(0),
      m_pZoomDIB(nullptr),
      m_sizeShowDIB(1, 1),
      m_hPalette(nullptr),
      // No screen device is asked on this platform: a true-colour screen
      // at 96 dots per inch.
      m_nLogPixelsX(96),
      m_nLogPixelsY(96),
      m_nRgnFlag(0),
      m_bAutoAnnProperty(0),
      m_hLabel{},
      m_nLabelCount(0),
      m_crBackColor(0xFFFFFF),
      m_nSavePage(0),
      m_nPage(0),
      m_nJPEGQuality(-1),
      m_rcDisplay{0, 0, 0, 0},
      m_rcSrcDisplay{0, 0, 0, 0},
      m_rcDstDisplay{0, 0, 0, 0},
      m_ptRgnDisplay{0, 0},
      m_rcRgnDisplay{-1, -1, -1, -1},
      m_nDefFontSize(12),
      m_nDefFontWeight(400),
      m_nDefFontStyle{0, 0, 0},
      m_nDefFill{1, 3, 0, 1, 1},
      m_crDefFore(0),
      m_crDefBack(0xFF00FF),
      // New annotation objects: an inside-frame pen of the thinnest width.
      m_nDefLineStyle(6),
      m_nDefLineWidth(0),
      m_fXZoom(0),
      m_fYZoom(0),
      m_nOrgBitCount(0),
      m_bErrorMessage(0),
      m_bLeadReady(0),
      m_nRgnStyle(0),
      m_nRgnDisplayType(0),
      m_nAnnStyle(0),
      m_nAnnMode(0),
      m_bAnnAutoDraw(1),
      m_bAnnAutoMenu(0),
      m_pView(nullptr),
      m_bViewCreated(0),
      m_nMargin{},
      m_nMarginPixel{},
      m_bFlagMagnifyMemory(1),
      m_nSrcDIB(0),
      m_pBinaryDIB(nullptr),
      m_ptMagnify{},
      m_pSaveBIHPalette(nullptr),
      m_fRgnXZoom(0),
      m_fRgnYZoom(0),
      m_bFitZoom(0),
      m_rcRgn{},
      m_rcImage{},
      m_rcRectImage{0, 0, 0, 0} {
  m_hPalette = CreateDisplayPalette();
  // A failed allocation below gives back what was made (no destructor runs).
  try {
    SetLastError(0);
    InitRgnStatus();
    InitLabel();
    // The clipboard formats are registered once, by the first object of the
    // process (objects may be made on several threads at once).
    static const bool registered = [] {
      // A local static is initialised once, and other threads wait for it, so no constructor goes
      // on before both numbers are set.
      m_cfObjectDescriptor = static_cast<uint16_t>(RegisterClipboardFormat("WjImage Object Format"));
      m_cfDraw = static_cast<uint16_t>(RegisterClipboardFormat("WjImage Clip Format"));
      return true;
    }();
    (void)registered;
    m_strDefFont = platform::Utf8ToCp932("ＭＳ 明朝");
    // SetSoftware takes the length by reference, so it needs a variable. The closing zero is
    // counted, making it 35.
    unsigned long len = sizeof(kDefaultSoftware);
    SetSoftware(const_cast<char*>(kDefaultSoftware), len);
    InitLead();
  } catch (...) {
    // Still null if the failure came before the text was stored, which FreeBlock accepts.
    FreeBlock(m_pSoftware);
    DeleteWjPalette(m_hPalette);
    throw;
  }
}

CDIB::~CDIB() {
  FreeDIB(m_pOrgDIB);
  FreeDIB(m_pZoomDIB);
  FreeBlock(m_pDocument);
  DeleteWjPalette(m_hPalette);
  FreeDIB(m_pSaveBIHPalette);
  FreeDIB(m_pBinaryDIB);
  InitLabel();
  // The object list owns its objects; the selection refers to them, except
  // objects loaded into the selection alone.
  for (CAnnDrawObj* o : m_Selection)
    if (std::find(m_Objects.begin(), m_Objects.end(), o) == m_Objects.end()) o->DeleteShape();
  // Runs after the selection loop, which has to look its objects up in this list. An object in
  // both lists is thus deleted here and not there.
  for (CAnnDrawObj* o : m_Objects) o->DeleteShape();
  m_Objects.clear();
  m_Selection.clear();
  FreeBlock(m_pSoftware);
  DestroyLead();
}

// Also frees the saved palette image, so that pointer must be null or owned on entry.
void CDIB::InitRgnStatus() {
  m_fRgnXZoom = m_fRgnYZoom = 0.0f;
  std::memset(m_rcRgn, 0, sizeof m_rcRgn);
  std::memset(m_rcImage, 0, sizeof m_rcImage);
  m_rcRectImage = RECT{0, 0, 0, 0};
  std::memset(m_ptMagnify, 0, sizeof m_ptMagnify);
  m_bFitZoom = 0;
  std::memset(m_nMargin, 0, sizeof m_nMargin);
  std::memset(m_nMarginPixel, 0, sizeof m_nMarginPixel);
  m_rcRgnDisplay = RECT{-1, -1, -1, -1};
  FreeDIB(m_pSaveBIHPalette);
  m_pSaveBIHPalette = nullptr;
}

// Each slot is taken by reference and nulled after freeing, so the call can be repeated; both the
// constructor and the destructor use it.
void CDIB::InitLabel() {
  for (void*& p : m_hLabel) {
    FreeBlock(p);
    p = nullptr;
  }
  m_nLabelCount = 0;
}

// The code is recorded in any case; the message appears only after EnableErrorMessage, as it is
// off at first.
void CDIB::ErrorMessage(unsigned long code) {
  SetLastError(code);
  if (m_bErrorMessage) ShowMessage(code);
}

// Reading clears the code, so a second call returns 0 unless a new error came in between.
unsigned long CDIB::GetErrorInformation() {
  unsigned long code = LastError();
  SetLastError(0);
  return code;
}

// Unlike FreeSrcDIB(0), this leaves m_sizeShowDIB as it was.
void CDIB::ClearDIBObject() {
  FreeDIB(m_pOrgDIB);
  m_pOrgDIB = nullptr;
}

// Returns a reference so that callers can replace the image in place. It may hold null, and a
// selector other than 1 or 2 means the original.
BITMAPINFOHEADER*& CDIB::SelectedSlot() {
  if (m_nSrcDIB == 1) return m_pZoomDIB;
  if (m_nSrcDIB == 2) return m_pBinaryDIB;
  return m_pOrgDIB;
}

BITMAPINFOHEADER* CDIB::GetSrcDIBPointer() { return SelectedSlot(); }

// An empty slot or an unknown number leaves the selection unchanged, without an error.
void CDIB::SetSrcDIB(int slot) {
  BITMAPINFOHEADER* img = slot == 0 ? m_pOrgDIB : slot == 1 ? m_pZoomDIB : slot == 2 ? m_pBinaryDIB : nullptr;
  if (!img) return;
  m_nSrcDIB = slot;
  m_nOrgBitCount = static_cast<int>(BitCount(img));
}

// On success the object takes over the block and keeps it locked, since the slot stores the bare
// pointer. Handing in the image already in the slot must not free it, hence the comparison.
void CDIB::SetSrcDIB(void* hGlobal, int slot) {
  auto* img = static_cast<BITMAPINFOHEADER*>(GlobalLock(hGlobal));
  if (!img || slot < 0 || slot > 2) return;
  BITMAPINFOHEADER*& target = slot == 0 ? m_pOrgDIB : slot == 1 ? m_pZoomDIB : m_pBinaryDIB;
  if (target != img) FreeDIB(target);
  target = img;
  m_nSrcDIB = slot;
  m_nOrgBitCount = static_cast<int>(BitCount(img));
}

// The selection is not moved: after freeing the selected slot, SelectedSlot yields null until
// another image is set.
void CDIB::FreeSrcDIB(int slot) {
  switch (slot) {
    case 0:
      FreeDIB(m_pOrgDIB);
      m_pOrgDIB = nullptr;
      m_sizeShowDIB = CSize(1, 1);
      break;
    case 1:
      FreeDIB(m_pZoomDIB);
      m_pZoomDIB = nullptr;
      break;
    case 2:
      FreeDIB(m_pBinaryDIB);
      m_pBinaryDIB = nullptr;
      break;
    default: break;
  }
}

unsigned short CDIB::GetDIBitCount() {
  // Needed because SelectedSlot would answer with the original for an unknown selector.
  if (m_nSrcDIB < 0 || m_nSrcDIB > 2) return 0;
  BITMAPINFOHEADER* img = SelectedSlot();
  return img ? static_cast<unsigned short>(BitCount(img)) : 0;
}

// Shown size over image size: 250 shown of 1000 gives 0.25. A zero side gives 0 instead of a
// division by zero.
void CDIB::GetZoomRate(float& x, float& y) {
  x = m_sizeDIB.cx ? static_cast<float>(m_sizeShowDIB.cx) / static_cast<float>(m_sizeDIB.cx) : 0.0f;
  y = m_sizeDIB.cy ? static_cast<float>(m_sizeShowDIB.cy) / static_cast<float>(m_sizeDIB.cy) : 0.0f;
}

// Counts pixel rows of the original only, without header or colours, whichever image is selected.
// A negative height counts as positive: 32 bits, 10 x -20, gives 40 * 20 = 800.
int CDIB::GetImageSize(int* size) {
  if (!m_pOrgDIB) return 0;
  long h = DibHeight(m_pOrgDIB);
  if (size) *size = static_cast<int>(RowBytes(BitCount(m_pOrgDIB), DibWidth(m_pOrgDIB)) * (h < 0 ? -h : h));
  return 1;
}

// Hands out the object's own block, not a copy; it is valid until a new text replaces it or the
// object dies.
char* CDIB::GetDocument(unsigned long& len) {
  len = m_dwDocumentLen;
  return len ? m_pDocument : nullptr;
}

namespace {
// Replaces a text block with a copy of len bytes; len 0 keeps the block and
// sets the length to 0. False when memory is short (nothing changes).
bool ReplaceText(char*& block, unsigned long& blockLen, const char* text, unsigned long len) {
  if (len == 0) {
    blockLen = 0;
    return true;
  }
  // Copied before the old block is freed, so the new text may lie inside the old one.
  char* copy = NewTextBlock(text, len);
  if (!copy) return false;
  FreeBlock(block);
  block = copy;
  blockLen = len;
  return true;
}
}  // namespace

int CDIB::SetDocument(char* text, unsigned long& len) {
  if (ReplaceText(m_pDocument, m_dwDocumentLen, text, len)) return 1;
  ErrorMessage(kErrNoMemory);
  return 0;
}

char* CDIB::GetSoftware(unsigned long& len) {
  len = m_dwSoftwareLen;
  return len ? m_pSoftware : nullptr;
}

int CDIB::SetSoftware(char* text, unsigned long& len) {
  if (ReplaceText(m_pSoftware, m_dwSoftwareLen, text, len)) return 1;
  SetLastError(kErrNoMemory);
  return 0;
}

int CDIB::GetSavePage() { return m_nSavePage; }
void CDIB::SetSavePage(int page) {
  m_nSavePage = page;
  // m_hWnd is used as a control only when the ready bit is set.
  if (m_bLeadReady & 1) static_cast<StandInControl*>(m_Lead.m_hWnd)->SetSavePage(page);
}
void CDIB::SetBackColor(COLORREF color) { m_crBackColor = color; }
void CDIB::EnableErrorMessage(int enable) { m_bErrorMessage = enable; }
int CDIB::SetFlagMagnifyMemory(int flag) {
  m_bFlagMagnifyMemory = flag;
  return 1;
}
