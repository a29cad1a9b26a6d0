// Started programs that nobody waits for (the job's applications, the mail
// and folder hand-offs) are reaped here once they end, so that no ended
// child stays behind as a zombie while the utility runs. One background
// thread polls the pids it was given and stops when none is left.
#pragma once

// Hands a started child over; it is waited for (without blocking the
// caller) once it has ended. Pids of 0 or below are ignored.
void ReapWhenEnded(int pid);
// Number of handed-over children that have not ended yet.
int UnreapedChildren();
