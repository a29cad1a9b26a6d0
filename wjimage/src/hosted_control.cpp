// Loading and saving through the library's own readers and writers, with
// the hosted imaging control as the fallback for other formats. The
// control is our stand-in over the Debian image libraries
// (stand_in_control.h); it needs no window, so InitLead makes it when the
// object is made and it lives as long as the object. Also the format code
// tables, the file-information getters and the quick file check.
#include <cstring>
#include "dib_internal.h"
#include "last_error.h"
#include "stand_in_control.h"
#include "wj_file.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
struct CodePair {
  int from, to;
};
// Library code -> control format.
constexpr CodePair kToControl[] = {
    {7, 5},   {8, 10},  {9, 23},  {10, 21}, {11, 11}, {12, 24}, {13, 22}, {15, 2},  {16, 17}, {17, 86},
    {18, 94}, {19, 3},  {20, 85}, {21, 93}, {22, 87}, {23, 88}, {24, 95}, {25, 6},  {26, 84}, {27, 14},
    {28, 74}, {29, 91}, {30, 92}, {31, 80}, {32, 81}, {33, 82}, {34, 83}, {35, 96}, {36, 97}, {37, 98},
    {38, 101}, {40, 15}, {41, 76}, {42, 75}, {43, 4},  {44, 16}, {45, 55}, {46, 3},  {47, 54}, {48, 26},
    {49, 25}, {50, 27}, {51, 28}, {52, 29}, {53, 99}, {54, 66}, {55, 67}, {56, 68}, {57, 69}, {58, 70},
    {59, 71}, {60, 72}, {61, 73}, {62, 77}, {63, 78}, {64, 79}, {65, 50}, {66, 51}, {67, 53}, {68, 52}};
// Control format -> library code.
constexpr CodePair kFromControl[] = {
    {1, 3},    {2, 15},   {3, 1},    {4, 43},   {5, 7},    {6, 2},    {7, 7},    {9, 9},    {10, 8},
    {11, 11},  {14, 27},  {15, 40},  {16, 44},  {17, 16},  {21, 10},  {22, 13},  {23, 9},   {24, 12},
    {25, 49},  {26, 48},  {27, 50},  {28, 51},  {29, 52},  {30, 14},  {50, 65},  {51, 66},  {52, 68},
    {53, 67},  {54, 46},  {55, 45},  {56, 47},  {57, 105}, {58, 106}, {59, 100}, {60, 101}, {61, 102},
    {62, 107}, {63, 103}, {64, 104}, {65, 108}, {66, 54},  {67, 55},  {68, 56},  {69, 57},  {70, 58},
    {71, 59},  {72, 60},  {73, 61},  {74, 28},  {75, 42},  {76, 41},  {77, 62},  {78, 63},  {79, 64},
    {80, 31},  {81, 32},  {82, 33},  {83, 34},  {84, 26},  {85, 20},  {86, 17},  {87, 22},  {88, 23},
    {91, 29},  {92, 30},  {93, 21},  {94, 18},  {95, 24},  {96, 35},  {97, 36},  {98, 37},  {99, 53},
    {101, 38}};

StandInControl* ControlOf(CLead& lead) { return static_cast<StandInControl*>(lead.m_hWnd); }

template <size_t N>
int Look(const CodePair (&table)[N], int code, int otherwise) {
  for (const CodePair& p : table)
    if (p.from == code) return p.to;
  return otherwise;
}
bool InRanges(int v, std::initializer_list<std::pair<int, int>> ranges) {
  for (auto [lo, hi] : ranges)
    if (v >= lo && v <= hi) return true;
  return false;
}
// The control formats whose description text is the document text.
bool HasDocumentComment(int controlFormat) {
  return InRanges(controlFormat, {{2, 3}, {11, 11}, {22, 22}, {24, 24}, {27, 29}, {85, 88}, {93, 98}, {101, 101}});
}
}  // namespace

