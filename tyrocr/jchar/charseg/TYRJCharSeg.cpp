// The segmentation controller: construction, work storage, modes and their
// save and restore.
#include "jchar/charseg/TYRJCharSeg.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "jchar/Dictionary.h"
#include "jchar/DictionaryMng.h"
#include "jchar/TYRDic.h"
#include "jchar/charseg/RecogLineStrJP.h"
#include "jchar/charseg/SegWork.h"
#include "jchar/post/TYRPost.h"
#include "velko/core/IMem.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/core/TYRException.h"
#include "platform/files.h"

namespace {
// The word file of the language post-processor, in the dictionary folder.
constexpr char kWordFile[] = "lang_jp.dic";
}  // namespace

ISegClassifier::~ISegClassifier() = default;

// Works with the memory interface GetMemory() returns and creates one only when that is null,
// since the derived constructor allocates from m_pMem at once.
ITYRJCharSeg::ITYRJCharSeg(uint32_t language, int maxCharSize)
    : m_pMem(GetMemory() != nullptr ? GetMemory() : IMem::Create()),
      m_nLangId(language),
      m_nMaxCharSize(maxCharSize) {}
ITYRJCharSeg::~ITYRJCharSeg() = default;

void ITYRJCharSeg::SetZulDicMode(bool on) { m_bZulDicMode = on; }
void ITYRJCharSeg::SetSpeedMode(bool on) { m_bSpeedMode = on; }
void ITYRJCharSeg::SetRuby(bool on) { m_bRuby = on; }
void ITYRJCharSeg::SetItalic(bool on) { m_bItalic = on; }
int ITYRJCharSeg::SetLangProcMode(int mode) {
  m_nLangProcMode = mode <= 2 ? mode : 0;
  return mode;
}
void* ITYRJCharSeg::GetWordDic() { return nullptr; }
void ITYRJCharSeg::Reserved() {}

namespace {
// Rounds up to a multiple of 8, so 20 bytes become 24 and 24 stay 24; each part of the work block
// then starts at an offset fit for pointers.
int Pad8(int64_t bytes) { return static_cast<int>((bytes + 7) / 8 * 8); }
}  // namespace

namespace {
// The result is a new object only when d.seg is null; the constructor then keeps it in m_pOwnDic
// as well, to be deleted. With neither source given it is null.
ITYRSegDic* SegDicOf(const SegDicArg& d) {
  if (d.seg != nullptr) return d.seg;
  return d.core != nullptr ? new TYRSegDicCore(d.core) : nullptr;
}
}  // namespace

