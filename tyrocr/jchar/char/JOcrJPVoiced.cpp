// Kana with and without voiced marks: the voiced-mark test looks at the
// top-right corner of the character, first for a ring or a mark shape
// (region recognition), then along the corner's outline (contour analysis).
#include <algorithm>
#include <iterator>

#include "jchar/char/CharFeatures.h"
#include "jchar/char/JOcrJP.h"
#include "jchar/char/RuleImage.h"
#include "velko/core/IMem.h"

namespace {
// Returned where neither test can tell. Both callers rank nothing on it, so the candidates stay in
// the order they had.
constexpr int kUndecided = 0xFFFF;
bool InRange(char16_t c, int a, int b) { return c >= a && c <= b; }

// One inclusive range of codes that differ by their mark. a, b, type and c go unchanged to
// VoicedMarkTest and tune its contour stage.
struct VoicedRow {
  char16_t from, to;
  uint8_t a, b, type, c;
  char16_t plain, voiced, semi;  // results 7, 8, 9 (0: leave alone)
};
// The ranges do not overlap, so the first match is the sole match. Rows without a third form
// repeat the voiced code in semi, so a mark read as a ring still gives the voiced kana.
constexpr VoicedRow kVoicedRows[] = {
    {0x306F, 0x3071, 0, 0, 0, 0, 0x306F, 0x3070, 0x3071}, {0x3072, 0x3074, 0, 0, 0, 0, 0x3072, 0x3073, 0x3074},
    {0x3075, 0x3077, 0, 0, 2, 0, 0x3075, 0x3076, 0x3077}, {0x3078, 0x307A, 0, 1, 0, 0, 0x3078, 0x3079, 0x307A},
    {0x307C, 0x307D, 1, 0, 0, 0, 0, 0x307C, 0x307D},      {0x30CF, 0x30D1, 1, 0, 0, 1, 0x30CF, 0x30D0, 0x30D1},
    {0x30D2, 0x30D4, 0, 0, 1, 1, 0x30D2, 0x30D3, 0x30D4}, {0x30D6, 0x30D7, 1, 0, 0, 1, 0, 0x30D6, 0x30D7},
    {0x30D8, 0x30DA, 0, 1, 0, 1, 0x30D8, 0x30D9, 0x30DA}, {0x30DB, 0x30DD, 0, 0, 0, 1, 0x30DB, 0x30DC, 0x30DD},
    {0x3057, 0x3058, 0, 1, 2, 0, 0x3057, 0x3058, 0x3058}, {0x30C8, 0x30C9, 0, 1, 2, 1, 0x30C8, 0x30C9, 0x30C9},
    {0x304B, 0x304C, 1, 1, 0, 0, 0x304B, 0x304C, 0x304C}, {0x3059, 0x305A, 0, 0, 0, 0, 0x3059, 0x305A, 0x305A},
};

// Lists voiced and semi-voiced codes but no plain ones, so the cut in RegionRecog that depends on
// it is tried just for characters already read as marked.
bool VoicedHaRow(char16_t c) {
  static constexpr char16_t kCodes[] = {0x3070, 0x3071, 0x3073, 0x3074, 0x3076, 0x3077, 0x3079, 0x307A, 0x307C, 0x307D,
                                        0x30D0, 0x30D1, 0x30D3, 0x30D4, 0x30D6, 0x30D7, 0x30D9, 0x30DA, 0x30DC, 0x30DD};
  return std::find(std::begin(kCodes), std::end(kCodes), c) != std::end(kCodes);
}

// The plain kana whose voiced form is the next code.
bool PlainWithVoiced(char16_t c) {
  // No two entries are adjacent codes, so a character cannot match both as itself and as c0 - 1.
  // VoicedPairs relies on this to tell the plain form from the marked one.
  static constexpr char16_t kCodes[] = {0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x305B, 0x305D, 0x305F,
                                        0x3061, 0x3064, 0x3068, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5,
                                        0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6};
  return std::find(std::begin(kCodes), std::end(kCodes), c) != std::end(kCodes);
}
}  // namespace

