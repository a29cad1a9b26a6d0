// The Tesseract engine: construction with its language, the page image
// handed to Tesseract, orientation and skew of the page, and the character
// filter. Recognition is in IEngineTessRecog.cpp.
#include "engine/tesseract/IEngineTess.h"

#include <cmath>
#include <cstring>

#include "engine/EngineFaults.h"
#include "engine/TimingLines.h"
#include "engine/tesseract/TessBridge.h"
#include "engine/tesseract/TessCandConv.h"
#include "jchar/layout/TYRLayout.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

namespace {
// Language id to Tesseract language code, from id 5 on.
const char* const kLanguages[] = {"eng", "fra", "spa", "ita", "deu", "nld", "dan", "nor", "swe", "fin",
                                  "por", "cat", "ces", "pol", "hun", "slk", "slv", "ron", "hrv", "lit",
                                  "est", "lav", "rus", "ukr", "bul", "ell", "tur", "",    "heb"};
// The table starts at id 5, so an id is turned into an index by subtracting 5: id 9 gives index 4,
// "deu". Entries must keep their places, since a removed or inserted one shifts the language of
// the ids after it.
constexpr int kFirstLanguage = 5;
constexpr int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));

// Copyright, registered and euro signs are never recognised.
constexpr char16_t kBlackList[] = u"\u00A9\u00AE\u20AC";

// Never returns, so a switch case that calls it needs no break, as in RotateAuto.
[[noreturn]] void InitFailed() {
  const std::string text = std::string("TessBaseAPI::Init() was failed. Dic file is ") + IEngineTess::kDataPath;
  throw TYRException(512, text.c_str());
}
}  // namespace

const char* IEngineTess::LanguageCode(int lang) {
  // With 29 entries the accepted ids are 5 to 33; 4 and 34 both give null. Id 32 lies inside the
  // range but gives an empty string, not null.
  if (lang < kFirstLanguage || lang >= kFirstLanguage + kLanguageCount) return nullptr;
  return kLanguages[lang - kFirstLanguage];
}

IEngineTess::IEngineTess(tagTYRLanguageID lang, const tagTYRProcMode* mode, void*, bool loadOnUse)
    : IEngineRcg(lang, mode, nullptr) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("IEngineTess::IEngineTess()\n");
  m_nLayoutMode = TYR_LAYOUT_HORI;
  // A load failure here throws 512 out of the constructor. With loadOnUse the same exception comes
  // from whichever call first reaches Tess().
  if (!loadOnUse) Tess();
}

IEngineTess::~IEngineTess() { delete m_pTess; }

tess::TessBridge* IEngineTess::Tess() {
  // m_pTess is set only by a successful load. After a failure it stays null, so the next call
  // tries to load again.
  if (m_pTess == nullptr) {
    m_pTess = tess::TessBridge::Create(kDataPath, LanguageCode(GetLanguage()), tess::ToUtf8(kBlackList).c_str());
    if (m_pTess == nullptr) InitFailed();
    m_nPixImgRev = m_nPixCurRev = -1;
    // A filter chosen before loading was only stored by ApplyCharFilter and is handed over here.
    // Without this step an engine loaded on use would read with no white list.
    if (m_bFilterSet) m_pTess->SetVariable("tessedit_char_whitelist", tess::ToUtf8(m_whiteList).c_str());
  }
  return m_pTess;
}

tesseract::TessBaseAPI* IEngineTess::GetTessAPI() { return static_cast<tesseract::TessBaseAPI*>(Tess()->Native()); }

// Tesseract reads horizontal text only: whatever is asked, the engine and
// its layout analyser (made here when missing) work in horizontal mode.
tagTYRLayoutMode IEngineTess::SetLayoutMode(tagTYRLayoutMode) {
  // The base class hands back the mode it held before, and that is what the caller gets, though
  // the requested mode is ignored.
  const tagTYRLayoutMode previous = IEngineImp::SetLayoutMode(TYR_LAYOUT_HORI);
  InitLayout();
  m_pLayout->SetLayoutMode(TYR_LAYOUT_HORI);
  return previous;
}

void IEngineTess::SetBmp(const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  // The old page goes first, so that even if the base call throws, Tesseract no longer holds an
  // image of the previous bitmap.
  DropPix();
  IEngineImp::SetBmp(dib, bits);
}

void IEngineTess::DropPix() {
  if (m_pTess != nullptr) m_pTess->DropPage();
  // Both revisions go back to -1, the value that stands for no page given to Tesseract.
  m_nPixImgRev = m_nPixCurRev = -1;
}

void IEngineTess::SetPixImage(int pageSegMode) {
  MakePix();
  // m_pTess can be used directly because MakePix has loaded it or thrown. DPI and mode are passed
  // on each call, so a changed SetDPI takes effect without making the page again.
  m_pTess->UsePage(m_nDPI, pageSegMode);
}

void IEngineTess::MakePix() {
  ITYRImage10* image = GetImage();
  // The page is checked before Tess() is called, so an engine without a usable image fails with
  // code 18 and does not load Tesseract.
  const tagTYR_IMAGE* page = image->GetResizedImage();
  if (page == nullptr || page->bits == nullptr || page->width <= 0 || page->height <= 0)
    throw TYRException(18, u"image is not Set(IEngineTess::SetPixImage)", __FILE__, __LINE__);
  tess::TessBridge* api = Tess();
  // A new binary page (new image, turned, straightened, binarised again)
  // makes a new Tesseract image.
  if (api->HasPage() && (m_nPixImgRev != image->GetImgRev() || m_nPixCurRev != image->GetCurrentRev())) DropPix();
  if (!api->HasPage()) {
    if (!api->SetPage({page->bits, page->width, page->height, page->bytesPerRow}))
      throw TYRException(1, u"IEngineTess::SetPixImage", __FILE__, __LINE__);
    // The revisions are recorded only after SetPage succeeds. They are what the next call compares
    // to decide whether the page can be reused.
    m_nPixImgRev = image->GetImgRev();
    m_nPixCurRev = image->GetCurrentRev();
  }
}

