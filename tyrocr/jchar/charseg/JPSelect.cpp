// Choice rules of the Japanese line recogniser between one wide reading o
// of a group and the split reading that the same strokes give (a piece q at
// o's position and a record r where q ends): the wide reading loses (flag
// 0x0800) when the split one is the known pair of pieces, or wins (0x0400,
// its position decided) when the pieces are the known halves of it.
#include <string_view>

#include "jchar/charseg/RecogLineStrJP.h"

namespace {

using Rec = RecogLineStr::Rec;

bool In(char16_t c, std::u16string_view set) { return c != 0 && set.find(c) != std::u16string_view::npos; }
// size <= total x percent / 100, truncated.
bool AtMost(int size, int total, int percent) { return size <= total * percent / 100; }
bool AtLeast(int size, int total, int percent) { return size >= total * percent / 100; }

}  // namespace

void RecogLineStrJP::ApplyChoiceRule(Rec* o, int p, int start) {
  const char16_t c = o->GetCode(0);
  const int W = o->Width(), H = o->Height();
  auto win = [&](bool withPunct) {
    o->inf |= 0x0400;
    ruleBlocked[p - start] = ruleSettled[p - start] = 1;
    if (withPunct)
      for (Rec* x = m_RecordTable[p]; x != nullptr; x = Alt(x))
        if (x->inf & 0x0080) x->inf |= 0x0400;
  };
  auto lose = [o]() { o->inf |= 0x0800; };
  // Whether a piece q at p (not o) is followed where it ends by a record r
  // such that test(q, r) holds.
  auto split = [&](auto test) {
    for (Rec* q = m_RecordTable[p]; q != nullptr; q = Alt(q)) {
      if (q == o) continue;
      const int e = NextIndex(q);
      if (e <= p || e >= static_cast<int>(m_RecordTable.size())) continue;
      for (Rec* r = m_RecordTable[e]; r != nullptr; r = Alt(r))
        if (test(q, r)) return true;
    }
    return false;
  };
  auto gap = [](const Rec* q, const Rec* r) { return r->Left() - q->Right(); };
  auto narrow = [W](const Rec* x) { return AtMost(x->Width(), W, 45); };
  auto code = [](const Rec* x) { return x->GetCode(0); };
  if (!m_bHorizontal) {
    if (In(c, u"ぅう") && split([&](const Rec* q, const Rec* r) {
          return AtMost(q->Width(), W, 70) && AtMost(q->Height(), H, 30) && In(code(r), u"っつ");
        }))
      win(false);
    else if (c == u'こ' && split([&](const Rec* q, const Rec* r) {
               return AtLeast(q->Width(), W, 50) && AtMost(q->Height(), H, 40) && code(r) == u'」';
             }))
      win(false);
    return;
  }
  if (In(c, u"HUu")) {
    if (split([&](const Rec* q, const Rec* r) {
          return In(code(q), u"1Il") && narrow(q) && In(code(r), u"1Il") && narrow(r) && AtLeast(gap(q, r), W, 10);
        }))
      lose();
  } else if (c == u'L') {
    if (split([&](const Rec* q, const Rec* r) {
          return In(code(q), u"1Il") && narrow(q) && narrow(r) && AtLeast(gap(q, r), W, 10) && (r->inf & 0x0040);
        }))
      lose();
  } else if (c == u'%') {
    if (split([&](const Rec* q, const Rec* r) { return code(q) == u'9' && narrow(q) && code(r) == u'5' && narrow(r); }))
      lose();
  } else if (In(c, u"□口")) {
    if (split([&](const Rec* q, const Rec* r) {
          return code(q) == u'[' && narrow(q) && code(r) == u']' && narrow(r) && AtLeast(gap(q, r), W, 10);
        }))
      lose();
  } else if (c == u'旧') {
    auto piece = [&](char16_t second) {
      return split([&](const Rec* q, const Rec* r) {
        return AtMost(q->Width(), W, 20) && code(r) == second && AtLeast(gap(q, r), W, 10);
      });
    };
    if (piece(u'B')) lose();
    else if (piece(u'日')) win(false);
  } else if (In(c, u"ぃい")) {
    for (int k = p + 1; k < NextIndex(o) && k < static_cast<int>(m_RecordTable.size()); ++k)
      for (Rec* x = m_RecordTable[k]; x != nullptr; x = Alt(x))
        if (AtMost(x->Width(), W, 50) && AtMost(x->Height(), H, 70) && In(code(x), u"ヽゝ")) return win(false);
  } else if (c == u'は') {
    if (split([&](const Rec* q, const Rec* r) {
          return AtMost(q->Width(), W, 30) && AtLeast(q->Height(), H, 80) && In(code(r), u"まよ");
        }))
      win(true);
  } else if (c == u'ッ') {
    if (split([&](const Rec* q, const Rec* r) {
          return q->Top() <= o->Top() + H * 30 / 100 && AtMost(q->Width(), W, 30) && AtMost(q->Height(), H, 50) &&
                 code(r) == u'ソ';
        }))
      win(false);
  } else if (c == u'…') {
    if (o->inf & 0x0100) win(false);
  }
}

void RecogLineStrJP::ApplyLineRules(int start, int end) {
  const size_t n = end > start ? static_cast<size_t>(end - start) + 1 : 1;
  ruleBlocked.assign(n, 0);
  ruleSettled.assign(n, 0);
  for (int p = start; p < end && p < static_cast<int>(m_RecordTable.size()); ++p)
    for (Rec* o = m_RecordTable[p]; o != nullptr; o = Alt(o)) ApplyChoiceRule(o, p, start);
  RecogLineStr::ApplyLineRules(start, end);
}
