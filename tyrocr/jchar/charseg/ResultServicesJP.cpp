/*
 * Lets the result correction work on a line controller without knowing it: plain questions are
 * passed on to the controller, and the optional services are handed out as this same object or as
 * null. The test made when a service is handed out stands in for tests in its methods, so those
 * methods count on having been reached that way. Re-readings of upright or turned parts go back
 * through the controller's own RecogLine, which can start a further correction inside the current
 * one, and a per-thread depth tells the two apart. Chains from such readings belong to the caller.
 */
#include "jchar/charseg/ResultServicesJP.h"

#include <algorithm>
#include <vector>

#include "engine/TYREngine.h"
#include "jchar/CJapanese.h"
#include "jchar/TYRDic.h"
#include "jchar/char/CharFeatures.h"
#include "jchar/char/JOcrJP.h"
#include "jchar/charseg/RecogLineStr.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/post/TYRPost.h"
#include "preproc/mono/MonoBits.h"
#include "preproc/mono/MonoOps.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/geometry/TYRRect.h"
#include "velko/image/ITYRImage.h"
#include "velko/core/IMem.h"

namespace {

// A reading of the controller or an engine as a result chain; records of
// another kind are freed.
_TYRCandInf* AsChain(TYR::tagITYRCandInf* reading) {
  if (reading == nullptr) return nullptr;
  if (auto* chain = dynamic_cast<_TYRCandInf*>(reading); chain != nullptr) return chain;
  ITYRCandInfBase::Destroy(reading);
  return nullptr;
}

// An image copy of the image library (header and bits apart), freed when
// the step ends.
struct ImageCopy {
  tagTYR_IMAGE* image = nullptr;
  ~ImageCopy() {
    if (image != nullptr) ITYRImage::FreeCopy(image);
  }
};

// An image of the row helpers (header and bits in one block).
struct ImageBlock {
  tagTYR_IMAGE* image = nullptr;
  ~ImageBlock() { TYR2MemFree(image); }
};

// The bits of a cut-out part, freed when the step ends.
struct PartImage {
  tagTYR_IMAGE image{};
  ~PartImage() {
    if (image.bits != nullptr) TYR2MemFree(image.bits);
  }
};

// Counts the Depth objects alive on this thread, so corrections running on other threads do not
// make this one look nested.
thread_local int t_corrections = 0;

// The black pixels of a row of a 1-bit image in [x0, x1).
int64_t BlackInRow(const uint8_t* row, int x0, int x1) {
  int64_t n = 0;
  int x = x0;
  // The highest bit of a byte is its leftmost pixel. Single pixels are taken up to a byte
  // boundary, then whole bytes, then the rest: for [5, 18) these are pixels 5 to 7, the byte of 8
  // to 15, and pixels 16 and 17.
  for (; x < x1 && (x & 7) != 0; ++x) n += (row[x >> 3] >> (7 - (x & 7))) & 1;
  for (; x + 8 <= x1; x += 8) n += __builtin_popcount(row[x >> 3]);
  for (; x < x1; ++x) n += (row[x >> 3] >> (7 - (x & 7))) & 1;
  return n;
}

}  // namespace

// The count is taken before it is raised, so the outermost correction gets 0 and one started
// inside it gets 1.
JPResultServices::Depth::Depth() : outer(t_corrections++) {}
JPResultServices::Depth::~Depth() { --t_corrections; }

// A classifier that is not a JOcrJP leaves ocr_ null, which only switches off the class reader;
// the kanji steps go through m_pOcr instead.
JPResultServices::JPResultServices(TYRJCharSegJP& seg)
    : seg_(seg), ocr_(dynamic_cast<JOcrJP*>(seg.m_pOcr)) {
  // At most one of the two Latin readers is made, and m_pLatinEngine goes before
  // m_pLatinLineEngine. Without a page image there is neither.
  if (seg.m_pLatinEngine != nullptr && seg.m_pImage != nullptr)
    latin_ = std::make_unique<LatinEngineReader>(static_cast<TYR::TYREngine*>(seg.m_pLatinEngine), seg.m_pImage,
                                                 seg.m_nDpi);
  else if (seg.m_pLatinLineEngine != nullptr && seg.m_pImage != nullptr)
    latinLines_ = std::make_unique<LatinEngineReader>(static_cast<TYR::TYREngine*>(seg.m_pLatinLineEngine),
                                                      seg.m_pImage, seg.m_nDpi);
}

JPResultServices::~JPResultServices() = default;

ReviseEnv JPResultServices::Env() {
  ReviseEnv env;
  env.horizontal = seg_.m_bHorizontal;
  env.dic = seg_.m_pDic;
  if (seg_.m_pDic != nullptr && seg_.m_pDic->Core() != nullptr) env.page = seg_.m_pDic->Core()->GetCodePage();
  return env;
}

