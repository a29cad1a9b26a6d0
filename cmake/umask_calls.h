// Test programs built with umask_calls.cpp count the calls of umask() made
// in them (the calls still set the mask): a writer must never change the
// process's umask, not even for a moment, as another thread may be making
// a file then.
#pragma once

namespace umasktest {

// The calls of umask() made since the program started.
int UmaskCalls();

}  // namespace umasktest
