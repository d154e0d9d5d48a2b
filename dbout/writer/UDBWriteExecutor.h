// UDBWriteExecutor.h — base of the write executors of the database writer: the SQL creator and
// connection they write through, the values and origin of the current row, the tally of what
// the run did to the table, the rows of the last failed batch and the error list of a run,
// capped at 50 lines and a marker line. A descendant prepares its statements, takes each
// row's values and writes the row.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "UCellValue.h"
#include "UDacValue.h"
#include "UDataWriter.h"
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
    // Where the current row comes from (before WriteRow), for the reports of its fate.
    void SetRowOrigin(const TRowOrigin& origin) { origin_ = origin; }
    // Rows taken but not yet sent to the table (a batch in the making).
    virtual int PendingRows() const { return int(queue_.size()); }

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
    // What this run did to the table so far: rows written (their statements completed),
    // and for keyed modes the rows whose key matched no record or more than one.
    const TWriteTally& Tally() const { return tally_; }
    int RowsWritten() const { return tally_.Written; }
    const TStringList& Errors() const { return errors_; }
    // The error lines, each followed by CR LF.
    std::string GetErrorDetail() const;
    // The rows of the last failed batch: their count, each with its source values, origin and
    // reason, and their values as text, each row as CR LF + the cells joined by TAB.
    int FailedRows() const { return int(refusedRows_.size()); }
    const std::vector<TFailedRow>& RefusedRows() const { return refusedRows_; }
    std::string FailedValues() const;
    // The row index last given to WriteRow.
    int CurrentRow() const { return currentRow_; }
    // Batch size, or the commit interval of the one-by-one executor.
    int BatchSize() const { return batchSize_; }

protected:
    // Starts the report of a failed batch: no failed rows, no error lines, no failed values.
    // The count of error lines of the run stays.
    void ResetFailures();
    // Keeps a failed row: the texts of its cells as they showed, where it came from, why.
    void AddFailedRow(const std::vector<TCellValue>& row, const TRowOrigin& origin, const std::string& message);
    void SetBatchSize(int size) { batchSize_ = size; }
    void SetCurrentRow(int row) { currentRow_ = row; }
    void SetKeyMatching(TKeyMatching matching) { tally_.KeyMatching = matching; }
    void CountWritten(int rows) { tally_.Written += rows; }
    // The current row's key found `matched` records: none leaves it out (or, `inserted`, it
    // was inserted), one or more were updated.
    void CountKeyMatch(long long matched, bool inserted);
    // StopOnRefusedWrite, telling how many rows of this run reached the table before; a stop
    // is noted in the tally as coming at the row from `at`.
    void StopRunOnRefusedWrite(const std::exception& e, const TRowOrigin& at);
    // The same for rows sent together: `unsettled` are those not refused, in table order, and
    // `writtenBefore` the rows of the run written before them.
    void StopRunOnRefusedWrite(const std::exception& e, const std::vector<TRowOrigin>& unsettled, int writtenBefore);

    // A row taken for a later statement: its values, its 0-based index in the run (a failed
    // row is named by its position in the run, also after rows that never reached the queue)
    // and where it came from.
    struct TQueuedRow {
        std::vector<TCellValue> Values;
        int Index = 0;
        TRowOrigin Origin;
    };

    // Moves the current row into the queue and starts a new one.
    void QueueCurrentRow(int row);
    // Reports the current row alone as failed (a value that cannot be converted), starts a
    // new row and raises `e` again.
    [[noreturn]] void RejectCurrentRow(int row, const std::exception& e);
    // Notes the rows of the run written before the queued rows are sent.
    void BeginSending() { writtenBeforeQueue_ = tally_.Written; }
    // A failed statement that carried the queued rows: the storage's refusal stops the run
    // (EInOutError); otherwise returns.
    void StopQueueOnRefusedWrite(const std::exception& e);
    // Writes the queued rows from `from` on, one statement each (`sqlOf` of its place in the queue). A row the table
    // refuses is reported (error line with its statement, failed row); then "Write error at
    // index: " and the 1-based numbers of those rows is raised.
    void RepeatRowByRow(size_t from, const std::function<std::string(size_t position)>& sqlOf);
    // RepeatRowByRow's step for one row that failed: reported, its number added to `numbers`.
    void ReportQueuedRow(const TQueuedRow& row, const std::exception& e, const std::string& sql, std::string& numbers);

    // The current row's cells by column; empty for a column not set.
    std::vector<TCellValue> values_;
    TRowOrigin origin_;
    // Cell buffers of rows already sent, reused so that a row costs no allocation.
    std::vector<std::vector<TCellValue>> spareRows_;
    std::vector<TQueuedRow> queue_;
    // Empties the queue; its rows' cell buffers are kept for the rows to come.
    void ClearQueue();
    // Sets `value` to the parameter value of a cell, classified by the SQL creator's one rule
    // (a text into the buffer `value` has); raises `who` + " " + field name, CR LF and the
    // message for a value that cannot be converted, leaving `value` as it was.
    void SetParamValue(const std::string& who, int column, const TCellValue& cell, TDacValue& value);
    // Runs one statement on the connection; the rows it affected.
    long long ExecuteSql(const std::string& sql);

private:
    TSqlCreator* creator_ = nullptr;
    TDrvConnection* connection_ = nullptr;
    TStringList errors_;
    int errorLineCount_ = 0;
    std::vector<TFailedRow> refusedRows_;
    int currentRow_ = -1;
    int batchSize_ = 0;
    TWriteTally tally_;
    int writtenBeforeQueue_ = 0;
};
