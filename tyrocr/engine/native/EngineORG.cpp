// The native engine: its dictionaries and segmenter chosen by language, the
// modes it hands to the segmenter, class masks and target characters, the
// Latin engine of Japanese text with Latin runs, automatic skew, the
// document-corner parameters, user patterns, the user word dictionary and
// hand-written recognition.
#include <algorithm>
#include <cmath>

#include "engine/EngineFaults.h"
#include "engine/IEngineFamily.h"
#include "jchar/Dictionary.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDic.h"
#include "jchar/TYRDicCore.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/layout/TYRLayout.h"
#include "jchar/smart/TYRHandDNN.h"
#include "preproc/skew/TYRDetSkew.h"
#include "preproc/skew/TextSkew.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/IMem.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"
#include "velko/param/TYRParam.h"

// The shared dictionaries of the process, loaded on first use and counted.
Dictionary IEngineORG::m_dics[4] = {Dictionary("char_jp.dic"),
                                    Dictionary("dictionary/vode15_1_ChineseTraditional.dic"),
                                    Dictionary("dictionary/vode15_1_ChineseSimplified.dic"),
                                    Dictionary("dictionary/vode15_1_Korean.dic")};
namespace {
// These dictionaries are process-wide, like the four main ones. An engine that calls Get on one
// keeps a pointer to it and owes it one Release, which ReleaseDictionaries pays for the second
// dictionary and the destructor for the two used by hand-written recognition.
DictionaryZul g_secondDic("snd_jp.dic");
DictionaryZul g_handDic("hand_jp.dic");
DictionaryMng g_ferunDic("ferun_jp.dic");

constexpr const char16_t* kDictTop = u"pDictTop";
constexpr int kLatinLanguage = 5;
}  // namespace

// The low byte of lang is the language and the byte above it picks the Japanese segmenter. With
// lang 0x0101 the language is 1 and the second byte is 1, so TYRJCharSegTess is built; 0x0001
// gives TYRJCharSegJP; languages 2 to 4 get TYRJCharSeg2. With lang 0 no dictionary or segmenter
// is created here.
IEngineORG::IEngineORG(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra, void* spare)
    : IEngineRcg(lang, mode, extra) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("IEngineORG::IEngineORG()\n");
  if (lang == 0) return;
  const int language = lang & 0xFF;
  IMem* mem = GetMemory();
  try {
    // Dictionary bytes passed in extra are wrapped in a Dictionary private to this engine.
    // m_bOwnDic records that, so ReleaseDictionaries deletes the object instead of giving back a
    // count on a shared one.
    if (extra != nullptr) {
      m_pMainDic = new Dictionary(extra);
      m_bOwnDic = true;
      m_pDicBytes = extra;
      int size = 0;
      m_pMainDic->Get(&size);
    } else {
      m_pDicBytes = LoadDic(language);
    }
    const int maxSide = GetImageSizeLimit();
    const int maxChar = ITYRConst::m_nMaxCharSize;
    if (language == 1) {
      // Get comes before the pointer is stored. If loading throws, m_pSecondDic has not been set
      // to this dictionary and the cleanup does not release a count that was never taken.
      if (mode->secondDic != 0) {
        int size = 0;
        g_secondDic.Get(&size);
        m_pSecondDic = &g_secondDic;
      }
      m_pDicCore = new (mem) TYRDic(1, m_pMainDic, m_pSecondDic);
      // Tesseract is loaded when the first Latin run is handed over. With
      // a non-zero second byte it reads the English runs of every line;
      // without, only the lines that read as Latin (English text, which
      // the Japanese classifier reads against every Japanese shape).
      auto* latin = new (mem) IEngineTess(kLatinLanguage, mode, nullptr, true);
      // The pointer goes into the member before Initialize runs, so the catch block below can
      // delete the engine if initialisation throws. The segmenters further down are stored before
      // their setters for the same reason.
      m_pLatin = latin;
      latin->Initialize();
      latin->SetResultXML(nullptr);
      latin->SetOneThread(true);
      if (((lang >> 8) & 0xFF) != 0) {
        auto* seg = new (mem) TYRJCharSegTess(maxSide, m_pDicCore, mode, m_pCandFactory, maxChar, 0, 0);
        m_pCharSeg = seg;
        seg->SetLatinEngine(m_pLatin);
      } else {
        auto* seg = new (mem) TYRJCharSegJP(maxSide, m_pDicCore, mode, m_pCandFactory, maxChar, 0, 0);
        m_pCharSeg = seg;
        seg->SetLatinLineEngine(m_pLatin);
      }
    } else {
      m_pDicCore = new (mem) TYRDic(language, m_pMainDic, nullptr);
      m_pCharSeg = new (mem) TYRJCharSeg2(maxSide, m_pDicCore, mode, m_pCandFactory, maxChar);
    }
    m_pCharSeg->SetZulDicMode(language == 1 && mode->secondDic != 0);
    m_pCharSeg->SetLangProcMode(mode->postMode);
    // Partial recognition starts out on the engine's own segmenter. SetPartSegmenter can point it
    // elsewhere, so m_pPartSeg is an alias and is not deleted here.
    m_pPartSeg = m_pCharSeg;
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so everything built so
    // far is torn down here. The segmenter goes before the dictionary core it was given, and the
    // dictionaries go last.
    delete m_pCharSeg;
    m_pCharSeg = nullptr;
    delete m_pLatin;
    m_pLatin = nullptr;
    delete m_pDicCore;
    m_pDicCore = nullptr;
    ReleaseDictionaries();
    throw;
  }
}