tagTYRRotateDirection IEngineTess::RotateAuto(bool turn) {
  CheckImage(u"image is not inited(IEngineTess::RotateAuto)", u"image is not Seted(IEngineTess::RotateAuto)");
  const engine::TimingLines timing("IETESS", "RotateAuto");
  tagTYRRotateDirection dir = TYR_ROTATE_NONE;
  try {
    engine::ReportingFaults([&] {
      MakePix();
      // Results 1 and 3 map to 270 and 90, not to 90 and 270. Any value not listed, other negative
      // ones included, counts as no rotation; only -2 is raised as a failed load, code 512.
      switch (m_pTess->Orientation(kDataPath, m_nDPI)) {
        case -2: InitFailed();
        case 1: dir = TYR_ROTATE_270; break;
        case 2: dir = TYR_ROTATE_180; break;
        case 3: dir = TYR_ROTATE_90; break;
        default: dir = TYR_ROTATE_NONE; break;
      }
      if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Rot:%d\n", static_cast<int>(dir));
      // The turn is made only on request; otherwise the direction is just reported. A turned page
      // has to be made again for Tesseract, which MakePix notices by the image's revisions.
      if (turn && dir != TYR_ROTATE_NONE) RotateManual(dir);
      timing.End();
    });
  } catch (const TYRWarning&) {
    // A warning means no rotation, even if a direction had already been found when it was raised.
    // Other exceptions go on to the caller.
    return TYR_ROTATE_NONE;
  }
  return dir;
}

double IEngineTess::SkewAuto(bool straighten) {
  CheckImage(u"image is not inited(IEngineTess::SkewAuto)", u"image is not Set(IEngineTess::SkewAuto)");
  const engine::TimingLines timing("IETESS", "SkewAuto");
  return engine::ReportingFaults([&]() -> double {
    SetPixImage(tess::kPsmAutoOnly);
    float deskew = 0.0f;
    // Without a skew result the answer is 0.0, the same as for a straight page.
    if (!m_pTess->Deskew(&deskew)) {
      timing.End();
      return 0.0;
    }
    // The engine's angle has the opposite sign to Tesseract's deskew value: 0.02 becomes -0.02.
    // The limits below are compared with the absolute value, so they hold for both directions.
    const double angle = -static_cast<double>(deskew);
    if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Skew:%lf\n", angle);
    const bool outOfLimits = std::fabs(angle) < GetSkewMinLimit() || std::fabs(angle) > GetSkewMaxLimit();
    if (!outOfLimits && straighten) SkewManual(angle);
    timing.End();
    // An angle outside the limits is reported as 0.0 and the page is left as it was, so a caller
    // that gets a non-zero angle knows it was within them.
    return outOfLimits ? 0.0 : angle;
  });
}

// --- Character filter ---------------------------------------------------------

unsigned IEngineTess::SetClass(unsigned mask) {
  const unsigned previous = m_nClass;
  // Only the five class bits are kept: a mask of 0xFF is stored as 0x1F. The target and excluded
  // sets are not touched.
  m_nClass = mask & 0x1F;
  ApplyCharFilter();
  return previous;
}

int IEngineTess::SetTargetChar(const char16_t* chars, int count) { return ChangeTargets(chars, count, false); }

int IEngineTess::UnsetTargetChar(const char16_t* chars, int count) { return ChangeTargets(chars, count, true); }

int IEngineTess::ChangeTargets(const char16_t* chars, int count, bool exclude) {
  const char16_t* op = exclude ? u"IEngineTess::UnsetTargetChar" : u"IEngineTess::SetTargetChar";
  // Null with a count of 0 is accepted. For SetTargetChar that empties both the target and the
  // excluded set.
  if (count < 0 || (count > 0 && chars == nullptr)) throw TYRException(2, op, __FILE__, __LINE__);
  for (int i = 0; i < count; ++i)
    if (chars[i] == 0) throw TYRException(2, op, __FILE__, __LINE__);
  const std::u16string& all = tess::Sets().all;
  std::u16string set;
  for (int i = 0; i < count; ++i) {
    const char16_t c = tess::MapCode(tess::InputMap(), chars[i]);
    // The result is the 1-based position of the first character the engine does not know: 2 when
    // the second of three is unknown. The new set is still local here, so the filter in force
    // stays unchanged.
    if (all.find(c) == std::u16string::npos) return i + 1;
    set += c;
  }
  set = tess::SortedUnique(set);
  if (!exclude) {
    m_target = set;
    m_excluded.clear();
  } else {
    // Exclusion needs a set to take from. Without targets, the characters of the current classes
    // become the target set, and this must happen before the mask is widened to 0x1F, or the class
    // choice would be lost.
    if (m_target.empty()) {
      m_target = tess::SortedUnique(tess::ClassChars(m_nClass));
      m_nClass = 0x1F;
    }
    // The excluded set is replaced, not extended: after excluding "a" and then "b", only "b" is
    // excluded.
    m_excluded = set;
  }
  ApplyCharFilter();
  return 0;
}

void IEngineTess::ApplyCharFilter() {
  m_whiteList = tess::WhiteList(m_nClass, m_target, m_excluded);
  m_bFilterSet = true;
  // Before Tesseract is loaded the list is only kept, and m_bFilterSet makes Tess() pass it on
  // later.
  if (m_pTess != nullptr) m_pTess->SetVariable("tessedit_char_whitelist", tess::ToUtf8(m_whiteList).c_str());
}
