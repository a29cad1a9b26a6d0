// The second look: a character-sized rectangle read poorly is read once
// more from a copy of its own rectangle. Where its strokes are thin and
// broken, the short gaps along each stroke are bridged (StrokeBridge): a
// 1-pixel stroke worn into dots loses mesh density along its length, and a
// ray of the peripheral features passes a gap and finds the next stroke;
// the bridged copy gives both back. Where its strokes are heavy (a black
// face of a heading), they are thinned by a fiftieth of the character's
// size: the thin counters of a heavy glyph fill its mesh cells nearly
// black, and a heavy 国 read as the denser 圃. The reading with the smaller
// first distance stays, with the features it was made from (a thinned
// copy's only where it reads well enough, and at the first reading's
// distance). Clean characters of ordinary
// weight read well the first time and never get here.
#include <algorithm>
#include <cstring>

#include "jchar/char/CharFeatures.h"
#include "jchar/char/JOcr.h"
#include "jchar/char/StrokeBridge.h"

namespace {
// First distances above this are poor readings (a clean character reads
// well below it; 740 is the floor the line recogniser puts under every
// reading).
constexpr unsigned kPoorDistance = 900;
// Only rectangles of about one character (their longer side 75 % to 120 %
// of the line's character size): small marks change their shape when their
// dots are joined, and wider boxes hold several characters.
constexpr int kMinSizePct = 75;
constexpr int kMaxSizePct = 120;
// The longest gap bridged, in pixels.
constexpr int kGap = 5;
// Thin strokes only (a mean stroke width up to 2.5 pixels): a character of
// a bolder face or a finer scan that reads poorly has other reasons, and
// its pieces are separate parts, not a stroke worn into dots.
constexpr int kThinStroke16 = 40;
// Heavy strokes: a mean stroke width of a fifth of the rectangle's longer
// side or more (a regular or bold face's characters measure a twentieth to
// a sixth); they are thinned by 2 % of that side on each side, at least a
// pixel (characters under 50 pixels are left as they are).
constexpr int kHeavyStrokePct = 20;
constexpr int kThinByPct = 2;
// The thinned copy's reading stays only where it reads nearly as well as a
// clean character (heavy glyphs thinned read 800-1050): the dark blots of a
// photograph, thinned, read better too, but stay poor (1100 and over).
constexpr unsigned kThinnedDistance = 1050;
}  // namespace

void JOcr::SecondLook(const tagTYR_IMAGE* image) {
  ITYRCandInfBase* c = m_pCand;
  if (c->cand[0].code == 0 || c->cand[0].value <= kPoorDistance) return;
  const int size = std::max(m_nHeightPct, m_nWidthPct);
  if (size < kMinSizePct || size > kMaxSizePct) return;
  if (m_pBridge == nullptr) {
    m_pBridge = new StrokeBridge(m_nSizeLimit);
    m_mendBits.resize(static_cast<size_t>(m_pBridge->OutBytes()));
  }
  const int stroke16 = m_pBridge->StrokeWidth16(*image, *c);
  const int side = std::max(c->Width(), c->Height()), by = side * kThinByPct / 100;
  tagTYR_IMAGE copy;
  copy.bits = m_mendBits.data();
  if (stroke16 <= kThinStroke16) {
    if (m_pBridge->Mend(*image, *c, kGap, &copy) == 0) return;
    ReadCopy(copy, 0);
  } else if (stroke16 * 100 >= 16 * kHeavyStrokePct * side && by >= 1) {
    if (m_pBridge->Thin(*image, *c, by, &copy) == 0) return;
    ReadCopy(copy, kThinnedDistance);
  }
}

void JOcr::ReadCopy(const tagTYR_IMAGE& copy, unsigned within) {
  ITYRCandInfBase* c = m_pCand;
  // What the first search left, to put back when the second is no better.
  TYR::tagTYRNominee cands[TYR::tagITYRCandInf::kCands];
  std::memcpy(cands, c->cand, sizeof cands);
  const uint16_t inf = c->inf, centre = c->GetCenterOfRect();
  unsigned char mesh[sizeof m_mesh], peri[sizeof m_peri];
  std::memcpy(mesh, m_mesh, sizeof mesh);
  std::memcpy(peri, m_peri, sizeof peri);
  const char16_t bestMesh = m_wBestMesh, bestPeri = m_wBestPeri;
  const bool winner = m_bWinner;

  const TYR::ITYRRect box(0, 0, c->Width(), c->Height());
  std::memset(m_mesh, 0, sizeof m_mesh);
  std::memset(m_peri, 0, sizeof m_peri);
  CalcMeshFeat49(&copy, &box, m_mesh);
  CalcPeriFeat64(&box, &copy, m_peri, m_pRunLen);
  // The second search stops after its first pass: the copy is meant to
  // find the character the first search nearly had, and a poor
  // reading of a worn page would otherwise cost a whole search twice.
  const bool speed = m_bSpeed;
  m_bSpeed = true;
  rcgchar();
  m_bSpeed = speed;
  if (c->cand[0].code != 0 && c->cand[0].value < cands[0].value && (within == 0 || c->cand[0].value <= within)) {
    if (within == 0) return;
    // (the thinned copy names the reading, but its distances are raised to
    // start at the first reading's: thinned, the heavy pieces of a glyph
    // cut apart would outread the whole glyph)
    const unsigned raise = cands[0].value - c->cand[0].value;
    for (TYR::tagTYRNominee& n : c->cand)
      if (n.code != 0) n.value = static_cast<uint16_t>(std::min<unsigned>(n.value + raise, 0xFFFF));
    return;
  }
  std::memcpy(c->cand, cands, sizeof cands);
  c->inf = inf;
  c->SetCenterOfRect(centre);
  std::memcpy(m_mesh, mesh, sizeof mesh);
  std::memcpy(m_peri, peri, sizeof peri);
  m_wBestMesh = bestMesh, m_wBestPeri = bestPeri;
  m_bWinner = winner;
}