// Users are deleted before what they were built on: the hand recogniser before its core, the skew
// detector before the segmenter, the segmenter before the dictionary core, and the dictionaries at
// the end.
IEngineORG::~IEngineORG() {
  FreePartCopy();
  delete m_pLatin;
  delete m_pHand;
  delete m_pHandCore;
  if (m_pHandDic != nullptr) m_pHandDic->Release();
  if (m_pFerunDic != nullptr) m_pFerunDic->Release();
  delete m_pSkew;
  delete m_pCharSeg;
  delete m_pDicCore;
  ReleaseDictionaries();
}

// Both pointers are cleared after use, so a second call, for example from LoadDic and later from
// the destructor, does not release the same dictionary twice.
void IEngineORG::ReleaseDictionaries() {
  if (m_pSecondDic != nullptr) m_pSecondDic->Release();
  m_pSecondDic = nullptr;
  if (m_pMainDic != nullptr) {
    if (m_bOwnDic)
      delete m_pMainDic;
    else
      m_pMainDic->Release();
  }
  m_pMainDic = nullptr;
  m_bOwnDic = false;
}

// Languages 1 to 4 map to m_dics[0] to m_dics[3]; other values throw before the current
// dictionaries are let go. The member is set only after Get has returned, so a failed load leaves
// no main dictionary recorded.
const void* IEngineORG::LoadDic(tagTYRLanguageID language) {
  if (language < 1 || language > 4) TYR_THROW(2, kDictTop);
  ReleaseDictionaries();
  Dictionary& dic = m_dics[language - 1];
  int size = 0;
  const void* bytes = dic.Get(&size);
  m_pMainDic = &dic;
  m_bOwnDic = false;
  return bytes;
}

// Despite the name, the result is true while at least one of the four shared main dictionaries is
// still loaded. The second and the hand-written dictionaries are not looked at.
bool IEngineORG::CheckUnloadedDictionaries() {
  for (const Dictionary& d : m_dics)
    if (d.IsLoaded()) return true;
  return false;
}

void IEngineORG::CheckRecogniser() const {
  if (m_pCharSeg == nullptr || m_pDicCore == nullptr || m_pPartSeg == nullptr) TYR_THROW(2, kDictTop);
}

// Null restores the engine's own segmenter. The engine does not take ownership of the one passed
// in, so it must outlive its use here, and MeasurePageSkew returns 0 while it is set.
void IEngineORG::SetPartSegmenter(ITYRCellSegmenter* segmenter) { m_pPartSeg = segmenter != nullptr ? segmenter : m_pCharSeg; }

void IEngineORG::SetEngMode(bool english) {
  if (m_pDicCore != nullptr) m_pDicCore->SetEngMode(english);
}

bool IEngineORG::IsEngMode() const { return m_pDicCore != nullptr && m_pDicCore->IsEngMode(); }

