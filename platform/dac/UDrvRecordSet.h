// UDrvRecordSet.h — the record-set base of the database-access layer: runs a rows-returning
// statement through a command, describes its columns as fields and reads the rows in blocks
// (RowsPerFetch at a time, or all at open with FetchAll). Also the in-memory result table
// (TMemData) of metadata listings.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "UDacFieldType.h"
#include "UDacValue.h"
#include "USQLInfo.h"

class TDrvCommand;
class TDrvConnection;
class TParamDescs;

// One field (result column). Numbers count from 1 (FieldNo) and from 0 (ActualFieldNo, the
// column of the statement).
struct TFieldDesc {
    std::string Name;
    std::string ActualName;   // origin column name, or Name for an expression
    int TableIndex = -1;      // index into the record set's tables, -1 for none
    TDacDataType DataType = TDacDataType::None;
    int Length = 0;           // characters, bytes or precision
    int Scale = 0;
    int Size = 0;             // bytes the value takes in a flat record
    bool Fixed = false;
    bool IsKey = false;
    bool IsAutoIncrement = false;
    bool Required = false;
    bool ReadOnly = false;
    int FieldNo = 0;
    int ActualFieldNo = -1;
    int DBType = 0;           // the provider's own type code
};

using TRecord = std::vector<TDacValue>;

// The fields and rows of a result held in memory.
struct TMemData {
    std::vector<TFieldDesc> Fields;
    std::vector<TRecord> Rows;

    void AddField(const std::string& name, TDacDataType type, int length = 0);
    // Index of the field, compared without regard to case; -1 when none.
    int FieldIndex(const std::string& name) const;
    // The value of the named field in a row; throws "Field NAME not found".
    const TDacValue& Value(size_t row, const std::string& name) const;
    // Appends a row of Null values and returns it.
    TRecord& NewRow();
    void Set(TRecord& row, const std::string& name, const TDacValue& value) const;
};

// The byte size of a value of the data type in a flat record (strings: length + 1).
int DataTypeSize(TDacDataType type, int length);

class TDrvRecordSet {
public:
    TDrvRecordSet();
    virtual ~TDrvRecordSet();
    TDrvRecordSet(const TDrvRecordSet&) = delete;
    TDrvRecordSet& operator=(const TDrvRecordSet&) = delete;

    virtual void SetConnection(TDrvConnection* connection);
    TDrvConnection* Connection() const { return connection_; }
    TDrvCommand& Command();
    void SetSQL(const std::string& text);
    TParamDescs& Params();

    virtual void Prepare();
    virtual void Unprepare();
    bool IsPrepared() const { return prepared_; }
    // Executes the statement, describes the fields and reads the first block (or all rows).
    virtual void Open();
    // As Open, but a statement that returns no rows is no error: it has run (its affected rows
    // are the command's) and the answer is false.
    bool OpenIfRows();
    virtual void Close();
    // Closes and opens again (the statement stays prepared when it was).
    virtual void Reopen();
    bool Active() const { return active_; }

    const std::vector<TFieldDesc>& Fields() const { return fields_; }
    int FieldIndex(const std::string& name) const;
    const TTablesInfo& TablesInfo() const { return tables_; }

    // Row navigation: the current row is the first after Open; Eof after the last.
    bool Eof() const { return pos_ >= block_.size(); }
    void Next();
    const TDacValue& Value(int field) const;
    const TDacValue& Value(const std::string& name) const;
    const TRecord& Row() const;
    // Reads every remaining row into `data` (fields included) and closes nothing.
    void ReadAll(TMemData& data);

    // Options the base owns; providers read them.
    int RowsPerFetch() const { return rowsPerFetch_; }
    void SetRowsPerFetch(int n) { rowsPerFetch_ = n > 0 ? n : 1; }
    bool FetchAll() const { return fetchAll_; }
    void SetFetchAll(bool on) { fetchAll_ = on; }
    bool LongStrings() const { return longStrings_; }
    void SetLongStrings(bool on) { longStrings_ = on; }
    bool FlatBuffers() const { return flatBuffers_; }
    void SetFlatBuffers(bool on) { flatBuffers_ = on; }

    virtual bool SetProp(int id, const TDacValue& value);
    virtual bool GetProp(int id, TDacValue& value) const;

protected:
    virtual std::unique_ptr<TDrvCommand> CreateCommand() = 0;
    // Runs the statement through the command.
    virtual void Execute();
    // Fills fields_ (and tables_) from the prepared or executed statement.
    virtual void CreateFieldDescs() = 0;
    // Appends up to RowsPerFetch rows to `block`; returns the count. Sets no state of the base.
    virtual int FetchBlock(std::vector<TRecord>& block) = 0;
    // True when the statement has no more rows to read.
    virtual bool NoMoreRows() const = 0;
    // Run around every read of a block of rows.
    virtual void BeforeFetch() {}
    virtual void AfterFetch() {}

    void ClearFields() { fields_.clear(); tables_.clear(); }
    int AddTable(const TTableInfo& table);

    TDrvConnection* connection_ = nullptr;
    std::unique_ptr<TDrvCommand> command_;
    std::vector<TFieldDesc> fields_;
    TTablesInfo tables_;
    bool prepared_ = false;

private:
    void FetchNextBlock();

    bool active_ = false;
    std::vector<TRecord> block_;
    size_t pos_ = 0;
    int rowsPerFetch_ = 25;
    bool fetchAll_ = true;
    bool longStrings_ = true;
    bool flatBuffers_ = true;
};
