// UExcelObject.h — an open workbook seen by the conversion as a list of sheets, each with a
// row count, the texts of its first row and addressable cells. Implementations load the file
// and answer the per-sheet questions; this base keeps the lists and drops empty sheets.
// Rows and columns on this interface are 1-based.
#pragma once
#include <map>
#include <string>

#include "UCellValue.h"
#include "UObject.h"
#include "UStringList.h"
#include "UXLSSheetData.h"

class TExcelObject : public TObject {
public:
    TExcelObject() = default;
    ~TExcelObject() override = default;

    // Clears the lists, opens the file and loads the sheet list, row counts and first rows.
    void Open(const std::string& fileName);
    void NextSheet() { SetCurrentSheet(currentSheet_ + 1); }
    // False for a first row without texts; true when a text, upper-cased, ends with "ID",
    // "NAME" or "DATE".
    bool GuessHasHeader();
    std::string GetCurrentSheetName() const;
    // The current sheet's first-row texts (empty for an index beyond the list).
    const TStringList& GetCurrentFirstRow() const;
    int GetCurrentRowCount() const;
    // False for a stand-in that can never open a file on this platform.
    virtual bool IsAvailable() const { return true; }

    const std::string& FileName() const { return fileName_; }
    int CurrentSheet() const { return currentSheet_; }
    // The rows of all sheets; -1 when a sheet's count is not yet known.
    int TotalRows() const { return totalRows_; }
    // The sheets in workbook order, filtered, without the empty ones.
    TStringList SheetNames;
    // Per sheet name, filled before empty sheets are dropped; -1 for a count not yet known.
    std::map<std::string, int> RowCounts;
    std::map<std::string, TStringList> FirstRows;

    virtual void OpenFile() = 0;
    virtual bool IsEmptySheet(int index) = 0;
    // Appends the sheet names in workbook order.
    virtual void LoadSheetNames() = 0;
    // Removes names that are not sheets; nothing here.
    virtual void FilterSheetNames() {}
    // The rows of the sheet counted from its first row; 0 for none, -1 when not yet known.
    virtual int GetSheetRowCount(int index) = 0;
    // Whether row `row` of the current sheet exists (it may be empty).
    virtual bool HasRow(int row) { return row >= 1 && row <= GetCurrentRowCount(); }
    // Reads the file again so that every sheet's row count is known.
    virtual void ReadWhole() {}
    // Reads the current sheet to its end where its row count is not yet known, so that
    // RowCounts holds it (rows already read may be gone); throws when the file can not be
    // read that far.
    virtual void SettleRowCount() {}
    // The texts of the sheet's first row, first column to last used one.
    virtual TStringList GetSheetFirstRow(int index) = 0;
    virtual void SetCurrentSheet(int index) = 0;
    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;
    virtual TXLSVariant GetCellValue(int row, int col) = 0;
    virtual std::string GetCellText(int row, int col) = 0;
    // The cell as the user sees it, number format applied where possible.
    virtual std::string GetCellDisplayText(int row, int col) = 0;
    // The cell's display text and, where the implementation knows it, what the cell stores;
    // base: the display text alone.
    virtual void GetCell(int row, int col, TCellValue& cell) { cell.SetShown(GetCellDisplayText(row, col)); }

protected:
    void Load();
    std::string fileName_;
    int currentSheet_ = 0;
    int totalRows_ = 0;
};