void JOcrJP::VoicedTable(char16_t c0) {
  for (const VoicedRow& row : kVoicedRows) {
    if (c0 < row.from || c0 > row.to) continue;
    const int d = m_pCand->cand[1].value - m_pCand->cand[0].value;
    if ((row.from == 0x30C8 || row.from == 0x304B) && d > 50) return;
    const int result = VoicedMarkTest(c0, row.a, row.b, row.type, row.c);
    char16_t code = 0;
    if (result == 7) code = row.plain;
    else if (result == 8) code = row.voiced;
    else if (result == 9) code = row.semi;
    else if (row.from == 0x3057 && result != kUndecided) code = 0x3058;
    // A zero code comes from an undecided test or from a row whose plain entry is 0, where result
    // 7 must not change the ranking.
    if (code != 0) Rank(code);
    return;
  }
}

// Finds the plain form first, so a reading can be corrected in either direction. With c0 = 0x304E,
// c0 - 1 = 0x304D is in the list and becomes plain; result 8 or 9 then ranks 0x304E.
void JOcrJP::VoicedPairs(char16_t c0) {
  char16_t plain = 0;
  bool a = true, b = false;
  if (PlainWithVoiced(c0)) plain = c0;
  else if (PlainWithVoiced(static_cast<char16_t>(c0 - 1))) plain = static_cast<char16_t>(c0 - 1);
  else if (c0 == 0x3066 || c0 == 0x3067) plain = 0x3066, b = true;
  if (plain == 0) return;
  const int result = VoicedMarkTest(c0, a, b, 0, true);
  if (result == 7) Rank(plain);
  else if (result == 8 || result == 9) Rank(static_cast<char16_t>(plain + 1));
}

// Answers 7 for no mark, 8 for the voiced mark, 9 for the ring, or kUndecided. The region stage
// has the first say, and the contour stage runs just when that one cannot decide.
int JOcrJP::VoicedMarkTest(char16_t c0, bool a, bool b, int type, bool c) {
  // A clear lead of the first candidate is left alone: values 300 and 341 differ by 41 and end the
  // test, 300 and 340 go on.
  if (m_pCand->cand[1].value - m_pCand->cand[0].value >= 41) return kUndecided;
  const int W = m_nWidth, H = m_nHeight;
  const bool wideCorner = c0 == 0x3057 || c0 == 0x3058 || InRange(c0, 0x3078, 0x307A) || InRange(c0, 0x30D8, 0x30DA);
  const int w = wideCorner ? W / 2 : W / 3;
  // The corner's height depends on the kana: half by default, a third or a quarter for the codes
  // below. For 0x304B in a 30 by 36 character the corner is 10 wide and 12 high.
  int h = H / 2;
  if (InRange(c0, 0x304B, 0x304C) || InRange(c0, 0x306F, 0x3077) || InRange(c0, 0x307B, 0x307D) ||
      InRange(c0, 0x30D2, 0x30D7) || InRange(c0, 0x30DB, 0x30DD))
    h = H / 3;
  else if (c0 == 0x3059 || c0 == 0x305A || c0 == 0x305F || c0 == 0x3060)
    h = H / 4;
  const int region = RegionRecog(c0, m_pCand->Left() + W - w, w, h);
  if (region != kUndecided) return region;
  // RegionRecog gives 8, 9 or undecided but not 7, so for these codes the mark test cannot report
  // a plain kana.
  if (InRange(c0, 0x304D, 0x3056) || InRange(c0, 0x305B, 0x3062) || InRange(c0, 0x3064, 0x3069) ||
      InRange(c0, 0x30AB, 0x30C0) || InRange(c0, 0x30C2, 0x30C7))
    return kUndecided;
  // ContourAnalysis writes H row entries and W column entries into two halves of m_nSizeLimit
  // each; a larger character would run past them.
  if (m_nSizeLimit < W || m_nSizeLimit < H) return kUndecided;
  return ContourAnalysis(a, b, type, c);
}