TYRJCharSeg::TYRJCharSeg(int maxImageSize, SegDicArg dicArg, const tagTYRProcMode* mode, ICandFactory* factory,
                         int maxCharSize)
    : ITYRJCharSeg(dicArg.seg != nullptr    ? static_cast<uint32_t>(dicArg.seg->GetLanguage())
                   : dicArg.core != nullptr ? static_cast<uint32_t>(dicArg.core->GetLanguage())
                                            : 1u,
                   maxCharSize),
      m_bModeFlag(mode != nullptr && mode->baseFlag != 0),
      m_pDic(SegDicOf(dicArg)),
      m_pOwnDic(dicArg.seg == nullptr ? m_pDic : nullptr),
      m_pWork(nullptr),
      m_pCandFactory(factory) {
  ITYRSegDic* dic = m_pDic;
  m_nMinCharSize = 14;
  m_nRecordCapacity = static_cast<int>(10 * (static_cast<int64_t>(maxImageSize) * 1000 / 4752));
  // The work length allows lines slanted by 2 degrees over the longest side.
  m_nWorkLength = maxImageSize + static_cast<int>(std::tan(0.03490658503988659) * maxImageSize);
  // A last, partly filled band counts too: a maxImageSize of 4752 gives a work length of 4917,
  // hence 50 bands and 245850 projection entries.
  m_nBandCapacity = (m_nWorkLength + 99) / 100;
  m_nProjCapacity = m_nWorkLength * m_nBandCapacity;
  const int projBytes = Pad8(static_cast<int64_t>(m_nProjCapacity) * 4);
  const int lineBytes = Pad8(static_cast<int64_t>(m_nWorkLength) * 4);
  const int listBytes = Pad8(static_cast<int64_t>(m_nBandCapacity) * sizeof(_OUTBOX*));
  // One allocation holds the band projections, the line projection and the band lists in that
  // order; only m_pWorkBlock may be freed, as the other three pointers lead into it.
  char* block = static_cast<char*>(m_pMem->MemAlloc(static_cast<unsigned>(projBytes + lineBytes + listBytes)));
  m_pWorkBlock = block;
  m_pBandProj = reinterpret_cast<int32_t*>(block);
  m_pProjection = reinterpret_cast<int32_t*>(block + projBytes);
  m_pBandLists = reinterpret_cast<_OUTBOX**>(block + projBytes + lineBytes);
  m_nDpi = 300;
  try {
    m_pWork = new TYRSegWork();
    m_pWork->sortScratch.assign(kMaxBoxes, nullptr);
    TYRDic* core = dic != nullptr ? dic->Core() : nullptr;
    // m_pOcr is set only on the branch with a core, and DeleteClassifier later reads it to know
    // which concrete class to delete.
    if (core != nullptr) {
      auto* ocr = new (m_pMem) SegJOcr(m_bModeFlag, maxImageSize, core, maxCharSize, static_cast<int>(m_nLangId));
      m_pClassifier = ocr;
      m_pOcr = ocr->Ocr();
    } else {
      m_pClassifier = new (m_pMem) SegClassifierStandIn(m_bModeFlag, maxImageSize, dic, maxCharSize);
    }
    const int n = static_cast<int>(static_cast<int64_t>(maxImageSize) * 1000 / 4752);
    if ((m_nLangId & 0xFF) == 1)
      m_pLineRecognizer = new (m_pMem) RecogLineStrJP(n, static_cast<int>(m_nLangId), m_nRecordCapacity, m_bModeFlag,
                                                      m_pOcr, factory);
    else
      m_pLineRecognizer =
          new (m_pMem) RecogLineStr(n, static_cast<int>(m_nLangId), m_nRecordCapacity, m_bModeFlag, m_pOcr, factory);
    if (m_pOcr == nullptr) m_pLineRecognizer->SetDicCore(dic);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the raw pointers are released here;
    // m_pOwnDic is null when the caller owns the dictionary.
    delete m_pWork;
    DeleteClassifier();
    delete m_pOwnDic;
    m_pMem->MemFree(m_pWorkBlock);
    throw;
  }
  m_pClassifier->SetSpeed(m_bSpeedMode);
  if (dic != nullptr) m_bHorizontal = dic->IsHorizontal();
}

TYRJCharSeg::~TYRJCharSeg() {
  FreeLines(&m_LineSet);
  if (m_pLineRecognizer != nullptr) m_pLineRecognizer->Reset();
  delete m_pLineRecognizer;
  DeleteClassifier();
  delete m_pOwnDic;
  delete m_pWork;
  m_pMem->MemFree(m_pWorkBlock);
  m_OutBoxes.FreeAll();
  m_LineCoords.FreeAll();
}

void TYRJCharSeg::DeleteClassifier() {
  if (m_pOcr != nullptr) delete static_cast<SegJOcr*>(m_pClassifier);
  else delete static_cast<SegClassifierStandIn*>(m_pClassifier);
  m_pClassifier = nullptr;
  m_pOcr = nullptr;
}

void TYRJCharSeg::SetSpeedMode(bool on) {
  m_bSpeedMode = on;
  m_pClassifier->SetSpeed(on);
}
void TYRJCharSeg::SetRotateMode(bool on) { m_pLineRecognizer->SetRotateCheck(on); }
int TYRJCharSeg::SetDPI(int dpi) {
  m_nDpi = dpi;
  // Integer division drops the fraction: 300 dpi gives 14, the constructor's value, and 200 dpi
  // gives 2800 / 300 = 9.
  m_nMinCharSize = dpi * 14 / 300;
  return m_nMinCharSize;
}
void* TYRJCharSeg::GetUserPtnDic() { return m_pClassifier != nullptr ? m_pClassifier->GetUserPtnDic() : nullptr; }
bool TYRJCharSeg::SetFullSearch(bool on) { return m_pClassifier->SetFullSearch(on); }
void TYRJCharSeg::SetCandFactory(ICandFactory* factory) {
  m_pCandFactory = factory;
  m_pLineRecognizer->SetCandFactory(factory);
}

bool TYRJCharSeg::SaveModes() {
  // One level only: a nested caller gets false and must leave the restoring to the one that got
  // true, or the outer state would be put back too early.
  if (m_bModesSaved) return false;
  m_bSavedSpeed = m_bSpeedMode;
  m_bSavedItalic = m_bItalic;
  m_bSavedRuby = m_bRuby;
  m_nSavedLangProcMode = m_nLangProcMode;
  m_SavedArea = m_Area;
  m_bSavedHorizontal = m_bHorizontal;
  m_bModesSaved = true;
  return true;
}

