// The Tesseract engine: construction with its language, the page image
// handed to Tesseract, orientation and skew of the page, and the character
// filter. Recognition is in IEngineTessRecog.cpp.
#include "engine/tesseract/IEngineTess.h"

#include <cmath>
#include <cstring>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/osdetect.h>

#include "engine/EngineFaults.h"
#include "engine/TimingLines.h"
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
constexpr int kFirstLanguage = 5;
constexpr int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));

// Copyright, registered and euro signs are never recognised.
constexpr char16_t kBlackList[] = u"\u00A9\u00AE\u20AC";
}  // namespace

const char* IEngineTess::LanguageCode(int lang) {
  if (lang < kFirstLanguage || lang >= kFirstLanguage + kLanguageCount) return nullptr;
  return kLanguages[lang - kFirstLanguage];
}

IEngineTess::IEngineTess(tagTYRLanguageID lang, const tagTYRProcMode* mode, void*)
    : IEngineRcg(lang, mode, nullptr) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("IEngineTess::IEngineTess()\n");
  m_pTess = new tesseract::TessBaseAPI();
  if (m_pTess->Init(kDataPath, LanguageCode(lang), tesseract::OEM_DEFAULT) != 0) {
    delete m_pTess;
    m_pTess = nullptr;
    const std::string text = std::string("TessBaseAPI::Init() was failed. Dic file is ") + kDataPath;
    throw TYRException(512, text.c_str());
  }
  m_nLayoutMode = TYR_LAYOUT_HORI;
  m_pTess->SetVariable("tessedit_char_blacklist", tess::ToUtf8(kBlackList).c_str());
}

IEngineTess::~IEngineTess() {
  DropPix();
  if (m_pTess != nullptr) m_pTess->End();
  delete m_pTess;
  if (m_pOsd != nullptr) m_pOsd->End();
  delete m_pOsd;
}

// Tesseract reads horizontal text only: whatever is asked, the engine and
// its layout analyser (made here when missing) work in horizontal mode.
tagTYRLayoutMode IEngineTess::SetLayoutMode(tagTYRLayoutMode) {
  const tagTYRLayoutMode previous = IEngineImp::SetLayoutMode(TYR_LAYOUT_HORI);
  InitLayout();
  m_pLayout->SetLayoutMode(TYR_LAYOUT_HORI);
  return previous;
}

void IEngineTess::SetBmp(const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  DropPix();
  IEngineImp::SetBmp(dib, bits);
}

void IEngineTess::DropPix() {
  if (m_pPix != nullptr) pixDestroy(&m_pPix);
  m_pPix = nullptr;
  m_nPixImgRev = m_nPixCurRev = -1;
}

Pix* IEngineTess::PixOf(const TYR::tagTYR_IMAGE& image) {
  Pix* pix = pixCreate(image.width, image.height, 1);
  if (pix == nullptr) throw TYRException(1, u"IEngineTess::SetPixImage", __FILE__, __LINE__);
  // Rows are copied as bytes (1 = black, the first pixel in the high bit),
  // then brought into the words of the pix.
  const int pixRow = pixGetWpl(pix) * 4;
  const int rowBytes = std::min(pixRow, image.bytesPerRow);
  auto* out = reinterpret_cast<unsigned char*>(pixGetData(pix));
  for (int y = 0; y < image.height; ++y)
    std::memcpy(out + static_cast<size_t>(y) * pixRow, image.bits + static_cast<size_t>(y) * image.bytesPerRow,
                static_cast<size_t>(rowBytes));
  pixEndianByteSwap(pix);
  return pix;
}

void IEngineTess::SetPixImage(int pageSegMode) {
  m_pTess->SetImage(MakePix());
  m_pTess->SetSourceResolution(m_nDPI);
  if (m_pTess->GetPageSegMode() != pageSegMode)
    m_pTess->SetPageSegMode(static_cast<tesseract::PageSegMode>(pageSegMode));
}

Pix* IEngineTess::MakePix() {
  ITYRImage10* image = GetImage();
  const tagTYR_IMAGE* page = image->GetResizedImage();
  if (page == nullptr || page->bits == nullptr || page->width <= 0 || page->height <= 0)
    throw TYRException(18, u"image is not Set(IEngineTess::SetPixImage)", __FILE__, __LINE__);
  // A new binary page (new image, turned, straightened, binarised again)
  // makes a new Tesseract image.
  if (m_pPix != nullptr && (m_nPixImgRev != image->GetImgRev() || m_nPixCurRev != image->GetCurrentRev())) DropPix();
  if (m_pPix == nullptr) {
    m_pPix = PixOf(*page);
    m_nPixImgRev = image->GetImgRev();
    m_nPixCurRev = image->GetCurrentRev();
  }
  pixSetResolution(m_pPix, m_nDPI, m_nDPI);
  return m_pPix;
}

