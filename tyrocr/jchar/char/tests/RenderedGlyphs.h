// Test support: characters rendered in a full-width font by ImageMagick
// (each glyph cut to its black box), a glyph drawn on a page, and a test
// dictionary over the IPA Gothic glyphs of the same characters (their mean
// mesh and peripheral vectors, one prototype per class). Callers skip when
// the tool or a font is missing.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "jchar/Dictionary.h"
#include "jchar/TYRDic.h"
#include "jchar/char/CharFeatures.h"
#include "jchar/char/JOcr.h"
#include "jchar/char/tests/ClassifierDic.h"
#include "preproc/mono/TYRRunLen.h"
#include "velko/testing/MonoPage.h"

extern char** environ;

namespace rendered {

const char16_t kText[] = u"文書画像読取技術日本語認識処理方式研究";
constexpr int kChars = 19;
const char* const kTrainingFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char* const kHeldOutFont = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

struct Glyph {
  int w = 0, h = 0;
  std::vector<bool> px;
};

// One line in a full-width font at `points`: one cell of `points` pixels a
// character; each glyph cut to its black box. Empty when the tool fails.
inline std::vector<Glyph> Render(const char* font, int points) {
  std::vector<Glyph> glyphs;
  if (access(font, R_OK) != 0) return glyphs;
  char dir[] = "/tmp/heldoutXXXXXX";
  if (!mkdtemp(dir)) return glyphs;
  const std::string out = std::string(dir) + "/g.pbm";
  std::string utf8;
  for (char16_t c : std::u16string(kText)) {
    utf8 += static_cast<char>(0xE0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  const std::string label = "label:" + utf8, pbm = "pbm:" + out, size = std::to_string(points);
  const char* argv[] = {"convert", "-font", font, "-pointsize", size.c_str(), label.c_str(), "-monochrome",
                        pbm.c_str(), nullptr};
  pid_t pid;
  int w = 0, h = 0;
  std::vector<bool> line;
  if (posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    f >> magic >> w >> h;
    f.get();
    if (magic == "P4" && w >= kChars * points && w < 4000 && h > 0 && h < 400) {
      const int bpr = (w + 7) / 8;
      std::vector<char> row(bpr);
      line.assign(static_cast<size_t>(w) * h, false);
      for (int y = 0; y < h && f.read(row.data(), bpr); ++y)
        for (int x = 0; x < w; ++x) line[y * w + x] = (static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1;
    }
  }
  std::remove(out.c_str());
  rmdir(dir);
  if (line.empty()) return glyphs;
  for (int i = 0; i < kChars; ++i) {
    int l = w, t = h, r = -1, b = -1;
    for (int y = 0; y < h; ++y)
      for (int x = i * points; x < (i + 1) * points; ++x)
        if (line[y * w + x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    Glyph g;
    if (r >= 0) {
      g.w = r - l + 1;
      g.h = b - t + 1;
      g.px.assign(static_cast<size_t>(g.w) * g.h, false);
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) g.px[y * g.w + x] = line[(t + y) * w + l + x];
    }
    glyphs.push_back(g);
  }
  return glyphs;
}

// The glyph drawn at (20, 20) of a page, and its rectangle.
struct Drawn {
  MonoPage page{400, 200};
  TYR::ITYRRect rect;
  explicit Drawn(const Glyph& g) : rect(20, 20, 20 + g.w, 20 + g.h) {
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (g.px[y * g.w + x]) page.Set(20 + x, 20 + y);
  }
};

// The classifier over a dictionary made from the training font.
struct TrainedClassifier {
  // The dictionary from the training font at two sizes.
  bool Train(int maxCharSize = 190) {
    std::vector<std::vector<Glyph>> samples = {Render(kTrainingFont, 40), Render(kTrainingFont, 32)};
    for (const auto& s : samples)
      if (s.size() != kChars) return false;
    clsdic::Dic d;
    TYRRunLen runs(200, 200);
    for (int c = 0; c < kChars; ++c) {
      std::vector<int> mesh(49, 0), peri(64, 0);
      for (const auto& s : samples) {
        Drawn drawn(s[c]);
        unsigned char m[64] = {}, p[64] = {};
        CalcMeshFeat49(&drawn.page.im, &drawn.rect, m);
        CalcPeriFeat64(&drawn.rect, &drawn.page.im, p, &runs);
        for (int i = 0; i < 49; ++i) mesh[i] += m[i];
        for (int i = 0; i < 64; ++i) peri[i] += p[i];
      }
      clsdic::Record& r = d.records[c];
      r.code = kText[c];
      for (int i = 0; i < 49; ++i) r.mesh[i] = static_cast<uint8_t>(mesh[i] / 2);
      for (int i = 0; i < 64; ++i) r.peri[i] = static_cast<uint8_t>(peri[i] / 2);
      r.constant = 0;
      r.meanWeight = 256;
      std::array<uint16_t, 64> centre{};
      for (int i = 0; i < 64; ++i) centre[i] = r.peri[i];
      d.centres.push_back(centre);
      d.members.push_back({static_cast<uint16_t>(c)});
      d.kana.push_back(static_cast<uint16_t>(c));
    }
    for (int l = 0; l < 54; ++l)
      if (l != 29)
        for (int c = 0; c < kChars; ++c) d.lists[l].push_back(static_cast<uint16_t>(c));
    bytes_ = clsdic::Build(d);
    dic_ = std::make_unique<Dictionary>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    core_ = std::make_unique<TYRDic>(1, dic_.get(), nullptr);
    core_->SetClass(0xFFFFFFFF);
    ocr_.reset(new JOcr(core_.get(), 4000, 0, maxCharSize));
    return true;
  }
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Dictionary> dic_;
  std::unique_ptr<TYRDic> core_;
  std::unique_ptr<JOcr> ocr_;
};

}  // namespace rendered
