// UDataWriter.h — the contract through which every conversion writes its rows: prepare,
// start a record, set each output column's text, write, report errors, finish. Every
// operation has a harmless default, so a writer overrides only what it needs. Also the
// large-object option model and two text helpers.
#pragma once
#include <string>
#include <vector>

#include "UCellValue.h"
#include "UDataConvertModel.h"
#include "UStringList.h"

class TTableStruct;

// Rows of source values, each a list of texts (the sample of up to 10 rows); the same type
// as the date format parser's.
using TSampleRows = std::vector<std::vector<std::string>>;

class TDataWriter : public TObject {
public:
    // The output field names in output column order (owned by the writer).
    virtual const TStringList& GetFieldNames() = 0;
    virtual void BeforeWork() {}
    virtual void AfterWork() {}
    virtual void NewRecord() {}
    virtual void SetValue(int index, const std::string& text) { (void)index, (void)text; }
    // Sets output column i from a cell: writers of typed fields take what the cell stores;
    // the base takes the text the cell shows (SetValue).
    virtual void SetCell(int index, const TCellValue& cell) { SetValue(index, cell.Text); }
    // Writes the current record; raises on failure.
    virtual void Write() {}
    virtual bool IsBatchMode() { return false; }
    virtual std::string GetErrorMessage() { return ""; }
    // Batch mode: the source values of the rows of the last failed batch, for the bad file;
    // empty when the writer keeps none (then the bad file gets GetErrorMessage's text).
    virtual std::vector<std::vector<std::string>> GetFailedRows() { return {}; }
    virtual std::string GetErrorDetail() { return ""; }
    virtual int GetErrorCount() { return 0; }
    virtual void Flush() {}
    virtual std::string GetTargetDescription() { return ""; }
    virtual bool NeedSourceTableStruct() { return true; }
    virtual void InitBySourceTableStruct(TTableStruct& tableStruct) { (void)tableStruct; }
    virtual bool NeedSourceSample() { return false; }
    virtual void ReadSourceSample(const TSampleRows& rows) { (void)rows; }

    // "DataWriter class " + class name + CR LF + " Desc: " + GetTargetDescription.
    std::string GetDescription();
    int GetFieldCount() { return GetFieldNames().Count(); }
};

// Whether large objects of a database source are exported; keys "ExportBlob", "ExportClob".
class TLobConvertOptions : public TDataConvertModel {
public:
    bool ExportClob = false;
    bool ExportBlob = false;

    virtual void Assign(const TLobConvertOptions& other);
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;
};

constexpr int rfReplaceAll = 1;
constexpr int rfIgnoreCase = 2;
// Replaces the first occurrence of `pattern` (every one with rfReplaceAll, non-overlapping),
// ignoring ASCII case with rfIgnoreCase.
std::string FastStringReplace(const std::string& text, const std::string& pattern,
                              const std::string& replacement, int flags);
// True for a non-empty text of the characters 0-9 and A-F that holds at least one letter.
bool IsHexWithLetters(const std::string& text);
