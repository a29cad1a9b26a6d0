// CZqAplrgn: the converter between the region records of one page (an
// _APL_REGN list with its candidate chains, table blocks, table structures
// and figure data) and the document model. AplrgnToZqDoc adds one model
// page built from a caller's list, which stays the caller's; ZqDocToAplrgn
// builds a list from a model page, which the converter owns until
// GetAplrgn detaches it. Every record the converter makes or frees goes
// through its memory operations, so a caller that installs a memory
// listener sees every allocation. A converter is not copied: the list it
// owns has exactly one owner.
#pragma once
#include <cstdint>

#include "platform/export.h"
#include "zq/apl_regn.h"
#include "zqdocument/afx.h"

#define ZQAPLRGN_API DLL_EXPORT

class CZqDocDocument;
class CZqDocLine;
class CZqDocRegion;
class CZqDocRegionCharacter;

// The conversion information of a job (72 bytes): the Japanese and the
// Latin face name and the two option words of the job's settings. Bit 0x2
// of the second word asks for the cell colours of tables.
struct _TYR_ConvInf {
  char faceName[32];
  char faceNameLatin[32];
  uint32_t option1;
  uint32_t option2;
};
static_assert(sizeof(_TYR_ConvInf) == 72);

inline constexpr uint32_t ZQAPLRGN_OPTION2_CELL_COLOR = 0x2;

// Supplies and releases the memory of the records the converter makes.
class ZQAPLRGN_API CZqAplrgnMemoryListener {
 public:
  CZqAplrgnMemoryListener();
  CZqAplrgnMemoryListener(const CZqAplrgnMemoryListener&);
  CZqAplrgnMemoryListener& operator=(const CZqAplrgnMemoryListener&);

  // One region record of sizeof(_APL_REGN) bytes.
  virtual void* newAPL_REGN() = 0;
  virtual void deleteAPL_REGN(_APL_REGN* region) = 0;
  // Candidate records, table blocks, rule and segment records.
  virtual void* AllocMemory(long bytes) = 0;
  virtual void FreeMemory(void* block) = 0;

 protected:
  ~CZqAplrgnMemoryListener() = default;
};

// Saves the page pixels under a rectangle as a picture file.
class ZQAPLRGN_API CZqAplrgnImageListener {
 public:
  CZqAplrgnImageListener();
  CZqAplrgnImageListener(const CZqAplrgnImageListener&);
  CZqAplrgnImageListener& operator=(const CZqAplrgnImageListener&);

  // Puts the file's path into *path and returns 0; anything else fails.
  virtual int SaveImage(RECT rect, CString* path) = 0;

 protected:
  ~CZqAplrgnImageListener() = default;
};

class ZQAPLRGN_API CZqAplrgn {
 public:
  // The newest converter of a thread becomes the thread's current one.
  CZqAplrgn();
  // Frees the list it holds unless it was detached.
  ~CZqAplrgn();
  CZqAplrgn(const CZqAplrgn&) = delete;
  CZqAplrgn& operator=(const CZqAplrgn&) = delete;

  // The same as the destructor's release, for callers that end early.
  void ReleaseAll();
  void ReleaseAplRgn();

  void AddMemoryListener(CZqAplrgnMemoryListener* listener);
  void AddImageListener(CZqAplrgnImageListener* listener);

  // Zeroed memory from the listener, else from global memory.
  void* AllocMemory(long bytes);
  void FreeMemory(void* block);
  // A region record from the listener, else a new block (not cleared).
  void* newAPL_REGN();
  void deleteAPL_REGN(_APL_REGN* region);
  // Frees a candidate chain from its last record to its first; *chain := null.
  void FreeCandInf(_TYR_CandInf** chain);
  // Frees a region list with everything that hangs from it; *list := null.
  void FreeAplrgn(_APL_REGN** list);

  // Adds page `pageIndex` to the document from the records (at least one).
  // 0, or 1 when a region cannot be made or the image listener fails; the
  // regions added before stay.
  int AplrgnToZqDoc(int pageIndex, CZqDocDocument* doc, _APL_REGN* first, CSize pageSize, _TYR_ConvInf* convInf,
                    int figuresAsPictures);
  // Fills a text region from the record's candidate chain; 0.
  int ConvertCharacterToDoc(CZqDocDocument* doc, CZqDocRegionCharacter* region, _APL_REGN* record);

  // Builds the records of a model page into the converter's list; 0, or 1
  // when memory runs out (the list made so far is freed).
  int ZqDocToAplrgn(CZqDocDocument* doc, int pageIndex);
  int ConvertAttrToRgn(_APL_REGN* record, CZqDocRegion* region);
  int ConvertDispToRgn(_APL_REGN* record);
  // Appends the region's characters to the chain whose last record is
  // *tail; 0, or 1 when a record cannot be allocated.
  int ConvertCharacterToRgn(_APL_REGN* record, _TYR_CandInf** tail, CZqDocDocument* doc, CZqDocRegion* region);
  // The bounding box of the line's characters.
  CRect toRgnLine(CZqDocLine* line);
  // Returns the list; a nonzero `detach` hands it to the caller.
  _APL_REGN* GetAplrgn(int detach);
  // Frees the held list unless detached and starts empty.
  void InitAplrgn();

  // The conversion information of the last AplrgnToZqDoc (may be null).
  const _TYR_ConvInf* ConvInf() const { return m_convInf; }

 private:
  int m_detached = 0;
  _APL_REGN* m_list = nullptr;
  _APL_ATTRBLOCK m_attrTemplate{};
  _TYR_ConvInf* m_convInf = nullptr;
  CZqAplrgnMemoryListener* m_memoryListener = nullptr;
  CZqAplrgnImageListener* m_imageListener = nullptr;
};
