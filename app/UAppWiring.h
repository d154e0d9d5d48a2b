// UAppWiring.h — the program's start-up and shut-down around the application object: the
// units' preparations, the makers of the application's parts (AppHooks) and of the user
// interface, in the order the libraries need them.
#pragma once

// Prepares the core (loggers, debug log, start-up settings) and installs the product's hooks
// and the window's update check and exception report.
void StartProgram(int argc, const char* const* argv);
// Frees what StartProgram prepared.
void StopProgram();
// Builds the application object and runs it; returns the process exit code (1 when the
// object could not be built).
int RunProgram();
