// dicconv: converts the recognition dictionary of the older engine
// generation into the current formats (a developer tool).
//
//   dicconv translate  --old DIR --current CHAR_DIC --out FILE
//   dicconv translate2 --old DIR [--cp 932] --out FILE [--out-lang FILE]
//
// translate writes the version-1 layout (for older engines) with the
// embedded post dictionary of the current dictionary; translate2 writes the
// current layout and, with code page 932, the language file. Prints the
// status (0 done, 512 bad or missing input, 1 no memory, 100 broken
// prototype lists) on failure and exits with 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DicConv.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dicconv translate|translate2 --old DIR --out FILE [--current FILE] [--cp N] [--out-lang FILE]\n");
    return 2;
  }
  dicconv::Paths p;
  unsigned cp = 932;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--old") p.oldDir = value;
    else if (key == "--out") p.out = value;
    else if (key == "--out-lang") p.outLang = value;
    else if (key == "--current") p.current = value;
    else if (key == "--cp") cp = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    else {
      std::fprintf(stderr, "dicconv: unknown option %s\n", key.c_str());
      return 2;
    }
  }
  const std::string mode = argv[1];
  if (p.oldDir.empty() || p.out.empty() || (mode == "translate" && p.current.empty()) ||
      (mode == "translate2" && cp == 932 && p.outLang.empty())) {
    std::fprintf(stderr, "dicconv: --old, --out and (translate) --current or (code page 932) --out-lang are needed\n");
    return 2;
  }
  int status;
  try {
    if (mode == "translate") status = dicconv::TranslateDic(p);
    else if (mode == "translate2") status = dicconv::TranslateDic2(p, cp);
    else {
      std::fprintf(stderr, "dicconv: unknown mode %s\n", mode.c_str());
      return 2;
    }
  } catch (const dicconv::ClassesError& e) {
    std::fprintf(stderr, "dicconv: %s\n", e.what);
    return 1;
  }
  if (status != 0) {
    std::fprintf(stderr, "dicconv: status %d\n", status);
    return 1;
  }
  return 0;
}