bool JPResultServices::SpeedMode() { return seg_.m_bSpeedMode; }
bool JPResultServices::ZulDicMode() { return seg_.m_bZulDicMode; }
bool JPResultServices::IsEnglishMode() { return seg_.m_pDic != nullptr && seg_.m_pDic->IsEnglishMode(); }
int JPResultServices::MinCharSize() { return seg_.m_nMinCharSize; }

// Returns 0 when there is no dictionary core. The digit, turned-run and class readers use this as
// their gate.
uint32_t JPResultServices::FullTargetClasses() {
  TYRDic* core = seg_.m_pDic != nullptr ? seg_.m_pDic->Core() : nullptr;
  return core != nullptr ? core->GetTargeted() : 0;
}

IRevisePost* JPResultServices::Post() {
  return seg_.m_nLangProcMode != 0 && seg_.m_pPost != nullptr ? this : nullptr;
}
// Uses the post-processor untested, as does Do: Post gives out this interface only when there is
// one.
void JPResultServices::SetStrictCand(bool on) { seg_.m_pPost->SetStrictCand(on); }
int JPResultServices::Do(_TYRCandInf* chain) { return seg_.m_pPost->Do(chain); }

IWordLexicon* JPResultServices::Words() {
  // The type test here is what allows the static_cast in IsWord; another kind of post-processor
  // gives no word lists.
  return seg_.m_nLangProcMode != 0 && dynamic_cast<TYRPost*>(seg_.m_pPost) != nullptr ? this : nullptr;
}
bool JPResultServices::IsWord(const char16_t* chars, int count) {
  return static_cast<TYRPost*>(seg_.m_pPost)->IsWord(chars, count);
}

IPageInk* JPResultServices::PageInk() {
  // (not for a re-reading of a part of a line, whose caller keeps its own
  // reading, nor for the orientation trials, which read turned areas)
  const bool trial = seg_.m_pLineRecognizer != nullptr && seg_.m_pLineRecognizer->RotateCheck();
  // InkIn and PiecesIn read the image without testing it, so both the image and its bits must be
  // there.
  return depth_.outer == 0 && !trial && seg_.m_pImage != nullptr && seg_.m_pImage->bits != nullptr ? this : nullptr;
}

int JPResultServices::Dpi() { return seg_.m_nDpi; }

// Gives the share of black in thousandths: 50 black pixels in a 20 by 10 rectangle give 50 * 1000
// / 200 = 250. The rectangle is first clipped to the page; -1 means that nothing was left of it,
// as against 0 for an area without ink.
int JPResultServices::InkIn(int left, int top, int right, int bottom) {
  const tagTYR_IMAGE& im = *seg_.m_pImage;
  const int x0 = std::max(0, left), y0 = std::max(0, top);
  const int x1 = std::min(im.width, right), y1 = std::min(im.height, bottom);
  if (x1 <= x0 || y1 <= y0) return -1;
  int64_t black = 0;
  for (int y = y0; y < y1; ++y) black += BlackInRow(mono::Row(im, y), x0, x1);
  return static_cast<int>(black * 1000 / (int64_t{x1 - x0} * (y1 - y0)));
}

// Counts the connected black pieces by filling each from its first pixel, and gives the largest
// one's share of all the black in thousandths. Pieces of 30 and 10 pixels give a count of 2 and a
// largest of 750. Ink outside the clipped rectangle is not seen, so a piece joined only out there
// counts as two.
IPageInk::Pieces JPResultServices::PiecesIn(int left, int top, int right, int bottom) {
  const tagTYR_IMAGE& im = *seg_.m_pImage;
  const int x0 = std::max(0, left), y0 = std::max(0, top);
  const int x1 = std::min(im.width, right), y1 = std::min(im.height, bottom);
  Pieces found;
  if (x1 <= x0 || y1 <= y0) return found;
  const int w = x1 - x0, h = y1 - y0;
  // (a byte a pixel of the rectangle: 1 for black not yet taken into a piece)
  std::vector<uint8_t> grid(static_cast<size_t>(w) * h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) grid[static_cast<size_t>(y - y0) * w + (x - x0)] = mono::GetPixel(im, x, y) ? 1 : 0;
  int64_t black = 0, largest = 0;
  std::vector<int> stack;
  for (size_t start = 0; start < grid.size(); ++start) {
    if (grid[start] == 0) continue;
    // A pixel is cleared when it goes on the stack, not when it comes off, so it cannot be stacked
    // twice and size counts it once.
    grid[start] = 0;
    stack.assign(1, static_cast<int>(start));
    int64_t size = 0;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      ++size;
      const int x = at % w, y = at / w;
      // The eight neighbours are searched, so pixels that touch only at a corner belong to one
      // piece.
      for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx)
          if (grid[static_cast<size_t>(ny) * w + nx] != 0) {
            grid[static_cast<size_t>(ny) * w + nx] = 0;
            stack.push_back(ny * w + nx);
          }
    }
    ++found.count, black += size, largest = std::max(largest, size);
  }
  // Without black pixels the division is skipped and largest keeps its initial value.
  if (black > 0) found.largest = static_cast<int>(largest * 1000 / black);
  return found;
}

