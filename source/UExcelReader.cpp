#include "UExcelReader.h"

#include "UException.h"
#include "UStrUtils.h"

TExcelReader::TExcelReader(std::unique_ptr<TExcelObject> excelObject)
    : excelObject_(excelObject.get()), owned_(std::move(excelObject)) {}

TExcelReader::~TExcelReader() {
    excelObject_ = nullptr;
}

void TExcelReader::OpenWorkbook(const std::string& fileName) {
    excelObject_->Open(fileName);
}

void TExcelReader::Open() {
    Close();
    LogFileInfo();
    OpenWorkbook(fileName_);
    SelectSheet(sheetName_);
    sheetName_ = excelObject_->SheetNames[sheetIndex_];
    auto it = excelObject_->FirstRows.find(excelObject_->SheetNames[allSheets_ ? 0 : sheetIndex_]);
    FieldNames = it == excelObject_->FirstRows.end() ? TStringList() : it->second;
    excelObject_->BeginRead();
}

void TExcelReader::Close() {
    if (excelObject_) excelObject_->EndRead();
}

void TExcelReader::SelectSheet(const std::string& name) {
    const TStringList& names = excelObject_->SheetNames;
    if (names.IsEmpty()) throw Exception("No sheet in " + fileName_);
    if (SameText(name, "ALL")) {
        // All sheets are read one after the other: every count must be known.
        if (excelObject_->TotalRows() < 0) excelObject_->ReadWhole();
        allSheets_ = true;
        SetSheet(0);
        return;
    }
    allSheets_ = false;
    int index = 0;
    if (!name.empty()) {
        auto find = [&names](const std::string& n) {
            for (int i = 0; i < names.Count(); ++i)
                if (SameText(names[i], n)) return i;
            return -1;
        };
        index = find(name);
        if (index < 0) {
            const size_t dollar = name.find('$');
            index = dollar == std::string::npos ? find(name + "$") : find(std::string(name).erase(dollar, 1));
        }
        if (index < 0) throw Exception("No Sheet \"" + name + "\" in " + fileName_);
    }
    SetSheet(index);
}

void TExcelReader::SetSheet(int index) {
    sheetIndex_ = index;
    excelObject_->SetCurrentSheet(index);
    recNo_ = 1;
    sheetFirstRecord_ = 1;
    CalcTotals();
    if (!allSheets_ || index == 0) columnCount_ = excelObject_->GetCurrentFirstRow().Count();
}

int TExcelReader::SheetRecords(int sheetIndex) const {
    const TStringList& names = excelObject_->SheetNames;
    if (sheetIndex < 0 || sheetIndex >= names.Count()) return 0;
    auto it = excelObject_->RowCounts.find(names[sheetIndex]);
    const int rows = it == excelObject_->RowCounts.end() ? 0 : it->second;
    if (rows < 0) return -1;
    return rows > HeaderRows() ? rows - HeaderRows() : 0;
}

void TExcelReader::CalcTotals() {
    if (allSheets_) {
        rowTotal_ = excelObject_->TotalRows();
        recordTotal_ = 0;
        for (int i = 0; i < excelObject_->SheetNames.Count(); ++i) recordTotal_ += SheetRecords(i);
    } else {
        rowTotal_ = excelObject_->GetCurrentRowCount();
        recordTotal_ = SheetRecords(sheetIndex_);
    }
}

void TExcelReader::GotoIndex(int index) {
    if (recordTotal_ >= 0 && index > recordTotal_)
        throw Exception("Index out range. Index: " + std::to_string(index) + ", Total: " +
                        std::to_string(recordTotal_));
    recNo_ = index;
    sheetFirstRecord_ = 1;
    if (allSheets_) {
        sheetIndex_ = 0;
        excelObject_->SetCurrentSheet(0);
    }
    AdvanceSheetIfNeeded();
}

void TExcelReader::Next() {
    ++recNo_;
    if (recNo_ <= recordTotal_) AdvanceSheetIfNeeded();
}

void TExcelReader::AdvanceSheetIfNeeded() {
    if (!allSheets_) return;
    const int last = excelObject_->SheetNames.Count() - 1;
    int current = excelObject_->CurrentSheet();
    while (current < last && recNo_ - sheetFirstRecord_ + 1 > SheetRecords(current)) {
        sheetFirstRecord_ += SheetRecords(current);
        excelObject_->NextSheet();
        current = excelObject_->CurrentSheet();
    }
}

void TExcelReader::SettleTotal() {
    if (recordTotal_ >= 0) return;
    excelObject_->SettleRowCount();
    CalcTotals();
}

bool TExcelReader::HasNext() {
    if (recordTotal_ < 0) return recNo_ >= 1 && excelObject_->HasRow(GetRowInSheet());
    return recNo_ >= 1 && recNo_ <= recordTotal_;
}

int TExcelReader::GetRowInSheet() const {
    if (!allSheets_) return recNo_ + HeaderRows();
    return recNo_ - sheetFirstRecord_ + 1 + HeaderRows();
}

std::string TExcelReader::GetFieldText(int index) {
    return excelObject_->GetCellDisplayText(GetRowInSheet(), index + 1);
}

void TExcelReader::GetFieldCell(int index, TCellValue& cell) {
    excelObject_->GetCell(GetRowInSheet(), index + 1, cell);
}

TRowOrigin TExcelReader::GetRowOrigin() {
    return {excelObject_ ? excelObject_->CurrentSheet() : 0, GetRowInSheet()};
}

std::string TExcelReader::DescribeOrigin(const TRowOrigin& origin) {
    std::string sheet;
    if (excelObject_ && origin.Part >= 0 && origin.Part < excelObject_->SheetNames.Count())
        sheet = excelObject_->SheetNames[origin.Part];
    const size_t dollar = sheet.find('$');
    if (dollar != std::string::npos) sheet.erase(dollar, 1);
    return " File " + fileName_ + " Sheet " + sheet + " Row " + std::to_string(origin.Row);
}

std::string TExcelReader::GetSourceDescription() {
    return "From File: " + fileName_ + " Sheet " + sheetName_;
}

bool TExcelReader::SheetExists(const std::string& name) {
    OpenWorkbook(fileName_);
    for (const std::string& sheet : excelObject_->SheetNames.Items())
        if (SameText(sheet, name)) return true;
    return false;
}

void TExcelReader::SelectFirstSheet() {
    OpenWorkbook(fileName_);
    if (excelObject_->SheetNames.IsEmpty()) throw Exception("No sheet in " + fileName_);
    sheetName_ = excelObject_->SheetNames[0];
}
