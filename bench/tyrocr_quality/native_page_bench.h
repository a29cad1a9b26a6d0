// The start that the page-set benchmarks of the native engine share:
// PAGE_DIR and an optional NAME_FILTER from the command line, and the
// Japanese native engine made from the build's dictionaries (TYR_DICT_DIR
// when it is set), released with the object.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/IEngineFamily.h"
#include "engine/TYREngineCreator.h"
#include "platform/codepage.h"

struct NativePageBench {
  std::string dir, filter;
  TYR::TYREngine* engine = nullptr;
  IEngineORG* native = nullptr;

  NativePageBench() = default;
  NativePageBench(const NativePageBench&) = delete;
  NativePageBench& operator=(const NativePageBench&) = delete;
  ~NativePageBench() {
    if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
  }

  // False, after saying why, without a page folder or an engine.
  bool Start(int argc, char** argv) {
    if (argc < 2) {
      std::fprintf(stderr, "usage: %s PAGE_DIR [NAME_FILTER]\n", argv[0]);
      return false;
    }
    dir = argv[1];
    filter = argc > 2 ? argv[2] : "";
    if (std::getenv("TYR_DICT_DIR") == nullptr) setenv("TYR_DICT_DIR", TYR_SHIPPED_DIC_DIR, 1);
    engine = TYR::TYREngineCreator().GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION);
    native = dynamic_cast<IEngineORG*>(engine);
    if (native == nullptr) std::fprintf(stderr, "the Japanese engine cannot start\n");
    return native != nullptr;
  }
  // The names of pages.txt that hold the filter.
  std::vector<std::string> Pages() const {
    std::vector<std::string> names;
    std::ifstream list(dir + "/pages.txt");
    for (std::string name; std::getline(list, name);)
      if (!name.empty() && name.find(filter) != std::string::npos) names.push_back(name);
    return names;
  }
  // The page NAME.bmp becomes the engine's page.
  void SetPage(const std::string& name) { engine->SetBmp(platform::Utf8ToUtf16(dir + "/" + name + ".bmp").c_str(), 0); }
};
