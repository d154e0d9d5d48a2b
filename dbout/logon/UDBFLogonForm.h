// UDBFLogonForm.h — the DBF page of the logon dialog: recent databases, the folder of the
// tables, the DBF format, user name, password with its save switch and the Unicode switch.
#pragma once
#include "UDBLogonForm.h"

class TDBFLogonForm : public TDBLogonForm {
public:
    // The format names the list shows, in order; a stored format is "df" + one of them.
    static const std::vector<std::string>& FormatNames();

    explicit TDBFLogonForm(std::unique_ptr<IFormControl> window);

protected:
    // The recent databases; the destination's format list then shows "VisualFoxPro".
    void InitForm() override;
    // An empty or missing folder: a message, the folder edit focused, false.
    bool ValidateInput() override;
    // Raises EConvertError for a "UseUnicode" text that is no boolean.
    void ShowOption(TDBLogonOption& option) override;
    void SaveOption(TDBLogonOption& option) override;

private:
    ITextControl* edtDbfPath_;
    IComboBoxControl* cbbDBFFormat_;
    ITextControl* edtUsername_;
    ITextControl* edtPassword_;
    ICheckBoxControl* chkSavePassword_;
    ICheckBoxControl* chkUseUnicode_;
};
