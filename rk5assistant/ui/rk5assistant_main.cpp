// rk5assistant: the scanner utility.
//
//   rk5assistant                   the resident program: a hidden main window
//                                  with its notification icon and status timer
//   rk5assistant --run-job <0..9>  one job of the job buttons without windows
//
// A second resident program of the same user ends at once. Exit status: 0
// done (or another instance runs), 1 cancelled or failed (memory that ran
// short included), 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/launch_job_manager.h"
#include "platform/termination.h"
#include "ui/headless_job.h"
#include "ui/views/resident_program.h"

namespace {
// Termination requests are caught from the program's pre-initialisation
// on, before the libraries it loads start (Qt's take a while): a request
// that comes then ends the program with status 1 like any other, never by
// the signal itself.
void CatchEarly(int, char**, char**) { platform::CatchTerminationRequests(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*g_catchEarly)(int, char**, char**) = CatchEarly;

int Usage() {
  std::fprintf(stderr, "usage: rk5assistant [--run-job <0..9>]\n");
  return 2;
}
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    if (!HasDisplay()) {
      std::fprintf(stderr, "rk5assistant: no display for the windows; rk5assistant --run-job <0..9> runs a job "
                           "without them\n");
      return 1;
    }
    return RunResidentProgram(argc, argv);
  }
  if (argc != 3 || std::strcmp(argv[1], "--run-job") != 0) return Usage();
  char* end = nullptr;
  const long slot = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || slot < 0 || slot >= JOB_SLOT_COUNT) return Usage();
  try {
    return RunHeadlessJob(static_cast<int>(slot));
  } catch (const std::bad_alloc&) {
    // Outside the run (its start, its settings): the run's own steps take
    // theirs. Pages of a run cut off stay in its folder for the next start.
    std::fputs("rk5assistant: memory ran short; the job could not be run\n", stderr);
    return 1;
  }
}
