// UNativeExcelObject.h — the workbook object over the program's own workbook component: the
// whole file is loaded into memory on open and cells are served from the model, numbers as
// their number format shows them.
#pragma once
#include <memory>

#include "UExcelObject.h"
#include "UFormatSettings.h"

class TCorvasse5;

class TNativeExcelObject : public TExcelObject {
public:
    // `fs` gives the texts of numbers and dates (the locale's in the program).
    explicit TNativeExcelObject(const TFormatSettings& fs = TFormatSettings::FromLocale());
    ~TNativeExcelObject() override;
    TCorvasse5& Workbook() { return *workbook_; }

    // Throws "Can not read file \"file\" as Excel file: " + the reason.
    void OpenFile() override;
    // A sheet of no rows.
    bool IsEmptySheet(int index) override;
    void LoadSheetNames() override;
    // The last used row + 1, rows above the first used one included.
    int GetSheetRowCount(int index) override;
    TStringList GetSheetFirstRow(int index) override;
    void SetCurrentSheet(int index) override;
    void BeginRead() override {}
    void EndRead() override {}
    TXLSVariant GetCellValue(int row, int col) override;
    std::string GetCellText(int row, int col) override;
    std::string GetCellDisplayText(int row, int col) override;

private:
    // The workbook sheet named by SheetNames[index]; null when there is none.
    TXLSWorksheet* SheetOf(int index) const;
    TXLSWorksheet* Current();

    std::unique_ptr<TCorvasse5> workbook_;
    TXLSWorksheet* current_ = nullptr;
    int currentIndex_ = -1;
};
