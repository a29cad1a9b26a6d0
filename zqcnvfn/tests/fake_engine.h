// A counting stand-in for the OCR engine behind the driver's engine
// interface. Every result it hands out (region lists, candidate lists,
// Shift-JIS chains, table structures) is recorded, every free checked
// against the record, so a test sees what was made, what was freed and
// whether anything was freed twice. Regions, texts and tables are set up
// by the test; failures can be injected per operation. The candidate
// conversions and the counts may be used from several threads; the
// layout set-up and the estimates belong to one thread.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cnv_engine.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/TYRTableRecords.h"
#include "platform/codepage.h"
#include "platform/global_memory.h"
#include "velko/core/TYRException.h"

// One engine candidate list: UTF-16 codes with their width flags.
struct FakeList {
  std::u16string text;
  std::vector<uint16_t> flags;
};

class FakeEngine : public zqcnv::ICnvEngine {
 public:
  FakeEngine() { zqcnv::SetCnvEngine(this); }
  ~FakeEngine() override {
    zqcnv::SetCnvEngine(nullptr);
    for (void* p : live_[kEngineList]) delete static_cast<FakeList*>(p);
  }

  // The engine handles the tests pass: up to 16 engines share the fake.
  TYR::TYREngine* Handle(int n = 0) { return reinterpret_cast<TYR::TYREngine*>(reinterpret_cast<char*>(this) + n); }
  bool Ours(TYR::TYREngine* e) const {
    auto* p = reinterpret_cast<const char*>(e);
    auto* base = reinterpret_cast<const char*>(this);
    return p >= base && p < base + 16;
  }
  // The engines each thread's chain conversions were asked with.
  std::map<std::thread::id, std::set<TYR::TYREngine*>> EnginesByThread() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return enginesByThread_;
  }

  // What is handed out, by kind of result.
  static constexpr const char* kEngineList = "engine list";
  static constexpr const char* kChain = "Shift-JIS chain";
  static constexpr const char* kRegions = "region list";
  static constexpr const char* kTable = "table structure";

  int Made(const std::string& kind) const { return Count(made_, kind); }
  int Freed(const std::string& kind) const { return Count(freed_, kind); }
  size_t Live(const std::string& kind) const { auto it = live_.find(kind); return it == live_.end() ? 0 : it->second.size(); }
  // Every result made was freed exactly once.
  void ExpectBalanced() const {
    for (const auto& [kind, n] : made_) EXPECT_EQ(Freed(kind), n) << kind;
    for (const auto& [kind, set] : live_) EXPECT_TRUE(set.empty()) << kind;
  }

  // A UTF-16 chain as the engine's flat interface hands one out (kept by
  // the fake; the driver never frees it).
  _TYR_CandInfW* FlatChain(const std::u16string& text, uint16_t flags = 0) {
    _TYR_CandInfW* first = nullptr;
    _TYR_CandInfW* last = nullptr;
    for (char16_t ch : text) {
      _TYR_CandInfW& r = flatRecords_.emplace_back();
      std::memset(&r, 0, sizeof r);
      r.cand[0].code = ch;
      r.flags = flags;
      (last != nullptr ? last->next : first) = &r;
      last = &r;
    }
    return first;
  }

  // --- set-up of the engine-driven conversion ---
  struct Region {
    int x, y, w, h;
    int16_t kind;
    std::u16string text;          // text regions
    TYR_TABLECTL* table = nullptr;  // table regions (owned by the test)
  };
  std::vector<Region> layout;    // empty: the layout throws the warning 0x100
  int layoutError = 0;           // non-zero: the layout throws this code
  int partImageError = 0;        // the text recognition throws this code
  std::map<TYR_Cell*, std::u16string> cellTexts;
  std::map<TYR_Cell*, int> cellErrors;
  int chainError = 0;            // CreateCandInfListA throws this code
  // The size the engine leaves on every record it hands out: its own
  // estimate in its own units (hundredths of a pixel), not a type size.
  static constexpr int32_t kEngineRecordSize = 4400;
  int layoutMode = 7;

  // --- ICnvEngine ---
  TYR::tagITYRCandInf* CreateCandInfList(TYR::TYREngine* engine, _TYR_CandInfW* chain) override {
    EXPECT_TRUE(Ours(engine));
    if (chain == nullptr) return nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      enginesByThread_[std::this_thread::get_id()].insert(engine);
    }
    auto* list = new FakeList;
    for (const _TYR_CandInfW* r = chain; r != nullptr; r = r->next) {
      list->text += static_cast<char16_t>(r->cand[0].code);
      list->flags.push_back(r->flags);
    }
    return Hand(kEngineList, list);
  }

  _TYR_CandInf* CreateCandInfListA(const TYR::tagITYRCandInf* list, bool keepCodes) override {
    EXPECT_FALSE(keepCodes);
    if (list == nullptr) return nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      EXPECT_TRUE(live_[kEngineList].count(const_cast<TYR::tagITYRCandInf*>(list))) << "chain from a freed list";
    }
    if (chainError != 0) throw TYRException(chainError);
    const auto* l = reinterpret_cast<const FakeList*>(list);
    _TYR_CandInf* first = nullptr;
    _TYR_CandInf* last = nullptr;
    for (size_t i = 0; i < l->text.size(); ++i) {
      auto* r = static_cast<_TYR_CandInf*>(::GlobalLock(::GlobalAlloc(GHND, sizeof(_TYR_CandInf))));
      r->cand[0].code = l->text[i] < 0x80 ? l->text[i] : platform::UnicodeToCp932Code(l->text[i]);
      r->flags = l->flags[i];
      r->fontSize = kEngineRecordSize;
      (last != nullptr ? last->next : first) = r;
      last = r;
    }
    return first != nullptr ? Hand(kChain, first) : nullptr;
  }

  void FreeCandInf(TYR::TYREngine* engine, TYR::tagITYRCandInf* list) override {
    EXPECT_TRUE(Ours(engine));
    if (list == nullptr) return;
    Take(kEngineList, list);
    delete reinterpret_cast<FakeList*>(list);
  }

  void FreeCand(TYR::TYREngine* engine, _TYR_CandInf* chain) override {
    if (chain == nullptr || engine == nullptr) return;
    Take(kChain, chain);
    while (chain != nullptr) {
      _TYR_CandInf* next = chain->next;
      ::GlobalFree(::GlobalHandle(chain));
      chain = next;
    }
  }

  int CalcFontSizeA(TYR::TYREngine* engine, _TYR_CandInf* chain, _TYR_RECT* rect, bool horizontal) override {
    return Estimate(engine, chain, rect, 0);
  }
  int CalcCellFontSizeA(TYR::TYREngine* engine, _TYR_CandInf* chain, _TYR_RECT* rect, bool horizontal) override {
    return Estimate(engine, chain, rect, 1000);
  }
  int GetFontSize(TYR::TYREngine* engine, int* size, int* charSpacing, int* lineSpacing) override {
    if (engine == nullptr) return 2;
    if (getFontSizeError != 0) throw TYRException(getFontSizeError);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (size) *size = estimate_[0];
    if (charSpacing) *charSpacing = estimate_[1];
    if (lineSpacing) *lineSpacing = estimate_[2];
    return 0;
  }
  int getFontSizeError = 0;

  int SetLayoutMode(TYR::TYREngine* engine, int mode) override {
    int previous = layoutMode;
    layoutMode = mode;
    return previous;
  }

  void RecogLayout(TYR::TYREngine* engine, const TYR::ITYRRect& area, TYR::tagTYRRegn** out) override {
    *out = nullptr;
    if (layoutError != 0) throw TYRException(layoutError);
    if (layout.empty()) throw TYRWarning(0x100);
    TYR::tagTYRRegn* last = nullptr;
    for (const Region& r : layout) {
      TYR::tagTYRRegn& region = regions_.emplace_back();
      region.Set(r.x, r.y, r.w, r.h);
      region.kind = r.kind;
      (last != nullptr ? last->next : *out) = &region;
      last = &region;
    }
    Hand(kRegions, *out);
  }

  void FreeRegion(TYR::TYREngine* engine, TYR::tagTYRRegn* list) override { Take(kRegions, list); }

  TYR::tagITYRCandInf* RecogPartImage(TYR::TYREngine* engine, const TYR::ITYRRect* region, bool horizontal) override {
    if (partImageError != 0) throw TYRException(partImageError);
    for (const Region& r : layout) {
      if (r.x == region->Left() && r.y == region->Top()) return NewList(r.text);
    }
    return nullptr;
  }

  TYR_TABLECTL* RecogTblStructure(TYR::TYREngine* engine, const TYR::ITYRRect* region) override {
    for (const Region& r : layout) {
      if (r.x == region->Left() && r.y == region->Top() && r.table != nullptr) return Hand(kTable, r.table);
    }
    return nullptr;
  }

  TYR::tagITYRCandInf* RecogCell(TYR::TYREngine* engine, TYR_Cell* cell, bool flag) override {
    EXPECT_TRUE(flag);
    if (auto it = cellErrors.find(cell); it != cellErrors.end()) throw TYRException(it->second);
    auto it = cellTexts.find(cell);
    return it != cellTexts.end() ? NewList(it->second) : nullptr;
  }

  void FreeTblInf(TYR::TYREngine* engine, TYR_TABLECTL* table) override { Take(kTable, table); }

  // --- page preparation of the PDF back-end ---
  static constexpr const char* kBackground = "background";
  static constexpr const char* kMaskBits = "mask bits";
  static constexpr const char* kMaskArray = "mask array";

  // Backgrounds: a rectangle of this grey (palette index for 1 and 8 bits)
  // of the image's depth, none for regions at an x listed in noBackgroundAt,
  // an exception for those in throwBackgroundAt.
  uint8_t backgroundValue = 0x80;
  std::set<int> noBackgroundAt, throwBackgroundAt;
  int imagesSet = 0, imagesCleared = 0;
  int preProcError = 0;
  // The page depth and width the pre-processing saw.
  int preProcBits = 0, preProcWidth = 0;

  int SetOriginalImage(TYR::TYREngine* engine, BITMAPINFOHEADER* image, int xDpi, int yDpi) override {
    EXPECT_TRUE(Ours(engine));
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    original_ = image;
    ++(image != nullptr ? imagesSet : imagesCleared);
    return 0;
  }

  BITMAPINFOHEADER* GetBgndImage(TYR::TYREngine* engine, const _TYR_RECT* rect) override {
    EXPECT_TRUE(Ours(engine));
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    EXPECT_NE(original_, nullptr) << "background asked without a page";
    if (original_ == nullptr || noBackgroundAt.count(rect->x)) return nullptr;
    if (throwBackgroundAt.count(rect->x)) throw TYRException(0x200);
    const int bits = original_->biBitCount;
    const int colours = bits <= 8 ? 1 << bits : 0;
    const size_t stride = ((size_t(rect->width) * bits + 31) / 32) * 4;
    const size_t size = 40 + colours * 4 + stride * rect->height;
    auto* dib = static_cast<BITMAPINFOHEADER*>(::GlobalLock(::GlobalAlloc(GHND, size)));
    std::memcpy(dib, original_, 40);
    dib->biWidth = rect->width;
    dib->biHeight = rect->height;
    dib->biSizeImage = static_cast<DWORD>(stride * rect->height);
    dib->biClrUsed = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(dib) + 40;
    if (colours != 0) std::memcpy(bytes, reinterpret_cast<uint8_t*>(original_) + original_->biSize, colours * 4);
    std::memset(bytes + colours * 4, bits == 1 ? (backgroundValue ? 0xFF : 0) : backgroundValue, stride * rect->height);
    return Hand(kBackground, dib);
  }

  // One record: for a bi-level page one mask that is a copy of the page's
  // rows; otherwise a solid 16 x 8 mask at each text region, whose area of
  // the page is painted white.
  void PdfPreProc(TYR::TYREngine* engine, BITMAPINFOHEADER* page, _APL_REGN* regions,
                  _TYR_MONO_IMAGE_DATA** masks) override {
    EXPECT_TRUE(Ours(engine));
    if (preProcError != 0) throw TYRException(preProcError);
    preProcBits = page->biBitCount;
    preProcWidth = page->biWidth;
    auto* data = static_cast<_TYR_MONO_IMAGE_DATA*>(std::calloc(1, sizeof(_TYR_MONO_IMAGE_DATA)));
    data->count = 1;
    const int height = std::abs(page->biHeight);
    const size_t stride = ((size_t(page->biWidth) * page->biBitCount + 31) / 32) * 4;
    auto* pixels = reinterpret_cast<uint8_t*>(page) + page->biSize + (page->biBitCount <= 8 ? (4u << page->biBitCount) : 0);
    if (page->biBitCount == 1) {
      auto* bits = static_cast<uint8_t*>(std::calloc(stride, height));
      for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + (height - 1 - y) * stride;
        for (size_t i = 0; i < stride; ++i) bits[y * stride + i] = static_cast<uint8_t>(~src[i]);
      }
      AddMask(data, Hand(kMaskBits, bits), stride, height, 0, 0);
    } else {
      for (_APL_REGN* r = regions; r != nullptr; r = r->next) {
        if (r->attr.kind != APL_KIND_TEXT) continue;
        auto* bits = static_cast<uint8_t*>(std::malloc(16));
        std::memset(bits, 0xFF, 16);
        AddMask(data, Hand(kMaskBits, bits), 2, 8, r->rect.x, r->rect.y);
        for (int y = r->rect.y; y < std::min<int>(r->rect.y + r->rect.height, height); ++y)
          std::memset(pixels + (height - 1 - y) * stride + r->rect.x * 3, 0xFF,
                      std::min<int>(r->rect.width, page->biWidth - r->rect.x) * 3);
      }
    }
    *masks = Hand(kMaskArray, data);
  }

  void FreeRegionImage(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* masks) override {
    if (masks == nullptr) return;
    for (int i = 0; i < masks[0].entryCount; ++i) FreeMemory(masks[0].entries[i].bits);
    FreeMemory(masks);
  }

  void FreeMemory(void* block) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const char* kind : {kBackground, kMaskBits, kMaskArray}) {
      if (live_[kind].count(block)) {
        Take(kind, block);
        if (kind == kBackground) {
          ::GlobalUnlock(::GlobalHandle(block));
          ::GlobalFree(::GlobalHandle(block));
        } else {
          std::free(block);
        }
        return;
      }
    }
    ADD_FAILURE() << "engine memory freed twice or never made";
  }

 private:
  static int Count(const std::map<std::string, int>& m, const std::string& kind) {
    auto it = m.find(kind);
    return it == m.end() ? 0 : it->second;
  }

  template <typename T>
  T* Hand(const std::string& kind, T* p) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++made_[kind];
    EXPECT_TRUE(live_[kind].insert(const_cast<void*>(static_cast<const void*>(p))).second);
    return p;
  }
  TYR::tagITYRCandInf* Hand(const std::string& kind, FakeList* list) {
    return reinterpret_cast<TYR::tagITYRCandInf*>(Hand<FakeList>(kind, list));
  }
  void Take(const std::string& kind, const void* p) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++freed_[kind];
    EXPECT_EQ(live_[kind].erase(const_cast<void*>(p)), 1u) << kind << " freed twice or never made";
  }

  TYR::tagITYRCandInf* NewList(const std::u16string& text) {
    auto* list = new FakeList{text, std::vector<uint16_t>(text.size(), 0)};
    return Hand(kEngineList, list);
  }

  int Estimate(TYR::TYREngine* engine, _TYR_CandInf* chain, _TYR_RECT* rect, int offset) {
    if (engine == nullptr) return 2;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int n = 0;
    for (_TYR_CandInf* c = chain; c != nullptr; c = c->next) ++n;
    estimate_[0] = offset + rect->height * 10;
    estimate_[1] = n;
    estimate_[2] = rect->x;
    return 0;
  }

  static void AddMask(_TYR_MONO_IMAGE_DATA* data, uint8_t* bits, size_t stride, int rows, int x, int y) {
    _TYR_MONO_IMAGE_ENTRY& e = data->entries[data->entryCount++];
    e.bits = bits;
    e.stride = static_cast<uint32_t>(stride);
    e.width = static_cast<uint32_t>(stride * 8);
    e.rows = static_cast<uint32_t>(rows);
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.cx = static_cast<int16_t>(stride * 8);
    e.cy = static_cast<int16_t>(rows);
  }

  BITMAPINFOHEADER* original_ = nullptr;
  std::recursive_mutex mutex_;  // pages on several threads share the fake
  std::map<std::thread::id, std::set<TYR::TYREngine*>> enginesByThread_;
  std::map<std::string, int> made_, freed_;
  std::map<std::string, std::set<void*>> live_;
  std::deque<_TYR_CandInfW> flatRecords_;
  std::deque<TYR::tagTYRRegn> regions_;
  int estimate_[3] = {};
};
