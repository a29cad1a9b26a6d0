// libtyrtess.so: the Tesseract bridge over the Tesseract and Leptonica
// libraries. Its one entry, TYRTessBridgeCreate, makes a TessBridge.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/osdetect.h>
#include <tesseract/resultiterator.h>

#include "engine/tesseract/TessBridge.h"

namespace tess {
static_assert(kPsmAutoOnly == tesseract::PSM_AUTO_ONLY && kPsmSingleBlock == tesseract::PSM_SINGLE_BLOCK &&
              kPsmSingleLine == tesseract::PSM_SINGLE_LINE && kPsmSingleChar == tesseract::PSM_SINGLE_CHAR);

namespace {

// A 1-bit Leptonica copy of an image (1 = black); null when out of memory.
Pix* PixOf(const BitImage& image) {
  Pix* pix = pixCreate(image.width, image.height, 1);
  if (pix == nullptr) return nullptr;
  // Rows are copied as bytes (the first pixel in the high bit), then
  // brought into the words of the pix.
  const int pixRow = pixGetWpl(pix) * 4;
  const int rowBytes = std::min(pixRow, image.bytesPerRow);
  auto* out = reinterpret_cast<unsigned char*>(pixGetData(pix));
  for (int y = 0; y < image.height; ++y)
    std::memcpy(out + static_cast<size_t>(y) * pixRow, image.bits + static_cast<size_t>(y) * image.bytesPerRow,
                static_cast<size_t>(rowBytes));
  pixEndianByteSwap(pix);
  return pix;
}

struct Monitor {
  tesseract::ETEXT_DESC desc;
  CancelFn cancel = nullptr;
  void* context = nullptr;
};

bool CancelByCallback(void* self, int) {
  auto* m = static_cast<Monitor*>(self);
  return m->cancel(m->context, m->desc.progress);
}

// Tesseract's OpenMP regions run on the calling thread alone while one
// lives: the thread's largest number of active parallel levels is 0 (a
// setting of the calling thread only). The OpenMP run-time is the one
// Tesseract brought into the process; without one nothing changes.
class OneOpenMpThread {
 public:
  OneOpenMpThread() {
    void* omp = dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (omp == nullptr) return;
    get_ = reinterpret_cast<int (*)()>(dlsym(omp, "omp_get_max_active_levels"));
    set_ = reinterpret_cast<void (*)(int)>(dlsym(omp, "omp_set_max_active_levels"));
    dlclose(omp);  // only drops the count taken here: Tesseract keeps it loaded
    if (get_ == nullptr || set_ == nullptr) return;
    saved_ = get_();
    set_(0);
  }
  ~OneOpenMpThread() {
    if (set_ != nullptr && get_ != nullptr) set_(saved_);
  }
  OneOpenMpThread(const OneOpenMpThread&) = delete;
  OneOpenMpThread& operator=(const OneOpenMpThread&) = delete;

 private:
  int (*get_)() = nullptr;
  void (*set_)(int) = nullptr;
  int saved_ = 1;
};

class Bridge : public TessBridge {
 public:
  ~Bridge() override {
    DropPage();
    DropOther();
    Dispose(osd_);
    Dispose(api_);
  }

  bool Init(const char* dataPath, const char* language, const char* blackList) {
    if (api_->Init(dataPath, language, tesseract::OEM_DEFAULT) != 0) return false;
    api_->Clear();  // its block list, which its destructor would make otherwise
    api_->SetVariable("tessedit_char_blacklist", blackList);
    return true;
  }

  void SetVariable(const char* name, const char* value) override { api_->SetVariable(name, value); }

  bool SetPage(const BitImage& image) override {
    DropPage();
    page_ = PixOf(image);
    return page_ != nullptr;
  }
  void DropPage() override {
    if (page_ != nullptr) pixDestroy(&page_);
    page_ = nullptr;
  }
  bool HasPage() const override { return page_ != nullptr; }

  bool UsePage(int dpi, int pageSegMode, const BitImage* other) override {
    DropOther();
    if (other != nullptr) {
      other_ = PixOf(*other);
      if (other_ == nullptr) return false;
      api_->SetImage(other_);
    } else {
      if (page_ == nullptr) return false;
      pixSetResolution(page_, dpi, dpi);
      api_->SetImage(page_);
    }
    api_->SetSourceResolution(dpi);
    if (api_->GetPageSegMode() != pageSegMode) api_->SetPageSegMode(static_cast<tesseract::PageSegMode>(pageSegMode));
    return true;
  }

  void SetRectangle(int left, int top, int width, int height) override {
    api_->SetRectangle(left, top, width, height);
  }

  int Recognize(bool oneThread, CancelFn cancel, void* context, int* alive) override {
    std::optional<OneOpenMpThread> single;
    if (oneThread) single.emplace();
    if (alive != nullptr) *alive = 0;
    if (cancel == nullptr) return api_->Recognize(nullptr) < 0 ? -1 : 0;
    Monitor monitor;
    monitor.cancel = cancel;
    monitor.context = context;
    monitor.desc.cancel = &CancelByCallback;
    monitor.desc.cancel_this = &monitor;
    const int status = api_->Recognize(&monitor.desc);
    if (alive != nullptr) *alive = monitor.desc.ocr_alive;
    return status < 0 ? -1 : 0;
  }