int CDIB::GetLeadFormat(int code) { return Look(kToControl, code, 1); }
int CDIB::FormatConvToWjI(int controlFormat) { return Look(kFromControl, controlFormat, -1); }

int CDIB::IsSaveMultiPage(int controlFormat) {
  return InRanges(controlFormat, {{1, 1}, {3, 3}, {11, 11}, {17, 17}, {22, 22}, {24, 24}, {27, 29}, {69, 73},
                                  {85, 88}, {93, 97}}) ? 1 : 0;
}
int CDIB::IsMultiPage(int code) {
  return InRanges(code, {{1, 1}, {3, 4}, {6, 6}, {11, 13}, {16, 16}, {35, 36}, {50, 52}, {57, 61}}) ? 1 : 0;
}
int CDIB::IsStore(int code) { return (code >= 1 && code <= 6) || code == 42 ? 1 : 0; }

int CDIB::GetResNo(int code) { return wjimage::GetResNo(code); }

int CDIB::InitLead() {
  DestroyLead();
  m_Lead.m_hWnd = new StandInControl;
  m_bLeadReady = 1;
  return 1;
}

void CDIB::DestroyLead() {
  delete ControlOf(m_Lead);
  m_Lead.m_hWnd = nullptr;
  m_bLeadReady = 0;
}

int CDIB::LeadToWjI() {
  StandInControl* control = ControlOf(m_Lead);
  // The control's block itself becomes the original image (no copy of the
  // page is made), as SetDIBObject would adopt a copy: 16- and 32-bit
  // images as 24 bits.
  BITMAPINFOHEADER* image = control->HandOut();
  if (!image) {
    ErrorMessage(kErrNoMemory);
    return 0;
  }
  _RESOLUTION res = control->Resolution();
  const unsigned bits = BitCount(image);
  if (bits == 16 || bits == 32) {
    BITMAPINFOHEADER* wide = ConvertDIBTo24(image);
    FreeDIB(image);
    if (!wide) return 0;
    image = wide;
  }
  AdoptOriginal(image, res, true, true);
  return 1;
}

int CDIB::Load(char* path, int page, int ownReadersOff) {
  int messages = m_bErrorMessage;
  m_bErrorMessage = 0;
  SetLastError(0);
  if (!ownReadersOff && LoadDIBObject(path, page)) {
    m_bErrorMessage = messages;
    return 1;
  }
  unsigned long err = LastError();
  m_bErrorMessage = messages;
  if (err == kErrDecode) return 0;
  if (!(m_bLeadReady & 1)) {
    // Without the control the own reader's error is the answer (no reader
    // tried at all: the format is not handled).
    ErrorMessage(err ? err : kErrFormat);
    return 0;
  }
  StandInControl* control = ControlOf(m_Lead);
  if (int code = control->LoadPage(path, page)) {
    ErrorMessage(static_cast<unsigned long>(code));
    return 0;
  }
  control->ReadInfo(path, page);
  int taken = LeadToWjI();
  control->Release();
  if (!taken) return 0;
  // The own readers' refusal is no error once the control has the page.
  SetLastError(0);
  m_nJPEGQuality = -1;
  m_nPage = m_nSavePage = page;
  if (HasDocumentComment(control->InfoFormat())) {
    // The file's description becomes the document text, its terminating
    // zero included; an empty one clears the document.
    std::string text = control->Comment();
    unsigned long len = text.empty() ? 0 : static_cast<unsigned long>(text.size() + 1);
    SetDocument(text.data(), len);
    control->SetComment(std::string());
  }
  return 1;
}

