// UQtServices.h — the window's implementations of the small interfaces the lower layers call
// up through (message boxes and file dialogs, the session-saving windows, the exception
// report, the progress pump), and their installation.
#pragma once
#include <functional>

// Installs the Qt dialogs, session UI, application UI and the progress pump. Requires a
// QApplication.
void InstallQtServices();
// Removes them again (the console stand-ins come back).
void UninstallQtServices();
// Lets Qt process its pending events once, at once.
void ProcessWindowEvents();
// The pump the converter loop calls after every record: it processes events at most every
// 25 ms, so a run stays fast and the window stays alive.
std::function<void()> ThrottledMessagePump();
