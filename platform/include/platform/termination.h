// Requests to end the program: SIGTERM (a logout or shutdown), SIGINT (Ctrl-C)
// and SIGHUP (a closed terminal). They do not end the process where they
// land; they become a request that the program answers like its Stop
// button, so that what it holds is saved first. The handler only records
// the signal and wakes a watcher thread, which calls the program's
// callback outside signal context.
#pragma once
#include <functional>
#include <string>

namespace platform {

// Called on the watcher thread for every request, with the signal and how
// many requests have arrived so far (1 for the first).
using TerminationCallback = std::function<void(int signal, int count)>;

// Installs the handlers of the three signals and starts the watcher (once
// per process; a later call only replaces the callback). SIGPIPE is
// ignored as well, so that a closed output makes writes fail instead of
// ending the program. False when the watcher cannot be started.
bool WatchTermination(TerminationCallback callback);
// Installs the handlers alone, before anything else of the program runs
// (a program calls it from its pre-initialisation, ahead of the libraries'
// start-up): a request that comes before the watcher starts is recorded,
// and handed to the callback once WatchTermination starts it. Uses no
// more than system calls; once per process.
void CatchTerminationRequests();
// The first signal that asked the program to end; 0 while none did.
int TerminationSignal();
// Records a request as a signal would (tests, and callers that end the
// program for the same reasons). The callback runs as for a signal.
void RequestTermination(int signal);
// "SIGTERM", "SIGINT", "SIGHUP", or "signal N".
std::string TerminationSignalName(int signal);

}  // namespace platform
