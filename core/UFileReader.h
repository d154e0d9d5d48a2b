// UFileReader.h — the data reader base of every file-based source: it checks the file, names
// its columns from a field-name list, can add the file's own name as a last column, names the
// bad file of rejected rows and logs the file's size, line count and preview once per run.
#pragma once
#include <string>

#include "UDataReader.h"

class TFileReader : public TDataReader {
public:
    // An extra last column "FileName" holds the file's name (without extension when
    // WithoutExt).
    bool FileNameAsColumn = false;
    bool WithoutExt = false;
    // The names of the file's own columns.
    TStringList FieldNames;

    // Throws "Can not find file: " + file or "The file is empty: " + file; counts the lines
    // (cached) when CanCountLines.
    void SetFileName(const std::string& fileName);
    const std::string& FileName() const { return fileName_; }
    int LineCount() const { return lineCount_; }
    // At debug level, once per file and run: name, size, line count and preview.
    void LogFileInfo();

    virtual bool CanPreviewText() { return true; }
    virtual bool CanCountLines() { return true; }
    // The text of the file's own column i.
    virtual std::string GetFieldText(int index) = 0;
    // The same cell with what it stores, where the file says; base: its text alone.
    virtual void GetFieldCell(int index, TCellValue& cell) {
        cell.Kind = ckShown;
        cell.Text = GetFieldText(index);
    }

    int GetFieldCount() override { return FieldNames.Count() + (FileNameAsColumn ? 1 : 0); }
    std::string GetFieldName(int index) override;
    std::string GetValue(int index) override;
    void FilteredCell(int index, TCellValue& cell) override;
    // "From File: " + file.
    std::string GetSourceDescription() override { return "From File: " + fileName_; }
    // The path without extension + "_bad" + ".csv" for ".txt", ".xls" and ".xlsx" (exact
    // case), else + ".txt".
    std::string GetBadFileName() override;

protected:
    std::string fileName_;
    int lineCount_ = 0;
};
