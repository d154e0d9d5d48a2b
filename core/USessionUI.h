// USessionUI.h — what saving sessions and making batch files need of the user interface:
// message boxes, the "Save Session" and "Create Batch File" windows, showing a made file and
// the crontab line of a scheduled batch file. The user interface installs its implementation
// at start-up; until then a console stand-in answers No, cancels every window and prints.
#pragma once
#include <string>

class TSessionSaveDlg;
class TLogonBatchFileCreateDlg;

class ISessionUI {
public:
    virtual ~ISessionUI() = default;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // An information or error box with OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // Shows the "Save Session" window modally over `dlg`: the window keeps the dialog's
    // edit text in step and calls its button operations; it returns once dlg.Closed().
    virtual void ShowSessionSaveDlg(TSessionSaveDlg& dlg) = 0;
    // The same for the "Create Batch File" window.
    virtual void ShowBatchFileDlg(TLogonBatchFileCreateDlg& dlg) = 0;
    // Shows a file that was just made (xdg-open with a display, else its path).
    virtual void OpenDocument(const std::string& fileName) = 0;
    // Shows the crontab line that runs a batch file and offers it for copying; nothing is
    // scheduled.
    virtual void ShowCrontabLine(const std::string& line) = 0;
};

// The installed user interface, else the console stand-in.
ISessionUI& SessionUI();
// Installs `ui` (borrowed; nullptr restores the stand-in).
void SetSessionUI(ISessionUI* ui);
