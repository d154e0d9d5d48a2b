// ULogonBatchFileCreator.h — the batch files of the product, with the database logons of the
// run: the logon settings are written into the session file's "SourceDB" and "TargetDB"
// sections (the script carries no database arguments), the "Create Batch File" dialog's
// buttons, and the creator that the session manager calls after a save.
#pragma once
#include <memory>
#include <string>

#include "UBatchFileCreator.h"
#include "UDBOutputServices.h"

class TLogonBatchOptions : public TBatchOptions {
public:
    // Not owned; nullptr for a side that is not a database.
    TDBLogonOption* SourceLogonOption = nullptr;
    TDBLogonOption* TargetLogonOption = nullptr;

    // The source option's check, then the target's, then the names' (TBatchOptions).
    bool Validate() override;
    // SaveLogons, then the script.
    void Save() override;
    void SaveLogons();
    // The option's type name; empty without an option.
    std::string GetSourceTypeName() const;
    std::string GetTargetTypeName() const;
    // The option's command-line text with its first password masked; empty without one.
    std::string GetSourceCmdLineText() const;
    std::string GetTargetCmdLineText() const;
    // The value of the first password="…" becomes six asterisks; the rest stays.
    static std::string MaskPassword(const std::string& text);
};

class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
public:
    TLogonBatchFileCreateDlg();

    TLogonBatchOptions& LogonOptions();
    // The labels of the database panels.
    std::string SourceDBTypeLabel, SourceDBOptionLabel, DestDBTypeLabel, DestDBOptionLabel;

    // Fills the panels' labels, shows the window; true when a batch file was made.
    bool Execute() override;
    // The edits into the options; when they validate, saves them, else shows the message.
    // True when the file was saved. A failed save shows its error and answers false.
    bool CreateBatchFile();
    // The buttons. OK: made file reported and shown, window closed; Schedule: the crontab
    // line shown, window closed; both stay open when the file was not made.
    void OKClick();
    void ScheduleTaskClick();
    void CancelClick();

    bool Done() const { return done_; }
    bool Closed() const { return closed_; }

private:
    bool done_ = false;
    bool closed_ = false;
};

class TLogonBatchFileCreator : public TBatchFileCreator {
public:
    // The logon options of the application's database factories (either may be nullptr).
    TLogonBatchFileCreator(TDBLogonOption* source, TDBLogonOption* target) : source_(source), target_(target) {}
    std::unique_ptr<TBatchFileCreateDlg> CreateDialog() override;

private:
    TDBLogonOption* source_;
    TDBLogonOption* target_;
};
