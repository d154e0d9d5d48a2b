// UAppUI.h — what the application object needs of the user interface: the update check and
// the exception report. The user interface installs its implementation at start-up; until
// then a console stand-in writes reports to standard error and does nothing else.
#pragma once
#include <string>

class IAppUI {
public:
    virtual ~IAppUI() = default;
    // Starts the automatic update check in the background and returns at once.
    virtual void NotifyUpdate() = 0;
    // Shows the exception report for the message.
    virtual void ShowExceptionReport(const std::string& message) = 0;
};

// The installed user interface, else the console stand-in.
IAppUI& AppUI();
// Installs `ui` (borrowed; nullptr restores the stand-in).
void SetAppUI(IAppUI* ui);
