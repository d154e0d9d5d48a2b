// UAdoExcelObject.h — the workbook object that reads through ADO and its Excel OLE DB
// providers. Those do not exist on this platform: opening always fails with a message that
// says so; the connection strings and the sheet-name rules of the providers stay here.
#pragma once
#include <string>

#include "UExcelObject.h"

class TAdoExcelObject : public TExcelObject {
public:
    // The provider's connection string for the file, chosen by its extension in lower case.
    static std::string ConnectionString(const std::string& fileName);

    bool IsAvailable() const override { return false; }
    // Throws "ADO is not available on this platform. Excel file: " + file.
    void OpenFile() override;
    // The first sheet: no rows. Another: at most 2 rows and no more first-row texts than the
    // first sheet's.
    bool IsEmptySheet(int index) override;
    void LoadSheetNames() override {}
    // Drops "X$_" when "X$" is listed and "X$" when a named range "X" is listed (any case).
    void FilterSheetNames() override;
    int GetSheetRowCount(int) override { return 0; }
    TStringList GetSheetFirstRow(int) override { return TStringList(); }
    void SetCurrentSheet(int index) override { currentSheet_ = index; }
    void BeginRead() override {}
    void EndRead() override {}
    TXLSVariant GetCellValue(int, int) override { return TXLSVariant(uint8_t(0)); }
    std::string GetCellText(int, int) override { return std::string(); }
    std::string GetCellDisplayText(int row, int col) override { return GetCellText(row, col); }
};
