// CPdfJob: one open PDF job in the table of 64 slots. The job owns its
// document state and its encryption material; it lives from the Init call
// that created it until TyrSavePdfTerminate or the first failure. The table
// is guarded by the job lock; the job a thread works on is bound to the
// thread. A job is used by one thread at a time.
#pragma once
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "pdf_document.h"
#include "zq/zqpdf.h"

namespace zqpdf {

inline constexpr size_t kMaxPathLength = 523;

class CPdfJob {
 public:
  int lastError = 0;
  bool opened = false;
  std::string outputPath;
  std::string tempPath;
  // The last font override record given to a page call, copied at the call
  // (the caller may free its record at once).
  bool hasFontOverride = false;
  std::string overrideFace;
  uint32_t attributeMask = 0;
  PdfEncryption crypt;
  bool initializing2 = false;
  std::unique_ptr<CPdfDocument> doc;
  int highestPage = 0;  // the highest page whose work file was made

  ~CPdfJob() { crypt.Clear(); }
};

// The process-wide job lock (also serialises the G4 encoder).
std::recursive_mutex& JobLock();

// The job in slot `index`, created when `create` and the slot is empty,
// and bound to the calling thread. Null for an index outside 0..63 or an
// empty slot without `create`.
CPdfJob* BindJob(int index, bool create);
// The job bound to the calling thread, or null.
CPdfJob* CurrentJob();
void UnbindJob();
// Ends the job in slot `index`: its output is abandoned (nothing is
// written at the output path), its temporary and work files are deleted,
// and the slot is emptied. Returns `code`.
int EndJob(int index, int code);

// Runs the body of an exported call on job `index`. An exception (memory
// running out inside a container) never leaves the library: it ends the
// job like any failure, with 100.
template <typename Body>
int GuardedCall(int index, Body&& body) {
  try {
    return body();
  } catch (const std::exception&) {
    return EndJob(index, ZQPDF_EMEMORY);
  }
}

// A pointer argument that is 0 or all bits set counts as absent.
template <typename T>
inline bool Absent(T* p) {
  return p == nullptr || reinterpret_cast<uintptr_t>(p) == ~uintptr_t(0);
}

}  // namespace zqpdf
