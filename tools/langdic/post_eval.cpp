// post_eval: measures the language post-processor on held-out text. Every
// Japanese line of the given files (plain UTF-8 text, or the message
// catalogues of the system's Japanese translation, *.mo) becomes a candidate
// chain in which characters that have a look-alike are misread with a fixed
// seed: the look-alike ranks first and the right character second. Lines
// not injected keep the look-alike as a worse second candidate, so wrong
// corrections show too. Prints the character error rate before and after
// the post-processor (lang_jp.dic from TYR_DICT_DIR or the library folder),
// and fails when the errors did not go down.
//
// Usage: post_eval [--rate PERCENT] [--seed N] [--lines N] FILE...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "jchar/post/TYRPost.h"
#include "platform/codepage.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/core/TYRException.h"

namespace {
// Pairs of characters that printed-character recognition confuses.
const char16_t* const kLookAlike[] = {
    u"ーー一", u"口ロ", u"力カ", u"工エ", u"夕タ", u"二ニ", u"へヘ", u"べベ", u"ぺペ", u"八ハ", u"卜ト", u"千チ",
    u"才オ", u"未末", u"土士", u"人入", u"日曰", u"大太", u"木本", u"問間", u"持待", u"はほ", u"めぬ", u"わね",
    u"るろ", u"さち", u"ぱば", u"ぴび", u"字学", u"宗京", u"シツ", u"ソン", u"己已", u"刀万", u"ケヶ", u"ぃい",
    u"うラ", u"クワ", u"ヨコ", u"止上", u"王玉", u"犬太", u"待侍", u"使便", u"末未", u"貝見", u"官宮", u"設投"};

std::map<char16_t, char16_t> Pairs() {
  std::map<char16_t, char16_t> m;
  for (const char16_t* p : kLookAlike) {
    std::u16string s(p);
    const char16_t a = s[s.size() - 2], b = s.back();
    m.emplace(a, b);
    m.emplace(b, a);
  }
  return m;
}

bool IsJapanese(char16_t c) {
  return (c >= 0x3041 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005 || c == 0x3001 || c == 0x3002;
}

// The message strings of a catalogue (.mo): the translations.
std::vector<std::string> CatalogueStrings(const std::string& bytes) {
  std::vector<std::string> out;
  auto u32 = [&](size_t at) -> uint32_t {
    if (at + 4 > bytes.size()) return 0;
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  if (u32(0) != 0x950412DEu) return out;
  const uint32_t n = u32(8), table = u32(16);
  for (uint32_t i = 0; i < n && table + 8ull * i + 8 <= bytes.size(); ++i) {
    const uint32_t len = u32(table + 8 * i), off = u32(table + 8 * i + 4);
    if (uint64_t{off} + len <= bytes.size()) out.emplace_back(bytes.substr(off, len));
  }
  return out;
}

// Runs of at least four Japanese characters.
std::vector<std::u16string> Runs(const std::string& text) {
  std::vector<std::u16string> out;
  std::u16string cur;
  for (char16_t c : platform::Utf8ToUtf16(text)) {
    if (IsJapanese(c)) {
      cur += c;
      continue;
    }
    if (cur.size() >= 4) out.push_back(cur);
    cur.clear();
  }
  if (cur.size() >= 4) out.push_back(cur);
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  int rate = 10;
  unsigned seed = 1;
  size_t maxLines = 3000;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rate") && i + 1 < argc) rate = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--lines") && i + 1 < argc) maxLines = static_cast<size_t>(std::atol(argv[++i]));
    else files.push_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: post_eval [--rate PERCENT] [--seed N] [--lines N] FILE...\n");
    return 2;
  }
  std::vector<std::u16string> lines;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    std::vector<std::string> texts = CatalogueStrings(bytes);
    if (texts.empty()) texts.push_back(bytes);
    for (const std::string& t : texts)
      for (auto& r : Runs(t)) lines.push_back(r);
  }
  if (lines.size() > maxLines) lines.resize(maxLines);
  const std::map<char16_t, char16_t> pairs = Pairs();
  std::mt19937 rng(seed);
  try {
    TYRPost post(nullptr, 0, 0);
    long chars = 0, injected = 0, before = 0, after = 0, fixedInjected = 0, broken = 0;
    for (const std::u16string& line : lines) {
      std::vector<ITYRCandInfBase> recs(line.size());
      std::vector<bool> wrong(line.size());
      for (size_t i = 0; i < line.size(); ++i) {
        ITYRCandInfBase& r = recs[i];
        for (auto& c : r.cand) c.Set(0, 0);
        const auto look = pairs.find(line[i]);
        if (look != pairs.end() && static_cast<int>(rng() % 100) < rate) {
          r.cand[0].Set(look->second, 720);
          r.cand[1].Set(line[i], 740);
          wrong[i] = true;
        } else {
          r.cand[0].Set(line[i], 720);
          if (look != pairs.end()) r.cand[1].Set(look->second, 760);
        }
        r.inf = 0;
        r.Set2(static_cast<int>(i) * 22, 0, static_cast<int>(i) * 22 + 20, 20);
        r.next = i + 1 < line.size() ? &recs[i + 1] : nullptr;
      }
      post.Do(&recs[0]);
      for (size_t i = 0; i < line.size(); ++i) {
        const bool bad = recs[i].cand[0].code != line[i];
        ++chars;
        injected += wrong[i];
        before += wrong[i];
        after += bad;
        fixedInjected += wrong[i] && !bad;
        broken += !wrong[i] && bad;
      }
    }
    std::printf("lines %zu, characters %ld, look-alike errors injected %ld\n", lines.size(), chars, injected);
    std::printf("error rate before %.2f %%, after %.2f %%\n", 100.0 * before / chars, 100.0 * after / chars);
    std::printf("injected errors restored %ld (%.1f %%), right characters made wrong %ld\n", fixedInjected,
                injected ? 100.0 * fixedInjected / injected : 0.0, broken);
    // A run that makes the text no better fails.
    if (injected > 0 && after >= before) return 1;
  } catch (const TYR::ITYRException& e) {
    std::fprintf(stderr, "post_eval: %s\n", platform::Utf16ToUtf8(e.ToString()).c_str());
    return 1;
  }
  return 0;
}
