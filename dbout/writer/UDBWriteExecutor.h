// UDBWriteExecutor.h — base of the write executors of the database writer: the SQL creator and
// connection they write through, the values of the current row and the error list of a run,
// capped at 50 lines and a marker line. A descendant prepares its statements, takes each row's
// values and writes the row.
#pragma once
#include <string>
#include <vector>

#include "UCellValue.h"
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
    // Sets a column from a cell: numeric, date and logical columns take what it stores.
    virtual void SetCell(int row, int column, const TCellValue& cell);
    virtual void WriteRow(int row) = 0;
    virtual void Flush() {}
    virtual void Finish() {}

    // Adds "At: " + row number + ", " + message, then CR LF + detail unless the message is a
    // value-too-large error, and logs it. Once 50 lines were added in the run the line
    // "Write Error Count>50" follows and nothing more is added.
    void AddError(int rowNumber, const std::string& message, const std::string& detail);
    static bool IsValueTooLargeError(const std::string& message);
    // Raises EInOutError (with the failure's message) when `e` says that the storage refused
    // the write (a full disk, an I/O error, the table held by another writer): nothing after
    // it can be written, so the run stops there instead of trying its rows again. Returns for
    // any other failure. `note` goes on a line after the failure's message.
    static void StopOnRefusedWrite(const std::exception& e, const std::string& note = std::string());
    // Rows of this run that reached the table (their statements completed).
    int RowsWritten() const { return rowsWritten_; }
    const TStringList& Errors() const { return errors_; }
    // The error lines, each followed by CR LF.
    std::string GetErrorDetail() const;
    // The rows of the last failed batch: their count, their source values, and those values
    // as text, each row as CR LF + the cells joined by TAB.
    int FailedRows() const { return failedRows_; }
    const std::vector<std::vector<std::string>>& FailedRowValues() const { return failedRowValues_; }
    std::string FailedValues() const;
    // The row index last given to WriteRow.
    int CurrentRow() const { return currentRow_; }
    // Batch size, or the commit interval of the one-by-one executor.
    int BatchSize() const { return batchSize_; }

protected:
    // Starts the report of a failed batch: no failed rows, no error lines, no failed values.
    // The count of error lines of the run stays.
    void ResetFailures();
    // Keeps the texts of a failed row's cells, as the cells showed them.
    void AddFailedRow(const std::vector<TCellValue>& row);
    void SetBatchSize(int size) { batchSize_ = size; }
    void SetCurrentRow(int row) { currentRow_ = row; }
    void CountWritten(int rows) { rowsWritten_ += rows; }
    // StopOnRefusedWrite, telling how many rows of this run reached the table before.
    void StopRunOnRefusedWrite(const std::exception& e);

    // The current row's cells by column; empty for a column not set.
    std::vector<TCellValue> values_;
    // The parameter value of a cell, classified by the SQL creator's one rule; raises
    // `who` + " " + field name, CR LF and the message for a value that cannot be converted.
    TDacValue ParamValue(const std::string& who, int column, const TCellValue& cell);
    // Runs one statement on the connection; the rows it affected.
    long long ExecuteSql(const std::string& sql);

private:
    TSqlCreator* creator_ = nullptr;
    TDrvConnection* connection_ = nullptr;
    TStringList errors_;
    int errorLineCount_ = 0;
    int failedRows_ = 0;
    std::vector<std::vector<std::string>> failedRowValues_;
    int currentRow_ = -1;
    int batchSize_ = 0;
    int rowsWritten_ = 0;
};
