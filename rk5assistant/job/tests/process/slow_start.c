/* A library whose start-up takes a while (as a large library's may on a
   busy machine), preloaded into the programs under test: a termination
   request that comes while it starts meets the program before its main
   function runs. Where RK5_SLOW_START_MARK names a file, the library makes
   it when its start-up begins, so that a test knows the request comes while
   the libraries start (the program's own early handlers run before any
   library's) and not while the system loader still maps them. */
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

__attribute__((constructor)) static void SlowStart(void) {
  const char* mark = getenv("RK5_SLOW_START_MARK");
  if (mark != NULL && *mark != '\0') {
    int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
  }
  struct timespec pause = {0, 400 * 1000 * 1000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}
