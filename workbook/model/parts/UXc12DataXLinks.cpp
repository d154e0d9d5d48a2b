// UXc12DataXLinks.cpp — external links and their cached values.
#include "UXc12DataXLinks.h"

#include "UStrUtils.h"

// Clear is the baseline for every SetAs setter: it resets the kind to the number 0 and wipes
// text_, byte_ and number_, so a value that switches kinds keeps nothing from its old one.
void TXc12XCellValue::Clear() {
    text_.clear();
    text_.shrink_to_fit();
    type_ = xvtNumber;
    byte_ = 0;
    number_ = 0;
}

void TXc12XCellValue::SetAsBoolean(bool v) {
    Clear();
    type_ = xvtBoolean;
    byte_ = v ? 1 : 0;
}

void TXc12XCellValue::SetAsError(TXc12CellError v) {
    Clear();
    type_ = xvtError;
    byte_ = uint8_t(v);
}

// No type_ assignment is needed here because Clear has already set xvtNumber.
void TXc12XCellValue::SetAsFloat(double v) {
    Clear();
    number_ = v;
}

void TXc12XCellValue::SetAsString(const std::string& v) {
    Clear();
    type_ = xvtString;
    text_ = v;
}

void TXc12XCellValue::SetIsNil(bool isNil) {
    Clear();
    // With isNil false the call just leaves the number 0, the same state as Clear.
    if (isNil) type_ = xvtNil;
}

int TXc12XExternalBook::FindSheet(std::string_view name) const {
    const std::string u = UpperCase(name);
    // Each candidate is upper-cased before comparing; with duplicate sheet names the lowest index
    // wins.
    for (size_t i = 0; i < SheetNames.size(); ++i)
        if (UpperCase(SheetNames[i]) == u) return int(i);
    return -1;
}

int TXc12DataXLinks::Find(std::string_view ref) const {
    int n = 0;
    // A numeric ref is never compared with targets: "3" gives index 2, while "0" or a number above
    // Count gives -1 at once.
    if (TryStrToInt(ref, n)) return n >= 1 && n <= Count() ? n - 1 : -1;
    const std::string u = UpperCase(ref);
    for (int i = 0; i < Count(); ++i)
        if (UpperCase(GetItems(i).Book.Target) == u) return i;
    return -1;
}
