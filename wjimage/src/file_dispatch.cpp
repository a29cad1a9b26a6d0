// The file layer of CDIB: format detection by content, loading a page,
// counting pages and storing the selected image by format code.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include "image_files.h"
#include "pdf_pages.h"
#include "platform/global_memory.h"
#include "tiff_ifd.h"
#include "wj_file.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
// Internal to detection; these values are neither the codes GetFileFormat returns nor those
// StoreFile takes.
enum class Format { kPdf, kBmp, kTiff, kJpeg, kDcx, kPcx, kRzv, kUnknown };

// Compares from the last dot of the whole path, ignoring case. A dot in a folder name does no
// harm, as the text after it then contains a slash and cannot match.
bool HasRzvExtension(const char* path) {
  std::string p(path);
  size_t dot = p.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = p.substr(dot);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return ext == ".RZV";
}

// Content decides before the name: a file starting with "BM" is a BMP even if it is called x.rzv.
// The extension counts only when no signature matches.
Format Detect(const uint8_t* b, size_t n, const char* path) {
  if (n >= 2) {
    if (b[0] == '%' && b[1] == 'P') return Format::kPdf;
    if (b[0] == 'B' && b[1] == 'M') return Format::kBmp;
    if ((b[0] == 'M' && b[1] == 'M') || (b[0] == 'I' && b[1] == 'I')) return Format::kTiff;
    if (b[0] == 0xFF && b[1] == 0xD8) return Format::kJpeg;
    if (b[0] == 0xB1 && b[1] == 0x68) return Format::kDcx;
  }
  if (n >= 1 && b[0] == 0x0A) return Format::kPcx;
  return HasRzvExtension(path) ? Format::kRzv : Format::kUnknown;
}
}  // namespace

// Handed to PdfGetPage as its callback; it parks the page's handle and resolution in members,
// where LoadDIBObject picks them up.
int CDIB::PDFRecive(int page, void* hDIB, int xres, int yres) {
  (void)page;
  m_hPDFDIB = hDIB;
  m_PDFRESX = xres;
  m_PDFRESY = yres;
  return 1;
}

// On success the file stays open for the caller, and *got may be below 2 for a very short file.
bool CDIB::OpenAndPeek(char* path, WjFile& file, uint8_t* first, size_t* got) {
  int cause = 0;
  if (!path || !file.Open(path, WjFile::kRead, &cause)) {
    // A null path leaves cause at 0, so it is reported as 1000.
    ErrorMessage(1000ul + static_cast<unsigned long>(cause));
    return false;
  }
  try {
    *got = file.Read(first, 2);
    return true;
  } catch (const FileError& e) {
    ErrorMessage(e.Code());
    return false;
  }
}

// Answers 0 on failure, which makes LoadDIBObject refuse every page from 1 up.
unsigned long CDIB::GetTotalPage(char* path) {
  WjFile file;
  uint8_t b[2] = {0, 0};
  size_t n = 0;
  if (!OpenAndPeek(path, file, b, &n) || n < 2) return 0;
  try {
    switch (Detect(b, n, path)) {
      case Format::kTiff: {
        TiffStructure tiff(file);
        if (!tiff.ReadHeader(nullptr)) return 0;
        return static_cast<unsigned long>(tiff.IfdOffsets().size());
      }
      case Format::kPdf: return static_cast<unsigned long>(PdfTotalPages(path));
      // Going through uint32_t keeps the result within 32 bits where unsigned long has 64.
      case Format::kDcx: return static_cast<unsigned long>(static_cast<uint32_t>(GetDCXPageCount(&file)));
      case Format::kBmp:
      case Format::kJpeg:
      // These formats hold one image, so the signature alone settles the count.
      case Format::kPcx: return 1;
      case Format::kRzv: {
        int pages = GetRZVPageCount(&file);
        return pages < 0 ? 0 : static_cast<unsigned long>(pages);
      }
      default:
        // Other formats: the hosted control counts the pages.
        file.Close();
        // A GetFileInfo result of 0 means success, after which GetInfoPage holds the count.
        if ((m_bLeadReady & 1) && GetFileInfo(path, 0x7FFF) == 0) return static_cast<unsigned long>(GetInfoPage());
        if (!(m_bLeadReady & 1)) ErrorMessage(kErrFormat);
        return 0;
    }
  } catch (const FileError& e) {
    ErrorMessage(e.Code());
    return 0;
  }
}

