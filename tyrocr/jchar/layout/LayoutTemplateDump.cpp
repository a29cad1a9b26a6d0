#include "jchar/layout/LayoutTemplateDump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "velko/tools/tools.h"

namespace {

void Put16(unsigned char* p, int v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
}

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

}  // namespace

int DebugTyrSaveTemplateM(ILayoutRegnIterator* it, const char* suffix, int number) {
  if (!it || !it->List() || !SafeSuffix(suffix)) return -1;
  char name[32];
  std::snprintf(name, sizeof(name), "%04d", number);
  const std::string path = std::string(tools::GetHomePath()) + name + suffix + ".lay";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  unsigned char head[5] = {0, 0, 'R', 'Z', 'V'};
  std::fwrite(head, 1, sizeof(head), f);
  int n = 0;
  try {
    do {
      unsigned char e[100] = {};
      Put16(e + 0, it->Value1());
      Put16(e + 2, it->Value2());
      Put16(e + 4, it->Value3());
      Put16(e + 6, it->Value4());
      const int kind = it->Kind();
      for (int block = 0; block < 2; ++block) {
        Put32(e + 20 + 40 * block, TypeCode(kind));
        Put32(e + 20 + 40 * block + 12, DirectionCode(kind));
      }
      std::fwrite(e, 1, sizeof(e), f);
      ++n;
    } while (it->Next() && n < 0xFFFF);
  } catch (...) {
    std::fclose(f);
    throw;
  }
  Put16(head, n);
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(head, 1, 2, f);
  std::fclose(f);
  return n;
}