// Without a segmenter this setter and the similar ones below do nothing, whereas SetClass and
// SetTargetChar throw through CheckRecogniser.
void IEngineORG::SetSpeedMode(bool fast) {
  if (m_pCharSeg != nullptr) m_pCharSeg->SetSpeedMode(fast);
}
void IEngineORG::SetItalic(bool italic) {
  if (m_pCharSeg != nullptr) m_pCharSeg->SetItalic(italic);
}
void IEngineORG::SetRuby(bool ruby) {
  if (m_pCharSeg != nullptr) m_pCharSeg->SetRuby(ruby);
}
void IEngineORG::SetDPI(int dpi) {
  if (m_pCharSeg != nullptr) m_pCharSeg->SetDPI(dpi);
}
int IEngineORG::GetDPI() { return m_pCharSeg != nullptr ? m_pCharSeg->GetDPI() : 0; }
void IEngineORG::SetLangProcMode(__postmode mode) {
  if (m_pCharSeg != nullptr) m_pCharSeg->SetLangProcMode(mode);
}

// The flag is remembered for every language but passed on only for Japanese. The cast relies on
// both Japanese segmenters built by the constructor deriving from TYRJCharSeg2.
void IEngineORG::SetCancelLine(bool cancel) {
  m_bCancelLine = cancel;
  if ((GetLanguage() & 0xFF) == 1 && m_pCharSeg != nullptr) static_cast<TYRJCharSeg2*>(m_pCharSeg)->SetCancelLine(cancel);
}

tagTYRLayoutMode IEngineORG::SetLayoutMode(tagTYRLayoutMode mode) {
  const tagTYRLayoutMode previous = IEngineImp::SetLayoutMode(mode);
  InitLayout();
  m_pLayout->SetLayoutMode(mode);
  return previous;
}

// The hand-written core gets a mask with all 32 bits set, which drops any class restriction left
// by HandSetClass.
void IEngineORG::Reset() {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("IEngineORG::Reset()\n");
  engine::ReportingFaults([&] {
    if (m_pHand != nullptr) m_pHand->ClearImage();
    if (m_pHandCore != nullptr) m_pHandCore->SetClass(0xFFFFFFFFu);
    if (m_pLatin != nullptr) m_pLatin->Reset();
    IEngineTbl::Reset();
  });
}

// Each call also switches full search off, including a call that merely puts an earlier mask back.
// NameKanaRecog keeps the returned value and passes it in again to restore the mask.
unsigned IEngineORG::SetClass(unsigned mask) {
  CheckRecogniser();
  m_pCharSeg->SetFullSearch(false);
  return static_cast<unsigned>(m_pDicCore->SetClass(mask));
}

int IEngineORG::SetTargetChar(const char16_t* chars, int count) {
  CheckRecogniser();
  return static_cast<int>(m_pDicCore->SetTargetChar(chars, count));
}

int IEngineORG::UnsetTargetChar(const char16_t* chars, int count) {
  CheckRecogniser();
  return static_cast<int>(m_pDicCore->UnsetTargetChar(chars, count));
}

int IEngineORG::IsInDictionary(const char16_t* chars, int count) const {
  CheckRecogniser();
  return static_cast<int>(m_pDicCore->IsInDictionary(chars, count));
}

// Unlike the hand-written setters, this const query does not build the recogniser on demand. It
// throws until HandInit has succeeded.
int IEngineORG::HandIsInDictionary(const char16_t* chars, int count) const {
  if (m_pHandCore == nullptr) TYR_THROW(2, u"IEngineORG::HandIsInDictionary");
  return static_cast<int>(m_pHandCore->IsInDictionary(chars, count));
}

// The cast to TYRDicCore comes before the conversion to void, so a receiver must cast the pointer
// back to TYRDicCore and not to TYRDic; the two addresses need not be equal.
const void* IEngineORG::GetDic() const { return m_pDicCore != nullptr ? static_cast<const TYRDicCore*>(m_pDicCore) : nullptr; }

void* IEngineORG::GetCharSeg() const { return m_pCharSeg; }

// The base class is called first because the segmenter and the hand recogniser are given
// m_pCandFactory, the member, and not the argument.
void IEngineORG::SetCandFactory(ICandFactory* factory) {
  IEngineImp::SetCandFactory(factory);
  if (m_pCharSeg != nullptr) m_pCharSeg->SetCandFactory(m_pCandFactory);
  if (m_pHand != nullptr) m_pHand->SetCandFactory(m_pCandFactory);
}

