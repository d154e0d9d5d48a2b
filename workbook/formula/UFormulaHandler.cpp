// UFormulaHandler.cpp — decoding and encoding BIFF formulas against a workbook's lists.
#include "UFormulaHandler.h"

#include "UBIFFUtils.h"
#include "UXLSFormulaDecoder.h"

TFormulaHandler::TFormulaHandler(const TFormatSettings& settings) : settings_(settings), encoder_(settings_) {
    encoder_.OnNameIndex = [this](const std::string& name, const std::string& sheet, int& index) {
        index = GetNameIndex(name, sheet);
    };
    encoder_.OnExternRef = [this](const std::string& path, const std::string& file, int& index, int& externSheet,
                                  bool sheetFlag, const std::string& name, const std::string& sheetName) {
        GetExternRef(path, file, index, externSheet, sheetFlag, name, sheetName);
    };
}

void TFormulaHandler::Clear() {
    external_.Clear();
    internal_.Clear();
    local_.clear();
    sheetNames_.clear();
}

std::string TFormulaHandler::DecodeFormula(const uint8_t* ptgs, size_t length, int sheetIndex, int baseCol,
                                           int baseRow) const {
    TBIFFDecodeOptions o;
    o.Biff8 = Biff8;
    o.SheetIndex = sheetIndex;
    o.BaseCol = baseCol;
    o.BaseRow = baseRow;
    o.Settings = &settings_;
    o.CodePage = CodePage;
    o.OnNameText = [this](TBIFFNameKind kind, int index, int value1, int value2, int nameIndex) {
        return GetNameText(kind, index, value1, value2, nameIndex);
    };
    return DecodeBIFFFormula(ptgs, length, o);
}

int TFormulaHandler::EncodeFormula(const std::string& text, uint8_t tokenClass, size_t bufferSize, uint8_t* buffer) {
    return encoder_.Encode(text, tokenClass, 1, bufferSize, buffer);
}

int TFormulaHandler::SheetPosition(const std::string& name) const {
    const std::string wanted = UnicodeUpperCase(name);
    for (size_t i = 0; i < sheetNames_.size(); ++i)
        if (UnicodeUpperCase(sheetNames_[i]) == wanted) return int(i);
    return -1;
}

std::string TFormulaHandler::SheetName(int index) const {
    if (index >= 0 && index < int(sheetNames_.size())) return sheetNames_[size_t(index)];
    return sheetNames_.empty() && OnSheetName ? OnSheetName(index) : std::string();
}

int TFormulaHandler::FindSheet(const std::string& name, int& count) const {
    if (!sheetNames_.empty()) {
        count = int(sheetNames_.size());
        return SheetPosition(name);
    }
    count = 0;
    return OnFindSheet ? OnFindSheet(name, count) : -1;
}

int TFormulaHandler::GetNameIndex(const std::string& name, const std::string& sheet) const {
    const std::string wanted = UnicodeUpperCase(name);
    int sheetPos = -1, any = -1;
    if (!sheet.empty()) {
        int count = 0;
        sheetPos = FindSheet(sheet, count);
        if (sheetPos < 0) return -1;
    }
    for (int i = 0; i < internal_.Count(); ++i) {
        const TInternalName& n = internal_.GetItems(i);
        if (UnicodeUpperCase(n.DisplayName()) != wanted) continue;
        if (n.SheetIndex == sheetPos + 1) return i;  // the sheet's own name, or a workbook-level one
        if (sheet.empty() && any < 0) any = i;
    }
    return any;
}

void TFormulaHandler::GetExternRef(const std::string& path, const std::string& file, int& index, int& externSheet,
                                   bool sheetFlag, const std::string& name, const std::string& sheetName) {
    if (path.empty() && file.empty()) {
        // A sheet or a range of sheets of this workbook.
        const size_t colon = sheetName.find(':');
        int count = 0;
        const int first = FindSheet(colon == std::string::npos ? sheetName : sheetName.substr(0, colon), count);
        const int last = colon == std::string::npos ? first : FindSheet(sheetName.substr(colon + 1), count);
        if (first < 0 || last < 0) return;
        externSheet = external_.FindOrAddSelfSheets(first, last, count);
        index = first;
        return;
    }
    if (sheetFlag) {
        if (!external_.FindExternSheet(path, file, index, externSheet, sheetName)) {
            int supBook = -1;
            external_.FindOrAddExternSheet(path, file, supBook, externSheet, sheetName);
            index = 0;
        }
        return;
    }
    external_.FindExternName(path, file, index, externSheet, name);
}

std::string TFormulaHandler::OwnSheetsPrefix(int first, int last) const {
    if (first == 0xFFFF || last == 0xFFFF) return "#REF!";  // a deleted sheet
    const std::string a = SheetName(first), b = last != first ? SheetName(last) : std::string();
    if (a.empty() || (last != first && b.empty())) return "#REF!";
    return SheetRangeText(a, b) + "!";
}

std::string TFormulaHandler::DefinedNameText(int nameIndex, int formulaSheet) const {
    if (nameIndex < 1 || nameIndex > internal_.Count()) return "#NAME?";
    const TInternalName& n = internal_.GetItems(nameIndex - 1);
    if (n.DisplayName().empty()) return "#NAME?";  // a NAME record that could not be read
    // A name of another sheet is written with that sheet in front.
    if (n.SheetIndex > 0 && n.SheetIndex - 1 != formulaSheet) {
        const std::string sheet = SheetName(n.SheetIndex - 1);
        if (!sheet.empty()) return SheetRangeText(sheet) + "!" + n.DisplayName();
    }
    return n.DisplayName();
}

const TExternalNames& TFormulaHandler::LinkTable(int formulaSheet) const {
    if (!Biff8) {
        const auto it = local_.find(formulaSheet);
        if (it != local_.end() && !it->second.ExtSheets().empty()) return it->second;
    }
    return external_;
}

std::string TFormulaHandler::GetNameText(TBIFFNameKind kind, int index, int value1, int value2, int nameIndex) const {
    switch (kind) {
        case bnkExternSheet: {
            const TExternalNames& list = LinkTable(value1);
            const int self = list.GetSelfSheetIndex(index);
            if (self == 0xFFFF) return "#REF!";
            if (self == 0xFFFE) return nameIndex >= 1 ? DefinedNameText(nameIndex, -1) : std::string();
            if (self < 0) return list.GetAsString(index, nameIndex);
            int first = 0, last = 0;
            list.GetSheetRange(index, first, last);
            const std::string prefix = OwnSheetsPrefix(first, last);
            if (nameIndex < 1) return prefix;
            // A name of the own workbook behind a sheet: the sheet and the name.
            if (nameIndex > internal_.Count()) return "#NAME?";
            return prefix + internal_.GetItems(nameIndex - 1).DisplayName();
        }
        case bnkOwnSheets: return OwnSheetsPrefix(value1, value2);
        case bnkExtended: return SheetName(index);
        case bnkDefinedName:
        default: return DefinedNameText(nameIndex, index);
    }
}
