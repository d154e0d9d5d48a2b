// UExcelReader.h — the data reader of a workbook: one sheet, or all sheets one after the
// other, as numbered records whose fields are the cells of a row, handed over as the texts
// the user sees. With the header flag each sheet's first row names the columns and is not
// a record. A sheet whose row count is not yet known is read until its rows end.
#pragma once
#include <memory>
#include <string>

#include "UExcelObject.h"
#include "UFileReader.h"

class TExcelReader : public TFileReader {
public:
    // Owns `excelObject` (may be null for readers that point at objects of their own).
    explicit TExcelReader(std::unique_ptr<TExcelObject> excelObject = nullptr);
    ~TExcelReader() override;

    TExcelObject* ExcelObject() const { return excelObject_; }
    // The requested sheet: "ALL" (any case) for all, empty for the first; replaced by the
    // selected sheet's name on Open.
    const std::string& SheetName() const { return sheetName_; }
    void SetSheetName(const std::string& name) { sheetName_ = name; }
    int SheetIndex() const { return sheetIndex_; }
    bool AllSheets() const { return allSheets_; }
    int ColumnCount() const { return columnCount_; }
    int RecordTotal() const { return recordTotal_; }
    int RowTotal() const { return rowTotal_; }

    // Opens the file through the workbook object.
    virtual void OpenWorkbook(const std::string& fileName);
    // Throws "No sheet in " + file, or "No Sheet \"name\" in " + file. Looks the name up
    // without regard to case, then with a "$" added (or its first "$" removed).
    void SelectSheet(const std::string& name);
    // Reopens the workbook; whether it holds the sheet (any case).
    bool SheetExists(const std::string& name);
    // Reopens the workbook; the requested sheet becomes its first sheet.
    void SelectFirstSheet();
    bool GuessHasHeader() { return excelObject_->GuessHasHeader(); }
    const TStringList& GetSheetNames() const { return excelObject_->SheetNames; }
    // The row of the current sheet that the current record is read from.
    int GetRowInSheet() const;

    // The current sheet's index and the row of the sheet the record is read from.
    TRowOrigin GetRowOrigin() override;
    // " File " + file + " Sheet " + the origin's sheet without its first "$" + " Row " + row.
    std::string DescribeOrigin(const TRowOrigin& origin) override;
    void Open() override;
    void Close() override;
    // Throws "Index out range. Index: n, Total: t" beyond the records.
    void GotoIndex(int index) override;
    bool HasNext() override;
    void Next() override;
    // -1 while the sheet's rows are still being read (see TNativeExcelObject).
    int GetRecordCount() override { return recordTotal_; }
    bool IsTotalUnknown() override { return recordTotal_ < 0; }
    void SettleTotal() override;
    // "From File: " + file + " Sheet " + sheet.
    std::string GetSourceDescription() override;
    bool CanPreviewText() override { return false; }
    bool CanCountLines() override { return false; }
    std::string GetFieldText(int index) override;
    void GetFieldCell(int index, TCellValue& cell) override;

protected:
    TExcelObject* excelObject_ = nullptr;

private:
    void SetSheet(int index);
    void CalcTotals();
    // The records a sheet gives: its rows less the header row, never below 0.
    int SheetRecords(int sheetIndex) const;
    // With all sheets, moves on while the current sheet has no record left, passing sheets
    // that have no records at all.
    void AdvanceSheetIfNeeded();
    int HeaderRows() const { return hasHeader_ ? 1 : 0; }

    std::unique_ptr<TExcelObject> owned_;
    std::string sheetName_;
    int sheetIndex_ = 0;
    bool allSheets_ = false;
    int columnCount_ = 0;
    int recordTotal_ = 0;
    int rowTotal_ = 0;
    // The record number at which the current sheet's records began.
    int sheetFirstRecord_ = 1;
};
