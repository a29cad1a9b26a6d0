// Fuzz-target support: a per-input time bound for targets whose inputs must
// each end quickly. Called from LLVMFuzzerInitialize, it adds
// -timeout=SECONDS to the command line unless the caller gave a -timeout,
// so that fuzzing runs and the corpus check (fuzz/check.sh) both fail an
// input that runs longer.
#pragma once
#include <cstring>
#include <string>
#include <vector>

inline void AddTimeBound(int* argc, char*** argv, int seconds) {
  for (int k = 1; k < *argc; ++k)
    if (std::strncmp((*argv)[k], "-timeout=", 9) == 0) return;
  // libFuzzer reads the flags after this call; the new list lives as long
  // as the process.
  static std::string flag;
  static std::vector<char*> args;
  flag = "-timeout=" + std::to_string(seconds);
  args.assign(*argv, *argv + *argc);
  // Flags go before the inputs and folders; libFuzzer takes them anywhere.
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}
