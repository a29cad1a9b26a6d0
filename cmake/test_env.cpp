// Linked into every test program: puts the source and build folders into
// the environment before any test runs (a value already set wins).
#include <cstdlib>

namespace {
struct TestEnvironment {
  TestEnvironment() {
    setenv("TYR_SOURCE_DIR", TYR_SOURCE_DIR_PATH, 0);
    setenv("TYR_BINARY_DIR", TYR_BINARY_DIR_PATH, 0);
  }
} g_testEnvironment;
}  // namespace