// The parameters are read as three 32-bit integers, the first being a switch. {1, 10, 200} stores
// 10 and 200, {1, -1, 0} stores -1 twice, {0, 10, 200} changes nothing, and {1, 10, 256} throws
// with the stored pair untouched.
void IEngineORG::SetTrapezoidParam(void* params) {
  if (params == nullptr) TYR_THROW(2, u"IEngineORG::SetTrapezoidParam");
  const auto* p = static_cast<const int32_t*>(params);
  if (p[0] <= 0) return;
  if (p[1] < 0 || p[2] < 0) {
    m_nTrapeParam[0] = m_nTrapeParam[1] = -1;
  } else if (p[2] < 256) {
    m_nTrapeParam[0] = p[1];
    m_nTrapeParam[1] = p[2];
  } else {
    TYR_THROW(2, u"IEngineORG::SetTrapezoidParam brightness must be smaller than 256");
  }
}

double IEngineORG::SkewAuto(bool straighten) { return SkewAuto(straighten, nullptr); }

// The detector is built on first use and kept. It holds the layout, so InitLayout has to run
// before it is constructed.
ITYRDetSkew* IEngineORG::Detector() {
  if (m_pSkew == nullptr) {
    InitLayout();
    m_pSkew = new (GetMemory()) TYRDetSkew(m_pCharSeg, m_pLayout);
  }
  return m_pSkew;
}

double IEngineORG::MeasurePageSkew(ITYRImage10* image) {
  if (m_pCharSeg == nullptr || m_pPartSeg != m_pCharSeg || image == nullptr || image->GetDIB() == nullptr) return 0;
  // A slip of paper has no line long enough to drift onto the next: pages
  // under four inches both ways are read as they lie.
  const int dpi = std::max(image->Resolution() * 254 / 10000, 1);
  // A resolution of 11811 gives 11811 * 254 / 10000 = 299, so a page whose longer side is under
  // 1196 pixels returns 0. A resolution of 0 is raised to 1 above, which lowers the limit to 4
  // pixels.
  if (std::max(image->Width(), image->Height()) < 4 * dpi) return 0;
  // The quick measure of the components' centres; the detector's measure
  // (a layout and a segmentation of the page) where it finds no clear angle.
  double angle = 0;
  try {
    const TYR::tagTYR_IMAGE* page = image->GetCurrentImage();
    const TextSkewResult quick =
        page != nullptr ? MeasureTextSkew(GetMemory(), *page, m_dSkewMax) : TextSkewResult();
    angle = quick.found ? quick.radians : Detector()->DetectSkew(image, nullptr);
  } catch (const TYR::ITYRException& e) {
    // Error 525 is passed on to the caller, while other engine errors end as angle 0 unless the
    // memory check below rethrows.
    if (e.No() == 525) throw;
    // A measure given up for want of memory is no level page: it fails the
    // call (and the page keeps no angle), else a skewed page would be laid
    // out and read as it lies.
    TYRRethrowMemoryFailure();
    return 0;
  }
  if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("PageSkew:%lf\n", angle);
  // An angle beyond the limit counts as a wrong measurement and becomes 0; it is not clamped to
  // the limit.
  return std::fabs(angle) > m_dSkewMax ? 0 : angle;
}

double IEngineORG::SkewAuto(bool straighten, const TYR::ITYRRect* rect) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineORG::SkewAuto)",
                                  u"image is not Seted(IEngineORG::SkewAuto)");
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog(",RTm, 02, IEO::SkewAuto, 0, %lld\n", 0LL);
  CheckRecogniser();
  double angle = Detector()->DetectSkew(image, rect);
  if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Skew:%lf\n", angle);
  // An angle too small to matter or too large to believe is reported as 0 and the page stays as it
  // is. Otherwise the measured angle is returned whether or not the page was straightened.
  if (std::fabs(angle) < m_dSkewMin || std::fabs(angle) > m_dSkewMax)
    angle = 0;
  else if (straighten)
    SkewManual(angle);
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog(",RTm, 02, IEO::SkewAuto, 1, %lld\n", 0LL);
  return angle;
}