int CDIB::Save(char* path, int code, int quality, int controlOnly) {
  if (!controlOnly && IsStore(code)) {
    if (code == 5) m_nJPEGQuality = static_cast<unsigned>(quality) > 100u ? 75 : quality;
    return StoreFile(path, code);
  }
  if (!(m_bLeadReady & 1)) return 0;
  int format = GetLeadFormat(code);
  BITMAPINFOHEADER* image = SelectedSlot();
  if (!image) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  StandInControl* control = ControlOf(m_Lead);
  if (int result = control->TakeImage(image)) {
    ErrorMessage(static_cast<unsigned long>(result));
    return 0;
  }
  control->SetComment(std::string());
  if (HasDocumentComment(format)) {
    // The document text (up to its terminating zero) and the resolution.
    std::string text = m_dwDocumentLen && m_pDocument ? std::string(m_pDocument, m_dwDocumentLen) : std::string();
    control->SetComment(text.substr(0, text.find('\0')));
    _RESOLUTION res = m_Resolution;
    NormalizeResolution(res);
    control->SetResolution(res.x, res.y);
  }
  int qualityFactor = m_nJPEGQuality == -1 ? 63 : (100 - m_nJPEGQuality) * 254 / 100;
  if (int result = control->SavePage(path, format, qualityFactor, IsSaveMultiPage(format) != 0)) {
    control->TakeImage(nullptr);
    ErrorMessage(static_cast<unsigned long>(result));
    return 0;
  }
  control->Release();
  return 1;
}

int CDIB::GetFileInfo(char* path, int page) {
  if (!(m_bLeadReady & 1)) return -1;
  if (int code = ControlOf(m_Lead)->ReadInfo(path, page)) {
    ErrorMessage(static_cast<unsigned long>(code));
    return -1;
  }
  return 0;
}
int CDIB::GetInfoBits() { return (m_bLeadReady & 1) ? ControlOf(m_Lead)->InfoBits() : m_nOrgBitCount; }
int CDIB::GetInfoWidth() {
  return (m_bLeadReady & 1) ? ControlOf(m_Lead)->InfoWidth() : static_cast<int>(m_sizeDIB.cx);
}
int CDIB::GetInfoHeight() {
  return (m_bLeadReady & 1) ? ControlOf(m_Lead)->InfoHeight() : static_cast<int>(m_sizeDIB.cy);
}
int CDIB::GetInfoPage() { return (m_bLeadReady & 1) ? ControlOf(m_Lead)->InfoPages() : m_nPage; }
std::string CDIB::GetInfoCompress() {
  return (m_bLeadReady & 1) ? ControlOf(m_Lead)->InfoCompression() : std::string();
}
int CDIB::GetInfoFormat() { return (m_bLeadReady & 1) ? FormatConvToWjI(ControlOf(m_Lead)->InfoFormat()) : 0; }
// The stand-in has no file filters to load or skip: both succeed.
int CDIB::IgnoreFilters(const std::string&) { return 1; }
int CDIB::PreloadFilters(int, int, const std::string&) { return 1; }

int CDIB::IsDataOK(char* path) {
  WjFile file;
  int cause = 0;
  if (!path || !file.Open(path, WjFile::kRead, &cause)) {
    SetLastError(1000ul + static_cast<unsigned long>(cause));
    return 0;
  }
  try {
    uint8_t head[2] = {};
    if (file.Read(head, 2) < 2) {
      SetLastError(kErrFormat);
      return 0;
    }
    if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M') ||
        (head[0] == 0xB1 && head[1] == 0x68) || (head[0] == 0xFF && head[1] == 0xD8) || head[0] == 0x0A)
      return 1;
    if (head[0] == 'B' && head[1] == 'M') {
      BITMAPINFOHEADER bih{};
      file.Seek(14);
      if (file.Read(&bih, sizeof bih) < sizeof bih) return 0;
      if (bih.biCompression != BI_RGB) return 1;
      // The length an uncompressed file of this header must have.
      uint64_t rows = static_cast<uint64_t>(bih.biHeight < 0 ? -static_cast<int64_t>(bih.biHeight) : bih.biHeight);
      uint64_t expect = 14 + static_cast<uint64_t>(bih.biSize) + PaletteSize(&bih) +
                        static_cast<uint64_t>(RowBytes(bih.biBitCount, bih.biWidth)) * rows;
      return file.GetLength() == expect ? 1 : 0;
    }
  } catch (const FileError&) {
    return 0;
  }
  SetLastError(kErrFormat);
  return 0;
}
