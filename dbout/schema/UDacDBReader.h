// UDacDBReader.h — the rows of a database query or table as a conversion source, read
// forward through a record set of the connection, and where the large objects of such a
// source go when they are written to files of their own (TBlobUnloadOptions). Record numbers
// count from 1, field indexes from 0.
#pragma once
#include <memory>
#include <string>

#include "UDataReader.h"
#include "UDataWriter.h"

class TDBHelper;
class TDrvConnection;
class TDrvRecordSet;

class TBlobUnloadOptions : public TLobConvertOptions {
public:
    bool ToSeparateFile = false;
    std::string FolderRoot;
    int FolderFileCount = 1000;  // records per group folder

    // The base's flags, and the three values when `other` is a TBlobUnloadOptions.
    void Assign(const TLobConvertOptions& other) override;
    // The base's keys, then "ToSeparateFile", "FolderRoot", "FolderFileCount".
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // Defaults False, empty, 1000.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;

    // FolderRoot "/" (n div FolderFileCount, 8 digits) "/" (n, 8 digits); the root and the
    // group folder are created. A count below 1 counts as 1000.
    std::string GetExportPath(int recNo) const;
};

class TDacDBReader : public TDBReader {
public:
    TDacDBReader();
    ~TDacDBReader() override;

    // The connection (not owned) and its provider, whose helper answers the dialect questions.
    virtual void SetConnection(TDrvConnection* connection, const std::string& providerName);
    // Where large objects go (not owned; null: nowhere).
    void SetLobOptions(TLobConvertOptions* options) { lobOptions_ = options; }

    // Runs QueryText as a script whose last statement gives the rows, counts them and stands
    // on record 1. Script errors are logged and raised.
    void Open() override;
    // A query source opens; a table runs the helper's first-rows form of QueryText, once more
    // after "Invalid expression", other errors ignored (the reader then has no rows).
    void OpenFirst(int n) override;
    void Close() override;
    // Moves forward to record `index` (a record behind the current one opens the query
    // again). Throws "Query is nil", "Query is not active" or "Query is end".
    void GotoIndex(int index) override;
    bool HasNext() override;
    void Next() override;
    std::string GetFieldName(int index) override;
    // The field's text: bytes in hexadecimal, everything else its own text.
    std::string GetValue(int index) override;
    // As GetValue, but a large object goes to its file when the options are
    // TBlobUnloadOptions with ToSeparateFile, and the text is that file's name.
    std::string FilteredValue(int index) override;
    void SetFetchRows(int n) override;
    int GetFetchRows() override { return fetchRows_; }

private:
    void NewQuery();
    // All statements but the last executed, the last opened in the query.
    void RunScript(const std::string& sql);
    void ReadFieldNames();
    // The record count of `sql`; -1 when it cannot be counted.
    int CountRecords(const std::string& sql);
    std::string FieldText(int index, bool exportLobs);

    TDrvConnection* connection_ = nullptr;  // not owned
    std::string providerName_;
    std::unique_ptr<TDrvRecordSet> query_;
    std::unique_ptr<TDBHelper> helper_;
    TLobConvertOptions* lobOptions_ = nullptr;
    int fetchRows_ = 50;
    bool recordCounting_ = true;  // off for pivot queries: the count query counts them
};
