// UDBLogonForm.h — the logon dialog's behaviour, shared by every database kind: the connect
// (or test) button with its status label, the help button, the list of recent databases from
// the logon history and the sequence of one connection attempt. A kind derives its own form
// with its controls (TDBFLogonForm); the window itself is the user interface's, reached
// through IFormControl.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "UDBLogonConnection.h"
#include "UDBLogonOption.h"
#include "UFormUseMode.h"
#include "UObject.h"

class TSSHConnection;

class TDBLogonForm : public TObject {
public:
    // Owns the window, which must hold the kind's controls.
    explicit TDBLogonForm(std::unique_ptr<IFormControl> window);
    ~TDBLogonForm() override;

    IFormControl& Window() { return *window_; }
    // The connection to log on (borrowed); setting it runs InitForm. `destination` tells
    // whether it is the destination side's connection.
    void SetConnection(IDBLogonConnection* connection, bool destination);
    IDBLogonConnection* Connection() const { return connection_; }
    bool IsDestination() const { return destination_; }
    // The option the form edits (borrowed).
    void SetDBLogonOption(TDBLogonOption* option) { option_ = option; }
    TDBLogonOption* DBLogonOption() const { return option_; }
    // The logon's tunnel (borrowed), opened by a connection attempt when the option sets UseSSH.
    void SetSSHConnection(TSSHConnection* tunnel) { tunnel_ = tunnel; }
    // Binds lblConnect, btnConnect and btnHelp ("Can not find" when missing), attaches their
    // clicks and arranges the form for the mode.
    void SetFormUseMode(TFormUseMode mode);
    TFormUseMode FormUseMode() const { return mode_; }

    // One connection attempt (the connect button). A failure shows "Cannot Connect." and is
    // raised again with the form's error hint appended.
    void DoConnect();
    // The help page of the database kind: "<provider in lower case>_logon.html".
    std::string HelpTopic() const;
    // Opens a help page; empty: the help button is disabled (no help is installed).
    static std::function<bool(const std::string& topic)>& HelpOpener();

protected:
    virtual void InitForm() = 0;
    // Connects; true when the connection is open afterwards.
    virtual bool ConnectDatabase();
    // Checks the controls; shows its own message.
    virtual bool ValidateInput() = 0;
    virtual void BeforeConnect() {}
    virtual std::string GetErrorHint() { return std::string(); }
    virtual void ShowOption(TDBLogonOption& option) = 0;
    virtual void SaveOption(TDBLogonOption& option) = 0;

    // Fills cbbRecentDatabases from the history, selects the last server (or the first
    // entry) and shows that entry; choosing another entry later shows it the same way.
    void LoadRecentDatabases();
    // "Source" or "Dest" when the application has two different database sides; else empty.
    std::string Role() const;

private:
    void ShowStatus(const std::string& text, uint32_t color);
    void ShowHistoryEntry();

    std::unique_ptr<IFormControl> window_;
    IDBLogonConnection* connection_ = nullptr;
    bool destination_ = true;
    TDBLogonOption* option_ = nullptr;
    TSSHConnection* tunnel_ = nullptr;
    TFormUseMode mode_ = fumSingleLogon;
    ILabelPageControl* lblConnect_ = nullptr;
    ITextControl* btnConnect_ = nullptr;
    IControl* btnHelp_ = nullptr;
    IComboBoxControl* cbbRecentDatabases_ = nullptr;
};

// The window of a logon form class ("TDBFLogonForm"), installed by the user interface.
using TLogonWindowMaker = std::function<std::unique_ptr<IFormControl>(const std::string& formClass)>;
void SetLogonWindowMaker(TLogonWindowMaker maker);
// A new window of the class; throws "No logon window for <class>" while none is installed.
std::unique_ptr<IFormControl> NewLogonWindow(const std::string& formClass);
