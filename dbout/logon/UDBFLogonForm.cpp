#include "UDBFLogonForm.h"

#include "UDBFDBLogonOption.h"
#include "UFileUtils.h"
#include "UStrUtils.h"
#include "URttiUtil.h"

namespace {

// The boolean of a stored "UseUnicode" text; anything else is the platform's conversion error.
bool StrictBool(const std::string& text) {
    const std::string lower = LowerCase(Trim(text));
    if (lower == "true") return true;
    if (lower == "false") return false;
    char* end = nullptr;
    const long number = std::strtol(lower.c_str(), &end, 10);
    if (lower.empty() || *end != '\0') throw Exception("'" + text + "' is not a valid boolean value");
    return number != 0;
}

}  // namespace

const std::vector<std::string>& TDBFLogonForm::FormatNames() {
    static const std::vector<std::string> names{"Auto",     "dBaseIII", "dBaseIV",  "dBaseV",   "dBaseVII",
                                                "FoxPro2",  "VisualFoxPro", "HiPerSix", "Codebase", "Clipper"};
    return names;
}

TDBFLogonForm::TDBFLogonForm(std::unique_ptr<IFormControl> window) : TDBLogonForm(std::move(window)) {
    IFormControl& form = Window();
    edtDbfPath_ = GetComponentAs<ITextControl>(form, "edtDbfPath");
    cbbDBFFormat_ = GetComponentAs<IComboBoxControl>(form, "cbbDBFFormat");
    edtUsername_ = GetComponentAs<ITextControl>(form, "edtUsername");
    edtPassword_ = GetComponentAs<ITextControl>(form, "edtPassword");
    chkSavePassword_ = GetComponentAs<ICheckBoxControl>(form, "chkSavePassword");
    chkUseUnicode_ = GetComponentAs<ICheckBoxControl>(form, "chkUseUnicode");
    cbbDBFFormat_->SetItems(FormatNames());
    cbbDBFFormat_->SetItemIndex(0);
    chkUseUnicode_->SetChecked(true);
}

void TDBFLogonForm::InitForm() {
    LoadRecentDatabases();
    if (IsDestination()) {
        const auto& names = FormatNames();
        for (int i = 0; i < int(names.size()); ++i)
            if (names[i] == "VisualFoxPro") cbbDBFFormat_->SetItemIndex(i);
    }
}

bool TDBFLogonForm::ValidateInput() {
    const std::string folder = Trim(edtDbfPath_->Text());
    std::string problem;
    if (folder.empty())
        problem = "Please input DBF path.";
    else if (!DirectoryExists(folder))
        problem = "Path " + folder + " not exists.";
    if (problem.empty()) return true;
    Window().ShowMessage(problem);
    edtDbfPath_->SetFocus();
    return false;
}

void TDBFLogonForm::ShowOption(TDBLogonOption& option) {
    auto& dbf = *CheckedCast<TDBFDBLogonOption>(&option);
    edtUsername_->SetText(dbf.Username);
    edtDbfPath_->SetText(dbf.Database);
    const std::string format = dbf.DBFFormat.rfind("df", 0) == 0 ? dbf.DBFFormat.substr(2) : std::string();
    int index = -1;
    const auto& names = FormatNames();
    for (int i = 0; i < int(names.size()); ++i)
        if (names[i] == format) index = i;
    cbbDBFFormat_->SetItemIndex(index);
    chkUseUnicode_->SetChecked(StrictBool(dbf.UseUnicode));
    edtPassword_->SetText(dbf.Password);
    chkSavePassword_->SetChecked(dbf.SavePassword);
}

void TDBFLogonForm::SaveOption(TDBLogonOption& option) {
    auto& dbf = *CheckedCast<TDBFDBLogonOption>(&option);
    dbf.Username = Trim(edtUsername_->Text());
    dbf.Password = Trim(edtPassword_->Text());
    dbf.SavePassword = chkSavePassword_->Checked();
    dbf.Database = Trim(edtDbfPath_->Text());
    dbf.DBFFormat = "df" + cbbDBFFormat_->Text();
    dbf.UseUnicode = chkUseUnicode_->Checked() ? "True" : "False";
}
