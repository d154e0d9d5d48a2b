#include "UExcelSourceUIPackage.h"

TExcelSourceUIPackage::TExcelSourceUIPackage(IFormControl* owner, const std::string& setType)
    : TSourceUIPackage(owner) {
    if (setType == "SetType1To1") {
        edtDataFile = Find<ITextControl>("edtDataFile");
    } else {
        edtDataFile = Find<ITextControl>("edtDataFile", false);
        lblDataFile = Find<ITextControl>("lblDataFile", false);
        if (edtDataFile) edtDataFile->SetEnabled(false);
        if (lblDataFile) lblDataFile->SetEnabled(false);
    }
    cbbSheet = Find<IComboBoxControl>("cbbSheet");
    lblRows = Find<ITextControl>("lblRows");
    chkHeader = Find<ICheckBoxControl>("chkHeader");
    grdSheet = Find<IStringGridControl>("grdSheet");
}