// Looks for a ring by its enclosed white hole, then boxes the black marks and compares their mesh
// with two dictionary records. Returns 8, 9 or kUndecided.
int JOcrJP::RegionRecog(char16_t c0, int x0, int w, int h) {
  if (w <= 0 || h <= 0) return kUndecided;
  const int y0 = m_pCand->Top();
  // White holes: the inverted copy's components strictly inside the region.
  rules::Patch inverted(m_pImage, x0, y0, w, h);
  for (unsigned char& byte : inverted.bits) byte = static_cast<unsigned char>(~byte);
  const rules::Components holes = rules::Label(&inverted.im, TYR::ITYRRect(0, 0, w, h));
  if (!holes.ok) return kUndecided;
  // A hole of at least 2 by 2 adds 1, a thinner one adds 2. A total of exactly 1 therefore means
  // one real hole and no specks beside it.
  int holeCount = 0;
  for (const _OUTBOX& box : holes.boxes)
    if (box.x0 > 0 && box.y1 < h - 1 && box.x1 < w - 1)
      holeCount += (box.x1 - box.x0 + 1 >= 2 && box.y1 - box.y0 + 1 >= 2) ? 1 : 2;
  if (holeCount == 1) return 9;

  // These boxes are in image coordinates, while those of the inverted patch count from the
  // corner's own origin.
  const rules::Components marks = rules::Label(m_pImage, TYR::ITYRRect(x0, y0, x0 + w, y0 + h));
  if (!marks.ok) return kUndecided;
  int count = 0, l = 0, t = 0, r = 0, bt = 0;
  for (const _OUTBOX& box : marks.boxes) {
    // A component touching the left column or the bottom row is taken to run in from the body of
    // the kana.
    if (box.x0 <= x0 || box.y1 >= y0 + h - 1) continue;
    // Dropped when small in both directions: in a 12 by 12 corner a 3 by 3 speck goes, a 4 by 2
    // stroke stays.
    if (box.x1 - box.x0 + 1 < w / 3 && box.y1 - box.y0 + 1 < h / 3) continue;
    if (count == 0) l = box.x0, t = box.y0, r = box.x1, bt = box.y1;
    else l = std::min<int>(l, box.x0), t = std::min<int>(t, box.y0), r = std::max<int>(r, box.x1), bt = std::max<int>(bt, box.y1);
    ++count;
  }
  // No component or more than two: the mark may be joined to the body or broken up, so a second
  // try is made with part of the corner erased.
  if (count != 1 && count != 2 && VoicedHaRow(c0)) {
    rules::Patch part(m_pImage, x0, y0, w, h);
    // Row i loses its first i * w / h pixels, which clears the lower-left triangle and keeps the
    // top row whole. At 12 by 12, row 6 loses columns 0 to 5.
    for (int i = 0; i < h; ++i)
      for (int x = 0; x < i * w / h; ++x) part.Set(x, i, false);
    const rules::Components cut = rules::Label(&part.im, TYR::ITYRRect(0, 0, w, h));
    if (!cut.ok) return kUndecided;
    if (!cut.boxes.empty()) {
      const _OUTBOX& box = cut.boxes[0];
      l = x0 + box.x0, t = y0 + box.y0, r = x0 + box.x1, bt = y0 + box.y1;
      count = 1;
    }
  }
  if (count == 0) return kUndecided;
  // Box ends are inclusive and the rectangle's are exclusive, hence the added 1.
  const TYR::ITYRRect mark(l, t, r + 1, bt + 1);
  // The member mesh is overwritten with the mark's features; whoever reads m_mesh after this call
  // no longer finds the previous ones.
  std::fill(std::begin(m_mesh), std::end(m_mesh), 0);
  CalcMeshFeat49(m_pImage, &mark, m_mesh);
  const int d9 = static_cast<int>(FineDist(m_mesh, 9)), d10 = static_cast<int>(FineDist(m_mesh, 10));
  // Result 8 needs record 9 to be nearer than record 10 by more than 25, or by more than 30 for a
  // tiny mark. With d10 = 400 and a larger mark, d9 = 374 gives 8 and 375 gives 9.
  const int limit = mark.Width() <= 10 && mark.Height() <= 10 ? d10 - 30 : d10 - 25;
  return d9 >= limit ? 9 : 8;
}

