// The shared library loaded as callers load it (RTLD_LOCAL), and its
// functions looked up by name under the library's version.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/folders.h"

class OcrgateLib {
 public:
  OcrgateLib() {
    const std::string path = platform::GetProgramFolder() + "/../lib/libocrgate.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~OcrgateLib() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* handle() const { return handle_; }
  void* Symbol(const char* name) const { return handle_ == nullptr ? nullptr : dlvsym(handle_, name, "OCRGATE_1"); }

  // A function of the given type; the test fails when it is missing.
  template <class F>
  F* Fn(const char* name) const {
    void* p = Symbol(name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F*>(p);
  }
  void*& Engine() const { return *static_cast<void**>(Symbol("g_pEngine")); }

 private:
  void* handle_ = nullptr;
};

// One library for the whole test program.
inline const OcrgateLib& Lib() {
  static OcrgateLib lib;
  return lib;
}
