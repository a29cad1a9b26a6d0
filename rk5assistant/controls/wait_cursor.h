// The busy cursor over the program's windows while a step waits on the
// user-interface thread or for it (a take of the settings lock that
// another program holds).
#pragma once

// Shows (true) or takes back (false) one busy cursor over every window. A
// call from another thread is carried out on the user-interface thread.
void ShowWaitCursor(bool waiting);
