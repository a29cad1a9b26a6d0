// The document state of one job (CPdfDocument) and the records it lists:
// XREF_INFO (where each object lies), FONT_INFO (one per face name) and
// CPageInfo (one per page). The document owns its output file handle, its
// page records and its lists; it lives as long as its job.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "critical_array.h"
#include "pdf_file.h"
#include "platform/bitmap.h"
#include "zq/tyr_mono_image.h"

namespace zqpdf {

struct XREF_INFO {
  int32_t file = 0;    // 0: the output file; n: the work file of page n
  int64_t offset = 0;  // of the object's first line in that file; 0 while reserved
};

inline constexpr size_t kFaceNameSize = 36;
inline constexpr uint32_t kFontUsedRegular = 0x80000000u;

struct FONT_INFO {
  char faceName[kFaceNameSize] = {};  // with "@" for vertical text
  uint32_t styleFlags = 0;            // bit 31 - style: used in that style
  int32_t fontObjects[4] = {};        // Type0 object per style; 0 while not written
};

// Font styles in resource order.
enum FontStyle { kRegular = 0, kItalic = 1, kBold = 2, kBoldItalic = 3 };

// The JPEG facts the page image object needs.
struct JpegFrame {
  int width = 0;
  int height = 0;
  int components = 0;
  int64_t fileSize = 0;
  bool adobe = false;  // APP14 "Adobe": four components are stored inverted
};

struct CPageInfo {
  int32_t contentObject = 0;
  const BITMAPINFOHEADER* dib = nullptr;
  int32_t imageObject = 0;
  std::string jpegPath;
  JpegFrame jpeg;
  CNumberArray fonts;  // font indexes used on the page, in order of first use
  CNumberArray masks;  // mask object numbers
  // The caller's mask entries behind `masks`, valid during the page call only.
  std::vector<const _TYR_MONO_IMAGE_ENTRY*> maskEntries;
  // Text state.
  int32_t fontIndex = -1;
  int32_t textColor = -1;
  double fontSize = 0;     // points
  double lineSpacing = 0;  // points
  bool bold = false, italic = false, strikeOut = false, underline = false, vertical = false;
  int64_t streamStart = 0;
  bool hasText = false;
  bool hasImage = false;
  int mode = 0;
  bool streamOpen = false;
  bool masksFlag = false;
  int maskRecords = 0;
  int32_t lastMask = 0;
  int xRes = 400;
  int yRes = 400;
  std::string buffer;  // content stream of an encrypted document
  int32_t widthPt = 0;
  int32_t heightPt = 0;
  // Where the page image's top edge lies, in points from the page's bottom
  // (the page height without an image): the text layer's reference.
  double imageTopPt = 0;
  int32_t widthPx = 0;
  int32_t heightPx = 0;
};

// Standard security handler material (revision 3, RC4 128).
struct PdfEncryption {
  bool enabled = false;
  uint8_t ownerKey[32] = {};
  uint8_t userKey[32] = {};
  int32_t permissions = -4;
  int32_t revision = 3;
  int32_t keyLength = 16;
  uint8_t key[16] = {};
  uint8_t fileId[16] = {};
  // Overwrites every secret byte.
  void Clear();
};

class CPdfDocument {
 public:
  CPdfDocument() = default;
  CPdfDocument(const CPdfDocument&) = delete;
  CPdfDocument& operator=(const CPdfDocument&) = delete;
  ~CPdfDocument();

  std::string tempPath;
  CPdfFile file;  // the output (temporary) file
  CCriticalArray<CPageInfo*> pages;
  CCriticalArray<FONT_INFO> fonts;
  CCriticalArray<XREF_INFO> objects;
  long option = 0;
  PdfEncryption crypt;

  // The page record of page p (1-based), or null.
  CPageInfo* Page(int page) const;
  // Makes (or replaces) the record of page p.
  CPageInfo* NewPage(int page);
  // The index of a face in the font list, appending it when new.
  int RegisterFont(const std::string& face);
  // The work file of page p: "<temp>_%03d".
  std::string WorkFilePath(int page) const;
};

}  // namespace zqpdf
