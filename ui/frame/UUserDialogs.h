// UUserDialogs.h — the modal boxes, file dialogs, clipboard, the opening of files and links,
// and the clock, as the windows use them. The Qt implementation is installed by default;
// tests install recorders, so that no test waits on a modal box or starts a program.
#pragma once
#include <ctime>
#include <string>

class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;
    // An information box with OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // An error box titled `title`.
    virtual void ShowError(const std::string& title, const std::string& text) = 0;
    // A line of text titled `caption` below `prompt`, starting as `value`; false when cancelled.
    virtual bool InputText(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // Yes / No; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // OK / Cancel; true for OK.
    virtual bool ConfirmOkCancel(const std::string& text) = 0;
    // A file to open; `filter` in the form "Text (*.ext)|*.ext". False when cancelled.
    virtual bool OpenFileName(const std::string& filter, const std::string& defaultExt, std::string& fileName) = 0;
    virtual bool SaveFileName(const std::string& filter, const std::string& defaultExt, std::string& fileName) = 0;
    virtual bool ChooseFolder(std::string& folder) = 0;
    // Opens a file or a link with the desktop's program; false when that failed.
    virtual bool OpenUrl(const std::string& target) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::time_t Now() = 0;
};

// The installed dialogs (the Qt ones unless a test installed its own).
IUserDialogs& UserDialogs();
// Installs `dialogs` (borrowed; nullptr restores the Qt ones).
void SetUserDialogs(IUserDialogs* dialogs);
