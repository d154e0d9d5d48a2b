// UBatchFileCreator.h — batch files that run a saved session unattended: the options of one
// batch file and the POSIX shell script they write, the base of the batch-file dialog with
// its derived file names, and the creator that shows that dialog for a session file.
#pragma once
#include <memory>
#include <string>

#include "UObject.h"

// The text as one shell word: in single quotes, each embedded quote written '\''.
std::string ShellQuote(const std::string& text);
// A crontab line that runs the batch file every day at 02:00; "%" (a line break to cron)
// is escaped.
std::string CrontabLine(const std::string& batchFile);

class TBatchOptions : public TObject {
public:
    // "session" or "task": the argument name that carries the session file.
    std::string KeyWord = "session";
    std::string SessionFile, LogFile, BatchFile;
    // Set by Validate.
    std::string ErrorMessage;

    // False with the message of the first empty name (session, log, batch file).
    virtual bool Validate();
    // Writes the batch file, replacing it: "#!/bin/sh" and one line that runs this program
    // on the session with the run log, every argument quoted for the shell; UTF-8, LF line
    // ends, executable. Throws EFileError.
    virtual void Save();
    // The command line of the batch file (without the line end).
    std::string CommandLine() const;
};

class TBatchFileCreateDlg : public TObject {
public:
    TBatchFileCreateDlg();
    ~TBatchFileCreateDlg() override;

    // "task" (any letter case) makes the session file a "Task File" and the key word "task";
    // any other word changes nothing.
    void SetKind(const std::string& keyWord);
    // The session edit := file, then DeriveFileNames.
    void SetSessionFile(const std::string& fileName);
    // The log and batch edits: the session file with its final extension replaced by ".log"
    // and ".sh" (added when it has none).
    void DeriveFileNames();
    // Shows the dialog; true when a batch file was made.
    virtual bool Execute() = 0;

    TBatchOptions& Options() { return *options_; }
    // The caption of the session file's label: "Session File" or "Task File".
    std::string SessionFileLabel = "Session File";
    // The three file-name edits.
    std::string SessionFileEdit, LogFileEdit, BatchFileEdit;

protected:
    void SetOptions(std::unique_ptr<TBatchOptions> options) { options_ = std::move(options); }

private:
    std::unique_ptr<TBatchOptions> options_;
};

class TBatchFileCreator : public TObject {
public:
    // The key word handed to the dialog; empty leaves "session".
    std::string KeyWord;

    // A new dialog (the caller shows and frees it).
    virtual std::unique_ptr<TBatchFileCreateDlg> CreateDialog() = 0;
    // Shows the dialog; true when a batch file was made.
    bool Execute();
    // The same with the session file filled in and the other names derived from it.
    bool ExecuteForSession(const std::string& sessionFile);
};
