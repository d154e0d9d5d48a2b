// UWindowWiring.h — the window executable's additions to the program's start-up: the Qt
// update check and exception report, and the window road (main window and "Options" dialog).
#pragma once

// After StartProgram: installs the window's services and its road.
void InstallWindow();
// Before StopProgram: takes them away again.
void UninstallWindow();