// A reference to the controller's own flag: what the correction writes here stays after this
// object is gone.
bool& JPResultServices::ItalicFlag() { return seg_.m_bItalic; }
bool JPResultServices::SaveModes() { return seg_.SaveModes(); }
void JPResultServices::RestoreModes() { seg_.RestoreModes(); }
// The leading :: is needed, as the bare name would find this method and call it without end.
void JPResultServices::MarkHalfWidth(_TYRCandInf* chain) { ::MarkHalfWidth(chain); }
void JPResultServices::ClearCandMarks(_TYRCandInf* chain) { TYRJCharSeg::ClearCandMarks(chain); }

void JPResultServices::RecogSquareKanji(_TYRCandInf* chain) {
  // Both are tested here because Recog, MeshFeature and PeriFeature, which work for the kanji
  // steps, use them untested.
  if (seg_.m_pOcr != nullptr && seg_.m_pImage != nullptr) ::RecogSquareKanji(*this, chain);
}

void JPResultServices::ReviseKanjiByLookAlike(_TYRCandInf* chain) {
  if (seg_.m_pOcr != nullptr && seg_.m_pImage != nullptr) ::ReviseKanjiByLookAlike(Env(), *this, chain);
}

void JPResultServices::DeleteNotSpecifiedClass(_TYRCandInf* chain) {
  if (seg_.m_pDic != nullptr) seg_.m_pDic->DeleteNotSpecifiedClass(chain);
}

bool JPResultServices::TessEnglishRuns() { return dynamic_cast<TYRJCharSegTess*>(&seg_) != nullptr; }

IItalicReader* JPResultServices::ItalicReader() { return seg_.m_pImage != nullptr ? this : nullptr; }

_TYRCandInf* JPResultServices::ReadUpright(const TYR::ITYRRect& runRect, int slant) {
  // Rounded up to whole bytes, so the rows have at least slant pixels of room to move: a slant of
  // 10 gives 2 bytes, which is 16 pixels.
  const int padBytes = (slant + 7) / 8;
  ImageBlock padded;
  {
    // The inner block frees the unpadded part before the reading starts; from there on only the
    // padded copy is used.
    ImageCopy part;
    part.image = ITYRImage::GetPartBinary(seg_.m_pMem, seg_.m_pImage, &runRect, 1);
    if (part.image == nullptr) return nullptr;
    padded.image = TyrPadImageLeft(seg_.m_pMem, part.image, padBytes);
  }
  TyrShearImageRows(slant, padded.image);
  const TYR::ITYRRect whole(0, 0, padded.image->width, padded.image->height);
  _TYRCandInf* chain = AsChain(seg_.RecogLine(padded.image, &whole, true));
  // The chain is a bare pointer, so it has to be freed by hand if mapping a box throws; the cut
  // images free themselves.
  try {
    // Each box back to the leaning geometry of the part: the extent of its
    // black pixels once the upright box is slanted again, less the padding.
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand()) {
      if (r->Width() <= 0 || r->Height() <= 0) continue;
      TYRRect box(r->Left(), r->Top(), r->Right(), r->Bottom());
      ImageBlock cut;
      cut.image = TyrCutSlantRect(&box, padded.image, slant);
      const TYR::ITYRRect all(0, 0, cut.image->width, cut.image->height);
      const int e = TyrGetLeftBlackX(cut.image, &all), f = TyrGetRightBlackX(&all, cut.image);
      // With no black column found, the box stays as it was read.
      if (e < 0 || f < 0) continue;
      const int right = r->Left() + f - e;
      const int left = r->Left() + e - 8 * padBytes;
      if (left < 0) r->Set2(0, r->Top(), right, r->Bottom());
      else r->Set2(left, r->Top(), right, r->Bottom());
    }
  } catch (...) {
    ITYRCandInfBase::Destroy(chain);
    throw;
  }
  return chain;
}