int JOcrJP::ContourAnalysis(bool a, bool b, int type, bool c) {
  const int W = m_nWidth, H = m_nHeight;
  const int q = std::max(H / 4, W / 4);
  // An empty corner: no mark.
  const int m0 = b ? W - q : W - (2 * q / 3);
  // The depth of the corner that must be empty. With W = 40 and H = 48, q is 12: type 0 reads rows
  // 1 to 5, type 1 rows 1 to 11, type 2 rows 1 to 13.
  const int n = type == 0 ? q / 2 : type == 1 ? q : type == 2 ? 6 * q / 5 : 0;
  if (n >= 1) {
    bool empty = true;
    for (int y = 1; y <= n - 1 && empty; ++y)
      for (int x = m0 + 2; x <= W; ++x)
        if (Black(x, y)) {
          empty = false;
          break;
        }
    if (empty) return 7;
  }
  // The window below and left of the white margins of the corner.
  int k = 0;
  for (int x = W; x >= 1; --x, ++k) {
    bool blank = true;
    for (int y = 1; y <= q && blank; ++y) blank = !Black(x, y);
    if (!blank) break;
  }
  const int R = W - k;
  int t = 0;
  for (int y = 1; y <= H; ++y, ++t) {
    bool blank = true;
    for (int x = W - q + 1; x <= W && blank; ++x) blank = !Black(x, y);
    if (!blank) break;
  }
  const int left = R - q + 1, top = t + 1, bottom = t + q;
  auto inside = [&](int x, int y) { return x >= left && x <= R && y >= top && y <= bottom; };
  bool ring = false;
  // Goes in from the right through white, black and a white gap closed by black. The first row
  // with such a gap decides, and later rows are not tried.
  for (int y = top; y <= bottom; ++y) {
    int x = R;
    while (x >= left && !Black(x, y)) --x;
    if (x < left) continue;
    while (x >= left && Black(x, y)) --x;
    if (x < left) continue;
    int g = x;
    while (g >= left && !Black(g, y)) --g;
    if (g < left) continue;  // the gap is not closed inside the window
    g += 1;                  // the gap's leftmost column
    bool above = false, below = false;
    for (int yy = top; yy < y; ++yy) above = above || Black(g, yy);
    for (int yy = y + 1; yy <= bottom; ++yy) below = below || Black(g, yy);
    bool walks = above && below;
    const int dirs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // From the gap's leftmost pixel each diagonal must meet black before it leaves the window, so
    // a gap open towards a corner is no ring.
    for (int d = 0; d < 4 && walks; ++d) {
      int px = g + dirs[d][0], py = y + dirs[d][1];
      bool met = false;
      while (inside(px, py)) {
        if (Black(px, py)) {
          met = true;
          break;
        }
        px += dirs[d][0];
        py += dirs[d][1];
      }
      walks = met;
    }
    if (walks) {
      // A gap of one pixel with black on all four sides is weak evidence: it is remembered, and
      // counts just when the profiles do not both rise.
      if (!(Black(g + 1, y) && Black(g, y - 1) && Black(g, y + 1))) return 9;
      ring = true;
    }
    break;
  }
  if (m_pProfiles == nullptr)
    m_pProfiles = static_cast<int32_t*>(GetMemory()->MemAlloc(static_cast<unsigned>(m_nSizeLimit) * 8));
  int32_t* pr = m_pProfiles;
  int32_t* pt = m_pProfiles + m_nSizeLimit;
  // White pixels from the right edge inwards for each row, capped at q; the next loop does the
  // same downwards for each column.
  for (int j = 0; j < H; ++j) {
    int white = 0;
    while (white < q && !Black(R - white, top + j)) ++white;
    pr[j] = white;
  }
  for (int i = 0; i < W; ++i) {
    int white = 0;
    while (white < q && !Black(R - i, top + white)) ++white;
    pt[i] = white;
  }
  const int limit = a ? 4 * q / 5 : q;
  // True when the outline steps back by more than its largest approach so far, as between separate
  // strokes, without reaching limit. With limit 9, the profile 5, 3, 1, 6 falls by 2 and rises by
  // 5: true. Ending in 10 instead, it gives false.
  auto rises = [limit](const int32_t* p, int length) {
    int fall = 0;
    for (int j = 1; j < length; ++j) {
      const int step = p[j] - p[j - 1];
      if (step <= 0) {
        fall = std::max(fall, -step);
        continue;
      }
      if (p[j] >= limit) return false;
      if (step > fall) return true;
    }
    return false;
  };
  const bool rowRise = rises(pr, H), columnRise = rises(pt, W);
  if (rowRise && columnRise) return 8;
  if (ring) return 9;
  // One rising profile is half the evidence; c tells whether that is too little for a mark.
  if (rowRise != columnRise) return c ? kUndecided : 8;
  return kUndecided;
}
