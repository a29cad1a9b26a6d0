// The resident program: start-up through the application object (single
// instance, settings install and upgrade), then the hidden main window with
// its notification icon until the user ends it.
#pragma once

// 0 when the program ended normally or another instance runs; 1 when
// start-up failed or the program ended on an error.
int RunResidentProgram(int argc, char** argv);