// Hand-written recognition: the recogniser over the hand-written dictionary
// core of Japanese engines, the digit network's when "UseFerunEngine" is 1.
void IEngineORG::HandInit() {
  // A repeated call is harmless. For languages other than Japanese nothing is built, which is why
  // callers test the pointers again after calling this.
  if (m_pHand != nullptr || (GetLanguage() & 0xFF) != 1) return;
  // All or nothing: a dictionary or recogniser that cannot be had leaves no
  // part behind.
  int size = 0;
  // This Get stands outside the try block: if it throws, there is no count to give back yet.
  g_handDic.Get(&size);
  TYRDicCore* core = nullptr;
  ITYRHand* hand = nullptr;
  bool ferun = false;
  try {
    core = new (GetMemory()) TYRDicCore(1, nullptr, &g_handDic);
    if (TYRParam* p = TYRParam::GetInstance(); p != nullptr && p->GetParamInt("UseFerunEngine") == 1) {
      int weightSize = 0;
      const void* weights = g_ferunDic.Get(&weightSize);
      // Set only once Get has returned, so the catch block releases this dictionary only if its
      // count was really taken.
      ferun = true;
      // A negative size is passed as 0, since converting it to size_t would turn -1 into an
      // enormous length.
      hand = new (GetMemory())
          TYRHandDNN(core, weights, static_cast<size_t>(weightSize < 0 ? 0 : weightSize), m_pCandFactory);
    } else {
      hand = new (GetMemory()) TYRHand(core, m_pCandFactory);
    }
  } catch (...) {
    // Only the core needs deleting: creating the recogniser is the last step that can throw inside
    // the try block, so hand is still null here.
    delete core;
    if (ferun) g_ferunDic.Release();
    g_handDic.Release();
    throw;
  }
  // The members are filled in only after everything has been built, so a failed attempt leaves
  // them as they were and a later call can try again.
  m_pHandDic = &g_handDic;
  m_pHandCore = core;
  m_pHand = hand;
  if (ferun) m_pFerunDic = &g_ferunDic;
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("TYRInitHandCharRecog...\n");
}

// An engine that has no hand-written core after HandInit answers 0 here, while the two target
// character calls below throw in that case.
unsigned IEngineORG::HandSetClass(unsigned mask) {
  if (m_pHandCore == nullptr) HandInit();
  return m_pHandCore != nullptr ? static_cast<unsigned>(m_pHandCore->SetClass(mask)) : 0;
}

int IEngineORG::HandSetTargetChar(const char16_t* chars, int count) {
  if (m_pHandCore == nullptr) HandInit();
  if (m_pHandCore == nullptr) TYR_THROW(2, u"IEngineORG::HandSetTargetChar");
  return static_cast<int>(m_pHandCore->SetTargetChar(chars, count));
}

int IEngineORG::HandUnsetTargetChar(const char16_t* chars, int count) {
  if (m_pHandCore == nullptr) HandInit();
  if (m_pHandCore == nullptr) TYR_THROW(2, u"IEngineORG::HandUnsetTargetChar");
  return static_cast<int>(m_pHandCore->UnsetTargetChar(chars, count));
}

// The recogniser reads the image object's current 1-bit page (page
// coordinates); the caller owns the record or chain it gets.
const TYR::tagTYR_IMAGE* IEngineORG::HandPage(const char16_t* notInited, const char16_t* notSet) {
  ITYRImage10* image = CheckImage(notInited, notSet);
  return image->GetCurrentImage();
}

// The page is handed over on every call, because the image object's current page may have changed
// since the last one. Null means this language has no hand recogniser; a missing image throws.
TYR::tagITYRCandInf* IEngineORG::HandRecogOne(const TYR::ITYRRect* rect) {
  if (m_pHand == nullptr) HandInit();
  if (m_pHand == nullptr) return nullptr;
  m_pHand->SetImage(HandPage(u"image is not inited(IEngineORG::HandRecogOne)",
                             u"image is not Seted(IEngineORG::HandRecogOne)"));
  return m_pHand->RecogOne(rect);
}

TYR::tagITYRCandInf* IEngineORG::HandRecogLine(const TYR::ITYRRect* rect, bool horizontal) {
  if (m_pHand == nullptr) HandInit();
  if (m_pHand == nullptr) return nullptr;
  m_pHand->SetImage(HandPage(u"image is not inited(IEngineORG::HandRecogLine)",
                             u"image is not Seted(IEngineORG::HandRecogLine)"));
  return m_pHand->RecogLine(rect, horizontal);
}