tagTYRRotateDirection IEngineTess::RotateAuto(bool turn) {
  CheckImage(u"image is not inited(IEngineTess::RotateAuto)", u"image is not Seted(IEngineTess::RotateAuto)");
  const engine::TimingLines timing("IETESS", "RotateAuto");
  tagTYRRotateDirection dir = TYR_ROTATE_NONE;
  try {
    engine::ReportingFaults([&] {
      // Orientation needs Tesseract's orientation data, which a language
      // engine does not load: a second Tesseract object reads it, once.
      if (m_pOsd == nullptr) {
        auto* osd = new tesseract::TessBaseAPI();
        if (osd->Init(kDataPath, "osd", tesseract::OEM_TESSERACT_ONLY) != 0) {
          delete osd;
          const std::string text = std::string("TessBaseAPI::Init() was failed. Dic file is ") + kDataPath;
          throw TYRException(512, text.c_str());
        }
        osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
        m_pOsd = osd;
      }
      m_pOsd->SetImage(MakePix());
      m_pOsd->SetSourceResolution(m_nDPI);
      tesseract::OSResults result;
      if (m_pOsd->DetectOS(&result)) {
        result.update_best_orientation();
        switch (result.best_result.orientation_id) {
          case 1: dir = TYR_ROTATE_270; break;
          case 2: dir = TYR_ROTATE_180; break;
          case 3: dir = TYR_ROTATE_90; break;
          default: dir = TYR_ROTATE_NONE; break;
        }
      }
      if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Rot:%d\n", static_cast<int>(dir));
      if (turn && dir != TYR_ROTATE_NONE) RotateManual(dir);
      timing.End();
    });
  } catch (const TYRWarning&) {
    return TYR_ROTATE_NONE;
  }
  return dir;
}

double IEngineTess::SkewAuto(bool straighten) {
  CheckImage(u"image is not inited(IEngineTess::SkewAuto)", u"image is not Set(IEngineTess::SkewAuto)");
  const engine::TimingLines timing("IETESS", "SkewAuto");
  return engine::ReportingFaults([&]() -> double {
    SetPixImage(tesseract::PSM_AUTO_ONLY);
    tesseract::PageIterator* it = m_pTess->AnalyseLayout();
    if (it == nullptr) {
      timing.End();
      return 0.0;
    }
    tesseract::Orientation orientation = tesseract::ORIENTATION_PAGE_UP;
    tesseract::WritingDirection direction = tesseract::WRITING_DIRECTION_LEFT_TO_RIGHT;
    tesseract::TextlineOrder order = tesseract::TEXTLINE_ORDER_TOP_TO_BOTTOM;
    float deskew = 0.0f;
    it->Orientation(&orientation, &direction, &order, &deskew);
    delete it;
    const double angle = -static_cast<double>(deskew);
    if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Skew:%lf\n", angle);
    const bool outOfLimits = std::fabs(angle) < GetSkewMinLimit() || std::fabs(angle) > GetSkewMaxLimit();
    if (!outOfLimits && straighten) SkewManual(angle);
    timing.End();
    return outOfLimits ? 0.0 : angle;
  });
}

// --- Character filter ---------------------------------------------------------

unsigned IEngineTess::SetClass(unsigned mask) {
  const unsigned previous = m_nClass;
  m_nClass = mask & 0x1F;
  ApplyCharFilter();
  return previous;
}

int IEngineTess::SetTargetChar(const char16_t* chars, int count) { return ChangeTargets(chars, count, false); }

int IEngineTess::UnsetTargetChar(const char16_t* chars, int count) { return ChangeTargets(chars, count, true); }

int IEngineTess::ChangeTargets(const char16_t* chars, int count, bool exclude) {
  const char16_t* op = exclude ? u"IEngineTess::UnsetTargetChar" : u"IEngineTess::SetTargetChar";
  if (count < 0 || (count > 0 && chars == nullptr)) throw TYRException(2, op, __FILE__, __LINE__);
  for (int i = 0; i < count; ++i)
    if (chars[i] == 0) throw TYRException(2, op, __FILE__, __LINE__);
  const std::u16string& all = tess::Sets().all;
  std::u16string set;
  for (int i = 0; i < count; ++i) {
    const char16_t c = tess::MapCode(tess::InputMap(), chars[i]);
    if (all.find(c) == std::u16string::npos) return i + 1;
    set += c;
  }
  set = tess::SortedUnique(set);
  if (!exclude) {
    m_target = set;
    m_excluded.clear();
  } else {
    if (m_target.empty()) {
      m_target = tess::SortedUnique(tess::ClassChars(m_nClass));
      m_nClass = 0x1F;
    }
    m_excluded = set;
  }
  ApplyCharFilter();
  return 0;
}

void IEngineTess::ApplyCharFilter() {
  m_whiteList = tess::WhiteList(m_nClass, m_target, m_excluded);
  m_pTess->SetVariable("tessedit_char_whitelist", tess::ToUtf8(m_whiteList).c_str());
}
