// One job of the job buttons without windows (rk5assistant --run-job N).
#pragma once

// Runs job slot 0..9 and prints its progress. 0 done, 1 cancelled or failed
// (a page that was not saved counts as failed).
int RunHeadlessJob(int slot);
