// ULogonWindow.h — the windows of the logon forms, made for the database output's logon
// (SetLogonWindowMaker): for "TDBFLogonForm" the DBF logon dialog.
#pragma once
#include <memory>
#include <string>

#include "UUIControls.h"

// A new window of the logon form class; throws for a class the window does not know.
std::unique_ptr<IFormControl> NewQtLogonWindow(const std::string& formClass);
