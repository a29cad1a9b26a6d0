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
      for (Rec* x = RuleChain(p); x != nullptr; x = Alt(x))
        if (x->inf & 0x0080) x->inf |= 0x0400;
  };
  auto lose = [o]() { o->inf |= 0x0800; };
  // Whether a piece q at p (not o) is followed where it ends by a record r
  // such that test(q, r) holds.
  auto split = [&](auto test) {
    for (Rec* q = RuleChain(p); q != nullptr; q = Alt(q)) {
      if (q == o) continue;
      const int e = NextIndex(q);
      if (e <= p) continue;
      for (Rec* r = RuleChain(e); r != nullptr; r = Alt(r))
        if (test(q, r)) return true;
    }
    return false;
  };
  auto gap = [](const Rec* q, const Rec* r) { return r->Left() - q->Right(); };
  auto narrow = [W](const Rec* x) { return AtMost(x->Width(), W, 45); };
  auto code = [](const Rec* x) { return x->GetCode(0); };
  const int oEnd = NextIndex(o);
  // Whether a record x at a position inside o's span passes test(x).
  auto inside = [&](auto test) {
    for (int k = p + 1; k < oEnd; ++k)
      for (Rec* x = RuleChain(k); x != nullptr; x = Alt(x))
        if (test(x)) return true;
    return false;
  };
  // Whether a position of the group before `before` holds a record x
  // (not o) that passes test(x, position).
  auto earlier = [&](int before, auto test) {
    for (int j = start; j < before; ++j)
      for (Rec* x = RuleChain(j); x != nullptr; x = Alt(x))
        if (x != o && test(x, j)) return true;
    return false;
  };
  auto high = [&](const Rec* x) { return x->Top() <= o->Top() + H * 30 / 100; };
  if (!m_bHorizontal) {
    if (In(c, u"ぅう") && split([&](const Rec* q, const Rec* r) {
          return AtMost(q->Width(), W, 70) && AtMost(q->Height(), H, 30) && In(code(r), u"っつ");
        }))
      win(false);
    else if (c == u'き') {
      for (Rec* k = Alt(o); k != nullptr; k = Alt(k)) {
        if (code(k) != u'キ') continue;
        for (Rec* x = RuleChain(NextIndex(k)); x != nullptr; x = Alt(x))
          if (AtMost(x->Width(), W, 80) && AtMost(x->Height(), H, 40)) return win(false);
      }
    } else if (c == u'こ' && split([&](const Rec* q, const Rec* r) {
                 return AtLeast(q->Width(), W, 50) && AtMost(q->Height(), H, 40) && code(r) == u'」';
               })) {
      win(false);
    } else if (c == u'ミ') {
      // Three commas in a row from p, the third ending where o ends.
      for (Rec* x = RuleChain(p); x != nullptr; x = Alt(x)) {
        if (code(x) != u'、') continue;
        for (Rec* y = RuleChain(NextIndex(x)); y != nullptr; y = Alt(y)) {
          if (code(y) != u'、') continue;
          for (Rec* z = RuleChain(NextIndex(y)); z != nullptr; z = Alt(z))
            if (code(z) == u'、' && NextIndex(z) == oEnd) return win(false);
        }
      }
    }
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
  } else if (In(c, u"-―∴ー一")) {
    // A dash drawn in two pieces: not when a reading chosen by a rule
    // before already ends where o ends.
    if (earlier(p, [&](const Rec* x, int j) {
          return (x->inf & 0x0400) && NextIndex(x) == oEnd && ruleBlocked[j - start] != 0;
        }))
      return;
    constexpr std::u16string_view dashes = u"·ー―‐-一";
    for (Rec* q = RuleChain(p); q != nullptr; q = Alt(q)) {
      if (q == o || !In(code(q), dashes)) continue;
      if (NextIndex(q) > oEnd) return;
      for (Rec* r = RuleChain(NextIndex(q)); r != nullptr; r = Alt(r))
        if (In(code(r), dashes) && AtMost(gap(q, r), W, 10)) return win(false);
    }
  } else if (In(c, u"¨“”")) {
    // Double quotes from two single ones.
    if (earlier(p, [&](const Rec* x, int) { return NextIndex(x) == oEnd && (x->inf & 0x0080); })) return;
    if (split([&](const Rec* q, const Rec* r) {
          return In(code(q), u"‘’") && In(code(r), u"‘’") && AtMost(gap(q, r), W, 50);
        }))
      return win(false);
    for (int k = p + 1; k < oEnd; ++k)
      for (Rec* r = RuleChain(k); r != nullptr; r = Alt(r)) {
        if (!In(code(r), u"‘’")) continue;
        if (earlier(k, [&](const Rec* s, int) { return NextIndex(s) == k && AtMost(gap(s, r), W, 50); }))
          return win(false);
      }
  } else if (In(c, u"ぃい")) {
    if (inside([&](const Rec* x) {
          return AtMost(x->Width(), W, 50) && AtMost(x->Height(), H, 70) && In(code(x), u"ヽゝ");
        }))
      win(false);
  } else if (c == u'か') {
    auto mark = [&](const Rec* x) { return high(x) && AtMost(x->Width(), W, 50) && AtMost(x->Height(), H, 50); };
    if (split([&](const Rec* q, const Rec* r) { return In(code(q), u"カヵ") && mark(r); })) win(true);
    else if (inside([&](const Rec* x) { return code(x) == u'ゝ' && mark(x); })) win(false);
  } else if (c == u'が') {
    if (split([&](const Rec* q, const Rec* r) {
          return In(code(q), u"カヵ") && code(r) == u'゛' && high(r) && AtMost(r->Width(), W, 50) &&
                 AtLeast(r->Height(), H, 40);
        }))
      win(true);
  } else if (c == u'に') {
    if (split([&](const Rec* q, const Rec* r) {
          return In(code(q), u"(){}1Il") && AtMost(q->Width(), W, 30) && AtLeast(q->Height(), H, 80) &&
                 In(code(r), u"こニ二") && NextIndex(r) == oEnd;
        }))
      return win(false);
    bool endsBefore = false;
    for (Rec* x = RuleChain(p); x != nullptr; x = Alt(x))
      if (x != o && NextIndex(x) < oEnd) endsBefore = true;
    if (endsBefore || !(o->inf & 0x0100)) return;
    for (int k = p + 1; k < oEnd; ++k)
      for (Rec* s = RuleChain(k); s != nullptr; s = Alt(s)) {
        if (!In(code(s), u"こニ二") || !AtLeast(s->Width(), W, 40) || !AtLeast(s->Height(), H, 80)) continue;
        if (earlier(k, [&](const Rec* x, int) { return NextIndex(x) == k && !(x->inf & (0x0100 | 0x0080)); }))
          return win(false);
      }
  } else if (c == u'は') {
    if (split([&](const Rec* q, const Rec* r) {
          return AtMost(q->Width(), W, 30) && AtLeast(q->Height(), H, 80) && In(code(r), u"まよ");
        }))
      win(true);
  } else if (c == u'ッ') {
    if (split([&](const Rec* q, const Rec* r) {
          return high(q) && AtMost(q->Width(), W, 30) && AtMost(q->Height(), H, 50) && code(r) == u'ソ';
        }))
      win(false);
  } else if (In(c, u"りリ")) {
    if (earlier(p, [&](const Rec* x, int) { return NextIndex(x) == oEnd && (x->inf & 0x0100); })) return;
    if (split([&](const Rec* q, const Rec* r) {
          return high(q) && AtMost(q->Width(), W, 45) && AtMost(q->Height(), H, 75) && code(r) == u')';
        }))
      win(false);
  } else if (c == u'…') {
    if (o->inf & 0x0100) win(false);
  }
}

void RecogLineStrJP::ApplyLineRules(int start, int end) {
  EnsureRuleArrays(start, end);
  for (int p = start; p < end; ++p)
    for (Rec* o = RuleChain(p); o != nullptr; o = Alt(o)) ApplyChoiceRule(o, p, start);
  RecogLineStr::ApplyLineRules(start, end);
}
