#include "ULogonBatchFileCreator.h"

#include "UDBLogonServices.h"
#include "UException.h"
#include "USessionUI.h"

namespace {

template <class F>
const F& Service(const F& f, const char* name) {
    if (!f) throw Exception(std::string("Database logon service not available: ") + name);
    return f;
}

std::string TypeName(TDBLogonOption* option) {
    return option ? Service(DBLogonServices().OptionTypeName, "OptionTypeName")(*option) : std::string();
}

std::string CmdLineText(TDBLogonOption* option) {
    if (!option) return std::string();
    return TLogonBatchOptions::MaskPassword(Service(DBLogonServices().OptionCmdLineText, "OptionCmdLineText")(*option));
}

bool ValidateOption(TDBLogonOption* option, std::string& message) {
    if (!option) return true;
    return Service(DBLogonServices().ValidateOption, "ValidateOption")(*option, message);
}

}  // namespace

bool TLogonBatchOptions::Validate() {
    if (!ValidateOption(SourceLogonOption, ErrorMessage)) return false;
    if (!ValidateOption(TargetLogonOption, ErrorMessage)) return false;
    return TBatchOptions::Validate();
}

void TLogonBatchOptions::Save() {
    SaveLogons();
    TBatchOptions::Save();
}

void TLogonBatchOptions::SaveLogons() {
    if (SourceLogonOption)
        Service(DBLogonServices().SaveOptionToIni, "SaveOptionToIni")(*SourceLogonOption, SessionFile, "SourceDB");
    if (TargetLogonOption)
        Service(DBLogonServices().SaveOptionToIni, "SaveOptionToIni")(*TargetLogonOption, SessionFile, "TargetDB");
}

std::string TLogonBatchOptions::GetSourceTypeName() const { return TypeName(SourceLogonOption); }
std::string TLogonBatchOptions::GetTargetTypeName() const { return TypeName(TargetLogonOption); }
std::string TLogonBatchOptions::GetSourceCmdLineText() const { return CmdLineText(SourceLogonOption); }
std::string TLogonBatchOptions::GetTargetCmdLineText() const { return CmdLineText(TargetLogonOption); }

std::string TLogonBatchOptions::MaskPassword(const std::string& text) {
    static const std::string marker = "password=\"";
    const size_t at = text.find(marker);
    if (at == std::string::npos) return text;
    const size_t valueStart = at + marker.size();
    const size_t close = text.find('"', valueStart);
    // An unclosed value is masked to the end.
    const std::string rest = close == std::string::npos ? std::string() : text.substr(close + 1);
    return text.substr(0, valueStart) + "******\"" + rest;
}

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg() { SetOptions(std::make_unique<TLogonBatchOptions>()); }

TLogonBatchOptions& TLogonBatchFileCreateDlg::LogonOptions() { return static_cast<TLogonBatchOptions&>(Options()); }

bool TLogonBatchFileCreateDlg::Execute() {
    TLogonBatchOptions& options = LogonOptions();
    const std::string source = options.GetSourceTypeName(), target = options.GetTargetTypeName();
    if (!source.empty()) SourceDBTypeLabel = source + " (Source DB)";
    if (!target.empty()) DestDBTypeLabel = target + " (Target DB)";
    SourceDBOptionLabel = options.GetSourceCmdLineText();
    DestDBOptionLabel = options.GetTargetCmdLineText();
    done_ = false;
    closed_ = false;
    SessionUI().ShowBatchFileDlg(*this);
    return done_;
}

bool TLogonBatchFileCreateDlg::CreateBatchFile() {
    TLogonBatchOptions& options = LogonOptions();
    options.SessionFile = SessionFileEdit;
    options.LogFile = LogFileEdit;
    options.BatchFile = BatchFileEdit;
    try {
        if (!options.Validate()) {
            SessionUI().ShowMessage(options.ErrorMessage);
            return false;
        }
        options.Save();
        return true;
    } catch (const std::exception& e) {
        SessionUI().ShowMessage(e.what());
        return false;
    }
}

void TLogonBatchFileCreateDlg::OKClick() {
    if (!CreateBatchFile()) return;
    SessionUI().ShowMessage("File " + LogonOptions().BatchFile + " Created.");
    done_ = true;
    SessionUI().OpenDocument(LogonOptions().BatchFile);
    closed_ = true;
}

void TLogonBatchFileCreateDlg::ScheduleTaskClick() {
    if (!CreateBatchFile()) return;
    SessionUI().ShowCrontabLine(CrontabLine(LogonOptions().BatchFile));
    done_ = true;
    closed_ = true;
}

void TLogonBatchFileCreateDlg::CancelClick() {
    done_ = false;
    closed_ = true;
}

std::unique_ptr<TBatchFileCreateDlg> TLogonBatchFileCreator::CreateDialog() {
    auto dialog = std::make_unique<TLogonBatchFileCreateDlg>();
    dialog->LogonOptions().SourceLogonOption = source_;
    dialog->LogonOptions().TargetLogonOption = target_;
    if (!KeyWord.empty()) dialog->SetKind(KeyWord);
    return dialog;
}
