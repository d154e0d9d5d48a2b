// UQtProgram.h — the window road of the program: installs the Qt forms and services into the
// lower layers (wizard pages, logon windows, message boxes, session windows, progress pump)
// and the query window into the main window's window manager, and runs the main window.
#pragma once
#include <functional>

class TDBObjectFactory;

// Installs the forms and services; requires a QApplication.
void InstallQtForms();
// Takes them away again (the console stand-ins come back).
void UninstallQtForms();
// Creates the Qt application, installs the forms, shows the main window over the destination
// database objects (borrowed; may be nullptr) and runs until the window closes. The window's
// "Settings" command calls `showOptions`.
void RunMainWindow(TDBObjectFactory* destination, std::function<void()> showOptions);
// The "Options" dialog, shown modally.
void ShowOptionsDialog();
