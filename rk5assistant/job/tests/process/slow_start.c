/* A library whose start-up takes a while (as a large library's may on a
   busy machine), preloaded into the programs under test: a termination
   request that comes while it starts meets the program before its main
   function runs. */
#include <time.h>

__attribute__((constructor)) static void SlowStart(void) {
  struct timespec pause = {0, 400 * 1000 * 1000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}
