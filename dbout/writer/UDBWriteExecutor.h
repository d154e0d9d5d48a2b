// UDBWriteExecutor.h — base of the write executors of the database writer: the SQL creator and
// connection they write through, the values of the current row and an error list capped at 50
// lines. A descendant prepares its statements, takes each row's values and writes the row.
#pragma once
#include <string>
#include <vector>

#include "UDacValue.h"
#include "UObject.h"
#include "UStringList.h"

class TDrvConnection;
class TSqlCreator;

class TDBWriteExecutor : public TObject {
public:
    static constexpr int kMaxErrorLines = 50;

    void SetSqlCreator(TSqlCreator* creator) { creator_ = creator; }
    void SetConnection(TDrvConnection* connection) { connection_ = connection; }
    TSqlCreator* SqlCreator() const { return creator_; }
    TDrvConnection* Connection() const { return connection_; }

    virtual void Prepare() = 0;
    // Starts a row: every value of the previous row is forgotten.
    virtual void NewRow();
    virtual void SetValue(int row, int column, const std::string& text);
    virtual void WriteRow(int row) = 0;
    virtual void Flush() {}
    virtual void Finish() {}

    // Adds a line unless the list holds kMaxErrorLines already.
    void AddError(const std::string& line);
    const TStringList& Errors() const { return errors_; }
    void ClearErrors() { errors_.Clear(); }

protected:
    // The current row's cell texts by column; empty for a column not set.
    std::vector<std::string> values_;
    // The parameter value of a cell, classified by the SQL creator's one rule; raises
    // `who` + " " + field name, CR LF and the message for a value that cannot be converted.
    TDacValue ParamValue(const std::string& who, int column, const std::string& text);
    // Runs one statement on the connection; the rows it affected.
    long long ExecuteSql(const std::string& sql);

private:
    TSqlCreator* creator_ = nullptr;
    TDrvConnection* connection_ = nullptr;
    TStringList errors_;
};
