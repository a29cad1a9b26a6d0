#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace dicgen {
namespace {

constexpr int kPrototypes = 100;
// The squared mean-mesh difference under which two classes draw the same
// shape (about 29 per mesh cell): a small letter and its capital (c C, o O,
// s S, v V, w W, x X, z Z) lie below 23,000, other small letters above
// 64,000.
constexpr double kTwinMesh = 40000;

// Digits and Latin letters: their proportions vary between faces far more
// than a kana's or a kanji's.
bool LetterOrDigit(int index) { return index >= 142 && index <= 203; }

// Classes that the alphanumeric search may return besides digits and
// letters: the punctuation of the engine's alphanumeric class table.
bool AlphanumericClass(int index) {
  static const int kPunct[] = {2, 3, 5, 6, 7, 8, 14, 15, 16, 28, 29, 30, 31, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                               45, 46, 47, 52, 53, 58, 63, 65, 66, 77, 78, 81, 82, 83, 84, 85};
  if (LetterOrDigit(index)) return true;
  return std::find(std::begin(kPunct), std::end(kPunct), index) != std::end(kPunct);
}

double Dist2(const double* a, const double* b, int n) {
  double d = 0;
  for (int i = 0; i < n; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

}  // namespace

int HorizontalList(int h, int r, int p) {
  if (h < 40) {
    if (r < 30) return p > 83 ? 15 : p >= 17 ? 17 : 16;
    return p > 66 ? 20 : p >= 26 ? 22 : 24;
  }
  if (h < 60) {
    if (r > 230) return 26;
    if (r < 46) return 18;
    return p > 66 ? 21 : p >= 34 ? 23 : 25;
  }
  if (r > 800) return 28;
  if (r > 230) return 27;
  if (r < 60) return 19;
  return -1;
}

int VerticalList(int h, int w, int r, int p) {
  if (h < 40) {
    if (r < 25) return 0;
    if (p > 83) return 3;
    if (p >= 45 && p <= 55) return 8;
    if (p <= 30 && w <= 40) return 9;
    if (r > 350) return 5;
    return 6;
  }
  if (h < 55) {
    if (r > 230) return 11;
    if (r < 66) return 1;
    if (p > 83) return 4;
    if (p <= 30 && w <= 55) return 10;
    return 7;
  }
  if (r > 800) return 13;
  if (r > 200) return 12;
  if (r < 60) return 2;
  return -1;
}

int AlphanumericList(int list) {
  switch (list) {
    case 15: return 38;
    case 16: return 39;
    case 17: return 40;
    case 18: return 41;
    case 20: return 42;
    case 21: return 43;
    case 22: return 44;
    case 23: return 45;
    case 24: return 46;
    case 25: return 47;
    case 26: return 48;
    case 27: return 49;
    case 28: return 50;
    default: return 51;  // 19 and the full-size class
  }
}

Tables MakeTables(const ClassSet& set, const std::vector<Sample>& samples, const std::vector<Sample>& turned,
                  const std::vector<ClassModel>& models) {
  const int m = static_cast<int>(set.classes.size());
  std::vector<std::set<uint16_t>> lists(54);
  // The full-size searches take a class when a tenth of its samples, as
  // measured, is full-size: a lower-case letter that a bold face makes tall
  // should not compete with its capital. A digit or letter is counted with
  // its measures a little off either way (below), and joins already when a
  // fortieth of these is full-size, unless a full-size class draws the same
  // shape: a small letter set in a face with a tall x-height, or measured
  // against a line of kanji, still finds itself there, and "o" does not
  // take the place of "O".
  std::vector<int> fullHits(m, 0), fullHitsV(m, 0), count(m, 0), countV(m, 0);
  // Every sample, with its measures a little off either way, joins the
  // lists it would be searched in.
  const double hs[] = {0.95, 1.0, 1.05}, rs[] = {0.9, 1.0, 1.1};
  const int ps[] = {-4, 0, 4};
  auto place = [&](const Sample& s, bool horizontal, bool vertical) {
    const uint16_t c = static_cast<uint16_t>(s.cls);
    for (double fh : hs)
      for (double fr : rs)
        for (int dp : ps) {
          const int h = static_cast<int>(s.h * fh), r = static_cast<int>(s.aspect * fr);
          if (horizontal) {
            const int l = HorizontalList(h, r, s.pos + dp);
            if (LetterOrDigit(c)) ++count[c], fullHits[c] += l < 0;
            if (l >= 0) lists[l].insert(c);
            if (l == 21) lists[53].insert(c);
            if (l == 25) lists[52].insert(c);
            if (AlphanumericClass(c)) lists[AlphanumericList(l)].insert(c);
          }
          if (vertical) {
            const int w = static_cast<int>(s.w * fh);
            const int l = VerticalList(h, w, r, s.posV + dp);
            if (LetterOrDigit(c)) ++countV[c], fullHitsV[c] += l < 0;
            if (l >= 0) lists[l].insert(c);
          }
        }
  };
  std::vector<char> hasTurned(m, 0);
  for (const Sample& s : turned) hasTurned[s.cls] = 1;
  // A vertical-writing form (the small kana and the comma and full stop at
  // the top right of their cell) joins the vertical lists only.
  for (const Sample& s : samples) {
    const bool horizontal = !s.verticalOnly, vertical = !hasTurned[s.cls];
    place(s, horizontal, vertical);
    if (LetterOrDigit(s.cls)) continue;
    if (horizontal) ++count[s.cls], fullHits[s.cls] += HorizontalList(s.h, s.aspect, s.pos) < 0;
    if (vertical) ++countV[s.cls], fullHitsV[s.cls] += VerticalList(s.h, s.w, s.aspect, s.posV) < 0;
  }
  for (const Sample& s : turned) {
    place(s, false, true);
    if (LetterOrDigit(s.cls)) continue;
    ++countV[s.cls], fullHitsV[s.cls] += VerticalList(s.h, s.w, s.aspect, s.posV) < 0;
  }
  std::vector<char> fullH(m, 0), fullV(m, 0);
  for (int c = 0; c < m; ++c) {
    fullH[c] = fullHits[c] * 10 >= count[c] && fullHits[c] > 0;
    fullV[c] = fullHitsV[c] * 10 >= countV[c] && fullHitsV[c] > 0;
  }
  std::vector<char> addH(m, 0), addV(m, 0);
  for (int c = 0; c < m; ++c) {
    if (!LetterOrDigit(c)) continue;
    const bool h = !fullH[c] && fullHits[c] > 0 && fullHits[c] * 40 >= count[c];
    const bool v = !fullV[c] && fullHitsV[c] > 0 && fullHitsV[c] * 40 >= countV[c];
    if (!h && !v) continue;
    bool twin = false;
    for (int o = 0; o < m && !twin; ++o)
      twin = o != c && fullH[o] && models[o].samples > 0 && Dist2(models[c].mesh, models[o].mesh, 49) < kTwinMesh;
    if (!twin) addH[c] = h, addV[c] = v;
  }
  for (int c = 0; c < m; ++c) {
    if (addH[c]) fullH[c] = 1;
    if (addV[c]) fullV[c] = 1;
  }
  // Lists 29 and 14 name the classes that the full-size searches leave out.
  for (int c = 0; c < m; ++c) {
    if (!fullH[c]) lists[29].insert(static_cast<uint16_t>(c));
    if (!fullV[c]) lists[14].insert(static_cast<uint16_t>(c));
  }
  Tables t;
  for (int l = 0; l < 54; ++l) t.lists[l].assign(lists[l].begin(), lists[l].end());
  const int firstKanji = set.firstIdeograph;
  for (int c = 0; c < firstKanji; ++c)
    if (fullH[c]) t.kana.push_back(static_cast<uint16_t>(c));

  // Prototypes: k-means over the peripheral means of the full-size classes,
  // started from evenly spread classes; members are the classes whose
  // samples fall nearest to a prototype.
  std::vector<int> full;
  for (int c = 0; c < m; ++c)
    if (fullH[c] && models[c].samples > 0) full.push_back(c);
  std::vector<std::array<double, 64>> centre(kPrototypes);
  for (int p = 0; p < kPrototypes; ++p)
    std::copy(models[full[p * full.size() / kPrototypes]].peri, models[full[p * full.size() / kPrototypes]].peri + 64,
              centre[p].begin());
  std::vector<int> owner(full.size(), 0);
  for (int round = 0; round < 15; ++round) {
    for (size_t i = 0; i < full.size(); ++i) {
      double best = 1e300;
      for (int p = 0; p < kPrototypes; ++p) {
        const double d = Dist2(models[full[i]].peri, centre[p].data(), 64);
        if (d < best) best = d, owner[i] = p;
      }
    }
    std::vector<std::array<double, 64>> sum(kPrototypes);
    std::vector<int> count(kPrototypes, 0);
    for (auto& s : sum) s.fill(0);
    for (size_t i = 0; i < full.size(); ++i) {
      for (int k = 0; k < 64; ++k) sum[owner[i]][k] += models[full[i]].peri[k];
      ++count[owner[i]];
    }
    for (int p = 0; p < kPrototypes; ++p)
      if (count[p] > 0)
        for (int k = 0; k < 64; ++k) centre[p][k] = sum[p][k] / count[p];
  }
  std::vector<std::set<uint16_t>> members(kPrototypes);
  for (size_t i = 0; i < full.size(); ++i) members[owner[i]].insert(static_cast<uint16_t>(full[i]));
  for (const Sample& s : samples) {
    if (!fullH[s.cls]) continue;
    double x[64];
    for (int k = 0; k < 64; ++k) x[k] = s.peri[k];
    int bestP = 0;
    double best = 1e300;
    for (int p = 0; p < kPrototypes; ++p) {
      const double d = Dist2(x, centre[p].data(), 64);
      if (d < best) best = d, bestP = p;
    }
    members[bestP].insert(static_cast<uint16_t>(s.cls));
  }
  for (int p = 0; p < kPrototypes; ++p) {
    std::array<uint16_t, 64> c{};
    for (int k = 0; k < 64; ++k) c[k] = static_cast<uint16_t>(std::lround(centre[p][k]));
    t.centres.push_back(c);
    t.members.emplace_back(members[p].begin(), members[p].end());
  }
  return t;
}

}  // namespace dicgen