  bool Words(std::vector<Word>* words) override {
    words->clear();
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (!it || it->Empty(tesseract::RIL_BLOCK)) return false;
    do {
      if (it->Empty(tesseract::RIL_WORD)) continue;
      Word word;
      word.endsLine = it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD);
      word.endsBlock = it->IsAtFinalElement(tesseract::RIL_BLOCK, tesseract::RIL_WORD);
      bool bold = false, italic = false, underlined = false, mono = false, serif = false, smallcaps = false;
      int points = 0, fontId = 0;
      it->WordFontAttributes(&bold, &italic, &underlined, &mono, &serif, &smallcaps, &points, &fontId);
      word.attributes = (bold ? 0x1 : 0) | (italic ? 0x2 : 0) | (underlined ? 0x4 : 0) | (smallcaps ? 0x40 : 0);
      do {
        RawSymbol symbol;
        if (!it->BoundingBox(tesseract::RIL_SYMBOL, &symbol.left, &symbol.top, &symbol.right, &symbol.bottom))
          continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text || text[0] == 0) continue;
        symbol.text = text.get();
        symbol.confidence = it->Confidence(tesseract::RIL_SYMBOL);
        tesseract::ChoiceIterator choices(*it);
        do {
          const char* c = choices.GetUTF8Text();
          symbol.choices.push_back({c != nullptr ? c : "", choices.Confidence()});
        } while (choices.Next());
        word.symbols.push_back(std::move(symbol));
      } while (!it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) && it->Next(tesseract::RIL_SYMBOL));
      words->push_back(std::move(word));
    } while (it->Next(tesseract::RIL_WORD));
    return true;
  }

  double Gradient() override {
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (!it || it->Empty(tesseract::RIL_BLOCK)) return 0.0;
    double rise = 0, run = 0;
    do {
      int x1, y1, x2, y2;
      if (it->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2) && x2 > x1) {
        rise += y2 - y1;
        run += x2 - x1;
      }
    } while (!it->IsAtFinalElement(tesseract::RIL_BLOCK, tesseract::RIL_TEXTLINE) &&
             it->Next(tesseract::RIL_TEXTLINE));
    return run > 0 ? rise / run : 0.0;
  }

  bool Deskew(float* angle) override {
    std::unique_ptr<tesseract::PageIterator> it(api_->AnalyseLayout());
    if (!it) return false;
    tesseract::Orientation orientation = tesseract::ORIENTATION_PAGE_UP;
    tesseract::WritingDirection direction = tesseract::WRITING_DIRECTION_LEFT_TO_RIGHT;
    tesseract::TextlineOrder order = tesseract::TEXTLINE_ORDER_TOP_TO_BOTTOM;
    float deskew = 0.0f;
    it->Orientation(&orientation, &direction, &order, &deskew);
    *angle = deskew;
    return true;
  }

  int Orientation(const char* dataPath, int dpi) override {
    // Orientation needs Tesseract's orientation data, which a language
    // object does not load: a second object reads it, once.
    if (osd_ == nullptr) {
      auto osd = std::make_unique<tesseract::TessBaseAPI>();
      if (osd->Init(dataPath, "osd", tesseract::OEM_TESSERACT_ONLY) != 0) {
        Dispose(osd);
        return -2;
      }
      osd->Clear();
      osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
      osd_ = std::move(osd);
    }
    if (page_ == nullptr) return -1;
    pixSetResolution(page_, dpi, dpi);
    osd_->SetImage(page_);
    osd_->SetSourceResolution(dpi);
    tesseract::OSResults result;
    if (!osd_->DetectOS(&result)) return -1;
    result.update_best_orientation();
    return result.best_result.orientation_id;
  }

  int PageSegMode() const override { return api_->GetPageSegMode(); }
  void* Native() override { return api_.get(); }

 private:
  void DropOther() {
    if (other_ != nullptr) pixDestroy(&other_);
    other_ = nullptr;
  }

  // Tesseract's destructor makes a new block list when it has none, an
  // allocation in a destructor, where a failure would end the process: the
  // list is made first, where a failure can be caught (a recogniser that
  // cannot have it is left as it is).
  static void Dispose(std::unique_ptr<tesseract::TessBaseAPI>& api) {
    if (api == nullptr) return;
    try {
      api->Clear();
    } catch (const std::bad_alloc&) {
      (void)api.release();
      return;
    }
    api.reset();
  }

  std::unique_ptr<tesseract::TessBaseAPI> api_ = std::make_unique<tesseract::TessBaseAPI>();
  std::unique_ptr<tesseract::TessBaseAPI> osd_;
  Pix* page_ = nullptr;
  Pix* other_ = nullptr;
};

}  // namespace
}  // namespace tess

extern "C" __attribute__((visibility("default"))) tess::TessBridge* TYRTessBridgeCreate(const char* dataPath,
                                                                                        const char* language,
                                                                                        const char* blackList) {
  try {
    auto bridge = std::make_unique<tess::Bridge>();
    if (!bridge->Init(dataPath, language, blackList)) return nullptr;
    return bridge.release();
  } catch (...) {
    return nullptr;
  }
}
