#include "UExcelObject.h"

#include "UException.h"
#include "UStrUtils.h"

namespace {
const TStringList& EmptyList() {
    static const TStringList empty;
    return empty;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

void TExcelObject::Open(const std::string& fileName) {
    RowCounts.clear();
    FirstRows.clear();
    SheetNames.Clear();
    totalRows_ = 0;
    fileName_ = fileName;
    OpenFile();
    Load();
}

void TExcelObject::Load() {
    LoadSheetNames();
    FilterSheetNames();
    for (int i = 0; i < SheetNames.Count(); ++i) {
        if (!RowCounts.emplace(SheetNames[i], GetSheetRowCount(i)).second)
            throw Exception("Duplicates not allowed: sheet " + SheetNames[i]);
    }
    for (int i = 0; i < SheetNames.Count(); ++i) FirstRows[SheetNames[i]] = GetSheetFirstRow(i);
    for (int i = SheetNames.Count() - 1; i >= 0; --i)
        if (IsEmptySheet(i)) SheetNames.Delete(i);
    totalRows_ = 0;
    for (const std::string& name : SheetNames.Items()) {
        const int rows = RowCounts[name];
        if (rows < 0) {
            totalRows_ = -1;
            return;
        }
        totalRows_ += rows;
    }
}

bool TExcelObject::GuessHasHeader() {
    const TStringList& first = GetCurrentFirstRow();
    for (const std::string& text : first.Items()) {
        const std::string upper = UpperCase(text);
        if (EndsWith(upper, "ID") || EndsWith(upper, "NAME") || EndsWith(upper, "DATE")) return true;
    }
    return false;
}

std::string TExcelObject::GetCurrentSheetName() const {
    if (currentSheet_ < 0 || currentSheet_ >= SheetNames.Count()) return std::string();
    return SheetNames[currentSheet_];
}

const TStringList& TExcelObject::GetCurrentFirstRow() const {
    auto it = FirstRows.find(GetCurrentSheetName());
    return it == FirstRows.end() ? EmptyList() : it->second;
}

int TExcelObject::GetCurrentRowCount() const {
    auto it = RowCounts.find(GetCurrentSheetName());
    return it == RowCounts.end() ? 0 : it->second;
}