// A class set other than 0 also proves that the dictionary and its core exist, which the push and
// pop methods need.
IDigitReader* JPResultServices::DigitReader() { return FullTargetClasses() != 0 && seg_.m_pImage != nullptr ? this : nullptr; }
ITurnedRunReader* JPResultServices::TurnedRunReader() {
  return FullTargetClasses() != 0 && seg_.m_pImage != nullptr ? this : nullptr;
}
IClassReader* JPResultServices::ClassReader() {
  return ocr_ != nullptr && seg_.m_pImage != nullptr && FullTargetClasses() != 0 ? this : nullptr;
}
ILatinReader* JPResultServices::LatinReader() { return latin_.get(); }
ILatinReader* JPResultServices::LatinLineReader() { return latinLines_.get(); }

bool JPResultServices::HasMainDictionary() {
  TYRDic* core = seg_.m_pDic->Core();
  return core != nullptr && core->GetMeshDic() != nullptr;
}

uint32_t JPResultServices::GetCharClass(char16_t code) {
  TYRDic* core = seg_.m_pDic != nullptr ? seg_.m_pDic->Core() : nullptr;
  return core != nullptr && core->GetMeshDic() != nullptr ? core->GetMeshDic()->GetCharClass(code) : 0;
}

// False when there is no core. PopUserChar must then not be called, since it uses the core
// untested.
bool JPResultServices::PushList(const int* list) {
  TYRDic* core = seg_.m_pDic->Core();
  return core != nullptr && core->PushUserChar(list, list == nullptr ? 0xFFFFFFFFu : 0u);
}

bool JPResultServices::PushUserChar() { return PushList(nullptr); }
void JPResultServices::PopUserChar() { seg_.m_pDic->Core()->PopUserChar(); }
void JPResultServices::SetClass(uint32_t mask) { seg_.m_pDic->Core()->SetClass(mask); }

int JPResultServices::RecogByChainDic(ITYRCandInfBase& scratch, int lineThickness, int offset) {
  return ocr_->RecogByChainDic(&scratch, seg_.m_pImage, lineThickness, offset);
}

bool JPResultServices::PushDigits() { return PushList(CJapanese::suji_tbl); }
void JPResultServices::PopDigits() { PopUserChar(); }

// The controller may correct this reading with a services object of its own, whose depth is above
// 0 and which therefore offers no PageInk.
_TYRCandInf* JPResultServices::RecogSubImage(const TYR::ITYRRect& rect) {
  return AsChain(seg_.RecogLine(seg_.m_pImage, &rect, true));
}

bool JPResultServices::PushAlphabet() { return PushList(CJapanese::alp_tbl); }
void JPResultServices::PopAlphabet() { PopUserChar(); }
int JPResultServices::PageWidth() { return seg_.m_pImage->width; }
int JPResultServices::PageHeight() { return seg_.m_pImage->height; }

// False means only that the part could not be cut out; true can still come with a null reading.
// The latin argument is never called, it just chooses the Latin engine, and without m_pLatinEngine
// the controller reads the part. Boxes are not mapped back to the page here.
bool JPResultServices::ReadTurned(const TYR::ITYRRect& rect, ILatinReader* latin, _TYRCandInf*& reading) {
  reading = nullptr;
  PartImage part;
  if (TYRGetPartImage(seg_.m_pMem, &part.image, seg_.m_pImage, &rect, 2) != 0) return false;
  rot90(seg_.m_pMem, &part.image);
  // Taken after the turn, because a quarter turn exchanges width and height.
  const TYR::ITYRRect whole(0, 0, part.image.width, part.image.height);
  if (latin != nullptr && seg_.m_pLatinEngine != nullptr) {
    // A new reader is made because latin_ is tied to the page image, not to this part.
    LatinEngineReader turned(static_cast<TYR::TYREngine*>(seg_.m_pLatinEngine), &part.image, seg_.m_nDpi);
    turned.BeginPage();
    reading = turned.RecogLine(whole);
  } else {
    reading = AsChain(seg_.RecogLine(&part.image, &whole, true));
  }
  return true;
}

bool JPResultServices::SetFullSearch(bool on) { return seg_.SetFullSearch(on); }

void JPResultServices::Recog(ITYRCandInfBase& scratch, int refSize) {
  seg_.m_pOcr->Recog(&scratch, seg_.m_pImage, refSize, refSize);
}

void JPResultServices::MeshFeature(const TYR::ITYRRect& rect, unsigned char out[49]) {
  CalcMeshFeat49(seg_.m_pImage, &rect, out);
}

void JPResultServices::PeriFeature(const TYR::ITYRRect& rect, unsigned char out[64]) {
  // Unlike the mesh feature, this one needs the classifier as well as the image.
  CalcPeriFeat64(&rect, seg_.m_pImage, out, seg_.m_pOcr->GetRunLen());
}