void TYRJCharSeg::RestoreModes() {
  if (!m_bModesSaved) return;
  // The setters also pass values on, speed to the classifier, and SetLangProcMode may create the
  // post-processor in the derived class. If it throws, m_bModesSaved is still set and the restore
  // can be repeated.
  SetSpeedMode(m_bSavedSpeed);
  SetItalic(m_bSavedItalic);
  SetRuby(m_bSavedRuby);
  SetLangProcMode(m_nSavedLangProcMode);
  m_bModesSaved = false;
  m_Area = m_SavedArea;
  m_bHorizontal = m_bSavedHorizontal;
  if (m_pDic != nullptr) m_pDic->ExchgPartOfDct(m_bHorizontal);
}

void TYRJCharSeg::BindImage(tagTYR_IMAGE* image, const TYR::ITYRRect& area, bool horizontal) {
  // The old binding ends before m_Area changes, because UnbindImage uses that area to find where
  // the kept rows go.
  if (m_pImage != nullptr) UnbindImage();
  m_pImage = image;
  m_bHorizontal = horizontal;
  TYR::ITYRRect a(area);
  if (image != nullptr) {
    a.Set2(std::max(0, a.Left()), std::max(0, a.Top()), std::min(image->width, a.Right()),
           std::min(image->height, a.Bottom()));
    // An area wholly outside the page comes out reversed, for example left 1100 and right 1000 on
    // a page 1000 wide, and is turned into an empty one.
    if (a.Width() < 0 || a.Height() < 0) a.Set(a.Left(), a.Top(), 0, 0);
  }
  m_Area = a;
}

void TYRJCharSeg::UnbindImage() {
  // Whole rows go back, starting at the area's top row, so the image must still be alive and
  // m_Area unchanged since they were kept.
  if (m_bSmeared && m_pImage != nullptr && !m_SmearSave.empty())
    std::copy(m_SmearSave.begin(), m_SmearSave.end(),
              m_pImage->bits + static_cast<size_t>(m_Area.Top()) * m_pImage->bytesPerRow);
  m_SmearSave.clear();
  m_bSmeared = false;
  m_pImage = nullptr;
  m_bInProgress = false;
}

TYRJCharSeg2::TYRJCharSeg2(int maxImageSize, SegDicArg dic, const tagTYRProcMode* mode, ICandFactory* factory,
                           int maxCharSize)
    : TYRJCharSeg(maxImageSize, dic, mode, factory, maxCharSize),
      m_bCancelLine(mode != nullptr && mode->cancelLine != 0) {}
TYRJCharSeg2::~TYRJCharSeg2() = default;

TYRJCharSegJP::TYRJCharSegJP(int maxImageSize, SegDicArg dic, const tagTYRProcMode* mode, ICandFactory* factory,
                             int maxCharSize, int postA, int postB)
    : TYRJCharSeg2(maxImageSize, dic, mode, factory, maxCharSize), m_nPostA(postA), m_nPostB(postB) {}

TYRJCharSegJP::~TYRJCharSegJP() { delete m_pPost; }

int TYRJCharSegJP::SetLangProcMode(int mode) {
  TYRJCharSeg2::SetLangProcMode(mode);
  // The stored mode decides: an argument of 5 is stored as 0 and creates nothing, while -1 does
  // create. An existing post-processor is kept when the mode returns to 0.
  if (m_nLangProcMode != 0 && m_pPost == nullptr) {
    // The word data is the recognition dictionary's embedded block, or else
    // the word file of the dictionary folder. Without a word file at all
    // the results are not corrected by words (the engine still reads; the
    // next non-zero mode tries again); a damaged one is refused, as the
    // other dictionaries are.
    TYRDic* core = m_pDic != nullptr ? m_pDic->Core() : nullptr;
    const Dictionary* main = core != nullptr ? core->GetMeshDic() : nullptr;
    try {
      // When this constructor throws, m_pPost stays null, which is what lets a later call get past
      // the test above.
      m_pPost = new (m_pMem) TYRPost(main, m_nPostA, m_nPostB);
    } catch (const TYR::ITYRException& e) {
      const bool embedded = main != nullptr && main->GetPostDictHeader() != nullptr;
      if (embedded || platform::FileExists(std::string(DictionaryMng::GetFolder()) + kWordFile)) throw;
      if (ITYRDebug* log = TYRLoggerAbove(0))
        log->FLog("TYRJCharSegJP::SetLangProcMode: no word post-processor (%d)\n", e.No());
    }
  }
  return m_nLangProcMode;
}
