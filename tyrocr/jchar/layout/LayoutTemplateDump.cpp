/*
 * Writes region lists to template files for debugging. Each source, an iterator or a linked list,
 * is wrapped in a callback that fills one entry at a time, and the shared writer pulls entries
 * until the callback returns false. The number of regions is known only then, so the header first
 * goes out with a zero count that is patched at the end. The two sources differ in the direction
 * code of a region's second block.
 */
#include "jchar/layout/LayoutTemplateDump.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/TYRFlatRecords.h"
#include "velko/debug/TYRDebug.h"
#include "velko/tools/tools.h"

namespace {

// Low byte first; only the low 16 bits survive, so 65537 is stored as 1 and -1 as FF FF.
void Put16(unsigned char* p, int v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
}

// Kinds 0 and 1 share type code 1; the direction code in the same block tells them apart.
int TypeCode(int kind) {
  if (kind == -1 || kind == 2) return 3;
  if (kind == 0 || kind == 1) return 1;
  if (kind == 3) return 2;
  return kind;
}
int DirectionCode(int kind) { return kind == 0 ? 1 : (kind == 1 ? 2 : 0); }

bool SafeSuffix(const char* s) {
  return s && !std::strchr(s, '/') && !std::strchr(s, '\\') && !std::strstr(s, "..");
}

// One region entry as the dump writes it.
struct TemplateEntry {
  int v[4];
  int kind;
};

// Writes the template file; next() fills the next entry and returns false
// at the end. secondDirection gives the direction code of the second block.
template <typename Next>
int WriteTemplate(const char* suffix, int number, Next next, int (*secondDirection)(int)) {
  char name[32];
  std::snprintf(name, sizeof(name), "%04d", number);
  const std::string path = std::string(tools::GetHomePath()) + name + suffix + ".lay";
  // Created private and never through a link, like the other debug files.
  FILE* f = TYRDebug::OpenPrivate(path.c_str(), false);
  if (!f) return -1;
  unsigned char head[5] = {0, 0, 'R', 'Z', 'V'};
  std::fwrite(head, 1, sizeof(head), f);
  int n = 0;
  try {
    TemplateEntry region{};
    // The limit is tested first, so n fits the 16-bit count and no entry is fetched and then lost.
    while (n < 0xFFFF && next(region)) {
      unsigned char e[100] = {};
      for (int i = 0; i < 4; ++i) Put16(e + 2 * i, region.v[i]);
      for (int block = 0; block < 2; ++block) {
        // The blocks start at bytes 20 and 60; the type is word 0 and the direction word 3, at
        // bytes 32 and 72.
        Put32(e + 20 + 40 * block, TypeCode(region.kind));
        Put32(e + 20 + 40 * block + 12, block == 0 ? DirectionCode(region.kind) : secondDirection(region.kind));
      }
      std::fwrite(e, 1, sizeof(e), f);
      ++n;
    }
  } catch (...) {
    // next() may throw; the file is closed before the exception goes on, and its count stays zero.
    std::fclose(f);
    throw;
  }
  Put16(head, n);
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(head, 1, 2, f);
  std::fclose(f);
  return n;
}

// The flat records' dump marks every region but vertical text horizontal
// in its second block.
int FlatSecondDirection(int kind) { return kind == 1 ? 2 : 1; }

std::atomic<unsigned> g_templateNumber{0};

}  // namespace

int DebugTyrSaveTemplateM(ILayoutRegnIterator* it, const char* suffix, int number) {
  if (!it || !it->List() || !SafeSuffix(suffix)) return -1;
  bool first = true;
  return WriteTemplate(
      suffix, number,
      [&](TemplateEntry& e) {
        // The iterator already stands on a region, so moving before the first read would skip it.
        if (!first && !it->Next()) return false;
        first = false;
        e = TemplateEntry{{it->Value1(), it->Value2(), it->Value3(), it->Value4()}, it->Kind()};
        return true;
      },
      DirectionCode);
}

int DebugTyrSaveTemplate0(const _TYR_REGN* list, const char* suffix, int number) {
  if (!list || !SafeSuffix(suffix)) return -1;
  const _TYR_REGN* r = list;
  return WriteTemplate(
      suffix, number,
      [&](TemplateEntry& e) {
        if (!r) return false;
        const _TYR_RECT* rect = r->rect;
        e = rect ? TemplateEntry{{rect->x, rect->y, rect->width, rect->height}, r->kind}
                 : TemplateEntry{{0, 0, 0, 0}, r->kind};
        r = r->next;
        return true;
      },
      FlatSecondDirection);
}

int DebugTyrSaveTemplate0(const _TYR_REGN* list, const char* suffix) {
  // fetch_add returns the old value, so numbering starts at 1; the mask keeps the number from
  // turning negative.
  return DebugTyrSaveTemplate0(list, suffix, static_cast<int>((g_templateNumber.fetch_add(1) + 1) & 0x7FFFFFFFu));
}
