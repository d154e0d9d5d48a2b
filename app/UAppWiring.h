// UAppWiring.h — the program's start-up and shut-down around the application object: the
// units' preparations and the makers of the application's parts (AppHooks), in the order the
// libraries need them. The window's own wiring is in UWindowWiring.h.
#pragma once

// Prepares the core (loggers, debug log, start-up settings) and installs the product's hooks.
void StartProgram(int argc, const char* const* argv);
// Frees what StartProgram prepared.
void StopProgram();
// Builds the application object and runs it; returns the process exit code (1 when the
// object could not be built).
int RunProgram();
// The whole program as a main runs it: StartProgram, `install` (when given), RunProgram,
// `uninstall` (when given) and StopProgram. Whatever fails ends the program with its reason on
// standard error and exit code 1, never with an uncaught exception.
int RunMain(int argc, const char* const* argv, void (*install)() = nullptr, void (*uninstall)() = nullptr);
