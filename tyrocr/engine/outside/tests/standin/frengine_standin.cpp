// A stand-in outside engine module for the loader's tests: the two entry
// points, with an engine object that is not made (status -1).
namespace aby {
struct IEngine;
}
extern "C" {
__attribute__((visibility("default"))) int GetEngineObject(aby::IEngine** engine) {
  if (engine != nullptr) *engine = nullptr;
  return -1;
}
__attribute__((visibility("default"))) int DeinitializeEngine() { return 0; }
}