// Its numbers differ from StoreFile's: a TIFF is 3 here, but 3 makes StoreFile write a PCX. PDF
// and RZV are not tested here and go to the hosted control.
int CDIB::GetFileFormat(char* path) {
  WjFile file;
  uint8_t b[2] = {0, 0};
  size_t n = 0;
  if (!OpenAndPeek(path, file, b, &n)) return 0;
  if (n >= 2 && ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'))) return 3;
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return 6;
  if (n >= 2 && b[0] == 0xB1 && b[1] == 0x68) return 4;
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8) return 5;
  if (n >= 1 && b[0] == 0x0A) return 1;
  // Any other file: the hosted control names its format.
  file.Close();
  if (m_bLeadReady & 1) return GetFileInfo(path, 1) == 0 ? GetInfoFormat() : 0;
  ErrorMessage(kErrFormat);
  return 0;
}

int CDIB::LoadDIBObject(char* path, int page) {
  if (!path) return 0;
  // GetTotalPage uses a WjFile of its own, so the file is opened again below.
  if (page > static_cast<int>(GetTotalPage(path))) return 0;
  WjFile file;
  uint8_t b[2] = {0, 0};
  size_t n = 0;
  if (!OpenAndPeek(path, file, b, &n)) return 0;
  _RESOLUTION res{0, 0, 1};
  BITMAPINFOHEADER* img = nullptr;
  Format format = Detect(b, n, path);
  switch (format) {
    case Format::kPdf:
      // A page the rasteriser does not draw (its bounds refuse it, or it
      // holds what the rasteriser does not draw) is a page that cannot be
      // decoded, not a file of another format.
      if (!PdfGetPage(path, page, &CDIB::PDFRecive)) {
        ErrorMessage(kErrDecode);
        return 0;
      }
      img = static_cast<BITMAPINFOHEADER*>(GlobalLock(m_hPDFDIB));
      if (!img) return 0;
      res = _RESOLUTION{m_PDFRESX, m_PDFRESY, 0};
      break;
    case Format::kBmp:
      img = ReadBMPFile(&file, &res);
      if (!img) {
        if (LastError()) ErrorMessage(LastError());
        return 0;
      }
      break;
    case Format::kJpeg:
      // The JPEG reader opens the path itself.
      file.Close();
      img = ReadJPEGFile(path, &res);
      if (!img) {
        if (LastError()) ErrorMessage(LastError());
        return 0;
      }
      break;
    case Format::kTiff:
      img = reinterpret_cast<BITMAPINFOHEADER*>(ReadTIFF(file, static_cast<unsigned long>(page)));
      if (!img) {
        if (LastError()) ErrorMessage(LastError());
        return 0;
      }
      // ReadTIFF takes no resolution argument; its result is taken from m_Resolution.
      res = m_Resolution;
      NormalizeResolution(res);
      break;
    case Format::kDcx:
    case Format::kPcx:
      // PCXError() is shared state, cleared so that a code found afterwards belongs to this read.
      PCXError() = 0;
      img = format == Format::kDcx ? ReadDCXPage(&file, page, &res) : ReadPCXImage(&res, 0, &file, 0);
      if (!img) {
        if (PCXError()) ErrorMessage(PCXError());
        return 0;
      }
      break;
    case Format::kRzv:
      img = ReadRZVPage(&file, page, &res);
      if (!img) return 0;
      break;
    default:
      ErrorMessage(kErrFormat);
      return 0;
  }
  // A 32-bit image is refused before anything of the object changes.
  if (BitCount(img) == 32) {
    // The image is not adopted yet, so it must be freed here.
    FreeDIB(img);
    ErrorMessage(kErrFormat);
    return 0;
  }
  // Clears the length left by an earlier load; only the TIFF path keeps it.
  if (format != Format::kTiff) m_dwDocumentLen = 0;
  AdoptOriginal(img, res, false, true);
  m_Resolution = res;  // as read (PDF pages keep unit 0)
  m_nSavePage = m_nPage = page;
  // With -1, StoreJPEGFile uses the quality its caller passes.
  m_nJPEGQuality = -1;
  return 1;
}

BITMAPINFOHEADER* CDIB::SelectedForStore() {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img) ErrorMessage(kErrNoImage);
  return img;
}

// Returns the previous mode so that a caller can restore it.
int CDIB::SetCompressMode(int mode) {
  int old = m_nCompressMode;
  m_nCompressMode = mode;
  return old;
}

// Codes 1, 4 and 6 add a page to the file, the others replace it. An unknown code answers 0
// without setting an error.
int CDIB::StoreFile(char* path, int code) {
  switch (code) {
    case 1: return StoreDIBObject(path);
    case 2: return StoreBMPFile(path);
    case 3: return StorePCXFile(path);
    case 4: return StoreDCXFile(path);
    case 5: return StoreJPEGFile(path, 75);
    case 6: return StoreTiffFFile(path);
    case 42: return StorePNGFile(path);
    default: return 0;
  }
}
