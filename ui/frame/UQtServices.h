// UQtServices.h — the window's implementations of the small interfaces the lower layers call
// up through (message boxes and file dialogs, the session-saving windows, the update check and
// the exception report, the progress pump), and their installation.
#pragma once
#include <functional>

// Installs the Qt dialogs, session UI and the progress pump. Requires a QApplication.
void InstallQtServices();
// Removes them again (the console stand-ins come back).
void UninstallQtServices();
// Installs the application UI (the update check and the exception report). It needs no
// QApplication yet, since the automatic update check starts before the window; a report
// asked for before the QApplication exists goes to standard error.
void InstallQtAppUI();
// Abandons a running update check and brings the console stand-in back.
void UninstallQtAppUI();
// Lets Qt process its pending events once, at once.
void ProcessWindowEvents();
// The pump the converter loop calls after every record: it processes events at most every
// 25 ms, so a run stays fast and the window stays alive.
std::function<void()> ThrottledMessagePump();
