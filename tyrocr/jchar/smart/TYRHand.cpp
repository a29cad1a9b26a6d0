// TYRHand: the image, RecogOne's general path and RecogNum.
#include "jchar/smart/TYRHand.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "preproc/mono/MonoOps.h"
#include "preproc/mono/RowHelpers.h"
#include "preproc/mono/TYRDelAmi.h"
#include "preproc/velkocs/VelkoReverse.h"
#include "jchar/layout/TYRLayout.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRectBase.h"

namespace {

// The exception number RecogOne turns into a null result; every other number reaches the caller.
constexpr int kWarning = 514;

// A work image's bits, freed on the way out.
struct WorkImage {
  IMem* mem;
  TYR::tagTYR_IMAGE image{};
  explicit WorkImage(IMem* m) : mem(m) {}
  ~WorkImage() {
    if (image.bits != nullptr) mem->MemFree(image.bits);
  }
};

// The core's class mask, put back on the way out.
struct MaskGuard {
  TYRDicCore* core;
  int32_t previous;
  // Relies on SetClass returning the mask it replaces, so the destructor can restore it even when
  // recognition throws.
  MaskGuard(TYRDicCore* c, unsigned mask) : core(c), previous(c->SetClass(mask)) {}
  ~MaskGuard() { core->SetClass(static_cast<unsigned>(previous)); }
};

// A record deleted on the way out unless released.
struct RecordGuard {
  TYR::tagITYRCandInf* record;
  ~RecordGuard() { delete record; }
  TYR::tagITYRCandInf* Release() {
    TYR::tagITYRCandInf* r = record;
    record = nullptr;
    return r;
  }
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Clears the components of at most size x size pixels inside the area.
void RemoveSpecks(IMem* mem, TYR::tagTYR_IMAGE* image, const TYR::ITYRRect& area, int size) {
  std::unique_ptr<ITYRDelAmi> specks(ITYRDelAmi::CreateDelAmi(mem, image));
  specks->DeleteDots(&area, size);
}

}  // namespace

TYRHand::TYRHand(TYRDicCore* core, ICandFactory* factory) : ChainDicRecog(core, 0), m_pFactory(factory) {}

TYRHand::~TYRHand() = default;

// Copies the descriptor, not the pixels, so the caller's bits must stay alive while this image is
// in use. Null clears only bits, which is what HasImage tests.
void TYRHand::SetImage(const TYR::tagTYR_IMAGE* image) {
  if (image != nullptr) m_image = *image;
  else m_image.bits = nullptr;
}

TYR::ITYRRect TYRHand::Clip(const TYR::ITYRRect* rect) const {
  TYR::ITYRRect box(0, 0, m_image.width, m_image.height);
  if (rect != nullptr) {
    box = *rect;
    ITYRRectBase::Meet(box, 0, 0, m_image.width, m_image.height);
  }
  // A box that fails IsValid collapses to zero width and height, which the readers below turn into
  // a blank record.
  if (!box.IsValid()) box.Set2(box.Left(), box.Top(), box.Left(), box.Top());
  return box;
}

TYR::tagITYRCandInf* TYRHand::NewRecord(const char16_t* where) {
  TYR::tagITYRCandInf* record = m_pFactory != nullptr ? m_pFactory->Create() : nullptr;
  if (record == nullptr) TYR_THROW(1, where);
  return record;
}

ITYRCandInfBase* TYRHand::Base(TYR::tagITYRCandInf* record) {
  auto* base = dynamic_cast<ITYRCandInfBase*>(record);
  if (base == nullptr) TYR_THROW(1, u"TYRHand: the candidate factory makes records of another kind");
  return base;
}

void TYRHand::SetBlank(TYR::tagITYRCandInf* record) {
  record->Set2(0, 0, 0, 0);
  record->inf |= TYR::tagITYRCandInf::kHankaku;
  record->cand[0].Set(32, 0);
}

ITYRCandInfBase* TYRHand::RecogOne(const TYR::ITYRRect& rect) {
  // The pointer argument selects the other overload, so this does not call itself.
  TYR::tagITYRCandInf* record = RecogOne(&rect);
  return record != nullptr ? Base(record) : nullptr;
}

TYR::tagITYRCandInf* TYRHand::RecogOne(const TYR::ITYRRect* rect) {
  if (!HasImage()) TYR_THROW(2, u"TYRHand::RecogOne");
  const TYR::ITYRRect box = Clip(rect);
  if (box.Width() >= 500 || box.Height() >= 500) TYR_THROW(3, u"TYRHand::RecogOne - 2");
  try {
    // RecogNum is virtual here, so a derived class's digit reader takes over in digit mode.
    if (m_pCore->IsMode(kDigitClass)) return RecogNum(box);
    return RecogGeneral(box);
  } catch (const TYRException& e) {
    if (e.No() == kWarning) return nullptr;
    throw;
  }
}

TYR::tagITYRCandInf* TYRHand::RecogGeneral(const TYR::ITYRRect& box) {
  IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
  WorkImage work(mem);
  TyrCutOutRectImage(box, mem, &work.image, m_image);
  TYR::ITYRRect inner(8, 1, 8 + box.Width(), 1 + box.Height());
  RemoveSpecks(mem, &work.image, inner, 3);
  VLKTyrNoiseFilter(mem, &work.image);
  // The guard takes the record before Base checks its type, so a throw there or later still
  // deletes it.
  RecordGuard guard{NewRecord(u"TYRHand::RecogOne - 3")};
  ITYRCandInfBase* record = Base(guard.record);
  TYR::ITYRRect c(inner);
  if (box.Width() == 0 || box.Height() == 0 || !TyrGetCircumRect(&work.image, &c)) {
    SetBlank(record);
    return guard.Release();
  }
  // This rectangle is in work image coordinates and serves Recognize; page coordinates replace it
  // afterwards.
  record->Set2(0, 0, work.image.width, work.image.height);
  Recognize(record, &work.image, work.image.height - 1, 0);
  // The 8 and 1 undo the margins of the cut: with box.Left() 100 and c.Left() 11, the black part
  // starts at page column 103.
  const int left = box.Left() + c.Left() - 8, top = box.Top() + c.Top() - 1;
  record->Set2(left, top, left + c.Width(), top + c.Height());
  record->SetHankaku(false);

  // A digit is read again by the digit reading of this class (never the
  // network's); a different digit there becomes the first candidate.
  const char16_t first = record->GetCode(0);
  if (IsDigit(first) && (static_cast<unsigned>(m_pCore->GetCurrentMask()) & kDigitClass) != 0) {
    // Takes the page box, since RecogNum cuts and cleans its own work image instead of reusing the
    // one above.
    RecordGuard again{TYRHand::RecogNum(box)};
    const char16_t other = again.record->GetCode(0);
    // Code 0 means no second reading. The new digit gets the old first value less one, for example
    // 1199 against 1200, and lower values read better.
    if (other != 0 && other != first)
      record->SetTo1st(other, static_cast<uint16_t>(record->GetValue(0) - 1));
  }
  return guard.Release();
}

void TYRHand::CutDigitImage(IMem* mem, const TYR::tagTYR_IMAGE& page, const TYR::ITYRRect& box,
                            TYR::tagTYR_IMAGE* work) {
  TyrCutOutRectImage(box, mem, work, page);
  TYR::ITYRRect inner(8, 1, 8 + std::max(box.Width(), 0), 1 + std::max(box.Height(), 0));
  TYR2ImageExpansion(work, &inner, 1);
  // Expansion can blacken one pixel beyond the box, so the contraction covers that ring too. A 20
  // x 30 box has inner (8, 1, 28, 31) and grown (7, 0, 29, 32), still within the white margin.
  TYR::ITYRRect grown(inner.Left() - 1, inner.Top() - 1, inner.Right() + 1, inner.Bottom() + 1);
  TYR2ImageContraction(work, &grown, 1);
  RemoveSpecks(mem, work, inner, 9);
}

TYR::tagITYRCandInf* TYRHand::RecogNum(const TYR::ITYRRect& rect) {
  const TYR::ITYRRect box = Clip(&rect);
  IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
  WorkImage work(mem);
  CutDigitImage(mem, m_image, box, &work.image);
  RecordGuard guard{NewRecord(u"TYRHand::RecogNum - 2")};
  ITYRCandInfBase* record = Base(guard.record);
  TYR::ITYRRect c(8, 1, 8 + box.Width(), 1 + box.Height());
  if (box.Width() == 0 || box.Height() == 0 || !TyrGetCircumRect(&work.image, &c)) {
    SetBlank(record);
    return guard.Release();
  }
  record->Set(c);
  {
    // The block ends the digit restriction before the shape rules run.
    MaskGuard digits(m_pCore, kDigitClass);
    // A black part of at most 4 x 4 pixels becomes a point without asking the classifier, and the
    // digit test below then skips the shape rules; a 5 x 2 part is still classified.
    if (c.Height() > 4 || c.Width() > 4) Recognize(record, &work.image, work.image.height - 1, 0);
    else record->cand[0].Set(u'.', 100);
  }
  record->SetHankaku(true);
  if (IsDigit(record->GetCode(0))) {
    // The black part as bytes for the shape tests.
    const int w = c.Width(), h = c.Height();
    std::vector<uint8_t> bitmap(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const unsigned char* row = work.image.bits + static_cast<size_t>(c.Top() + y) * work.image.bytesPerRow;
      // The highest bit of a byte is its leftmost pixel: column 11 is in byte 1, shifted right by
      // 7 - 3 = 4.
      for (int x = 0; x < w; ++x) bitmap[static_cast<size_t>(y) * w + x] = (row[(c.Left() + x) >> 3] >> (7 - ((c.Left() + x) & 7))) & 1;
    }
    ApplyShapeRules(record, bitmap.data(), w, h);
  }
  // Shape rules needed c in work image coordinates; only now is the rectangle moved to the page,
  // by the same margins as in RecogGeneral.
  const int left = box.Left() + c.Left() - 8, top = box.Top() + c.Top() - 1;
  record->Set2(left, top, left + c.Width(), top + c.Height());
  return guard.Release();
}
