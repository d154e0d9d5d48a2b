#include "UBatchFileCreator.h"

#include <sys/stat.h>

#include "UException.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UStrUtils.h"
#include "UTextFile.h"

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string CrontabLine(const std::string& batchFile) {
    std::string command;
    for (char c : ShellQuote(batchFile)) {
        if (c == '%') command += '\\';
        command += c;
    }
    return "0 2 * * * " + command;
}

bool TBatchOptions::Validate() {
    if (SessionFile.empty())
        ErrorMessage = "Please enter sessoin file name.";
    else if (LogFile.empty())
        ErrorMessage = "Please enter log file name.";
    else if (BatchFile.empty())
        ErrorMessage = "Please enter batch file name.";
    else
        return true;
    return false;
}

std::string TBatchOptions::CommandLine() const {
    // The key word and "logfile" are plain words; only the names need quoting.
    return "exec " + ShellQuote(ProgramFilePath()) + " " + KeyWord + "=" + ShellQuote(SessionFile) +
           " logfile=" + ShellQuote(LogFile);
}

void TBatchOptions::Save() {
    // Bytes of the names as they are (UTF-8); LF only, since a CR would become part of the
    // log file's name.
    WriteFileBytes(BatchFile, "#!/bin/sh\n" + CommandLine() + "\n");
    if (::chmod(BatchFile.c_str(), 0755) != 0)
        throw EFileError("Cannot make \"" + BatchFile + "\" executable");
}

TBatchFileCreateDlg::TBatchFileCreateDlg() : options_(std::make_unique<TBatchOptions>()) {}

TBatchFileCreateDlg::~TBatchFileCreateDlg() = default;

void TBatchFileCreateDlg::SetKind(const std::string& keyWord) {
    if (LowerCase(keyWord) != "task") return;
    SessionFileLabel = "Task File";
    options_->KeyWord = "task";
}

void TBatchFileCreateDlg::SetSessionFile(const std::string& fileName) {
    SessionFileEdit = fileName;
    DeriveFileNames();
}

void TBatchFileCreateDlg::DeriveFileNames() {
    LogFileEdit = ChangeFileExt(SessionFileEdit, ".log");
    BatchFileEdit = ChangeFileExt(SessionFileEdit, ".sh");
}

bool TBatchFileCreator::Execute() {
    std::unique_ptr<TBatchFileCreateDlg> dialog = CreateDialog();
    return dialog->Execute();
}

bool TBatchFileCreator::ExecuteForSession(const std::string& sessionFile) {
    std::unique_ptr<TBatchFileCreateDlg> dialog = CreateDialog();
    dialog->SetSessionFile(sessionFile);
    return dialog->Execute();
}
