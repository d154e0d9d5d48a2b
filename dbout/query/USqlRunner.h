// USqlRunner.h — runs the text of a query window on a database connection. The text is first
// prepared (DEFINE values, then the "&name" macros asked from the user); a single statement
// whose first word is "select" or "pragma" opens as a query whose rows are read as they are
// needed; any other text runs statement by statement, summing the rows they affect, and the
// first failing statement ends the run with a message that names it. When a script's last
// statement gives rows, they are its result.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "USqlScript.h"

class TDrvConnection;
class TDrvRecordSet;

// An input box: (caption, prompt, value in and out); false when cancelled.
using TAskValue = std::function<bool(const std::string&, const std::string&, std::string&)>;

// The text that runs: each DEFINE line gives its values and is blanked, the "&&" placeholders
// take the defined values, then each macro's value is asked once (in order of first use; a
// cancelled box gives an empty value) and put in place of the macro.
std::string PrepareSqlText(const std::string& text, const TAskValue& ask);

// What a statement's failure shows: the statement's number, line and first line, a line
// break, and the database's message.
std::string StatementErrorText(const TSqlStatement& statement, const std::string& message);

struct TSqlRunResult {
    std::unique_ptr<TDrvRecordSet> Rows;  // open on its first rows; null when the run gave none
    int64_t RecordCount = -1;             // the rows of the result; -1 when not counted
    int64_t Affected = 0;                 // the summed affected rows of the statements that ran
    std::string Error;                    // why the run stopped; empty when it did not fail
    bool Query = false;                   // the text was one query, not a script
};

class TSqlRunner {
public:
    // Runs on `connection` (not owned).
    explicit TSqlRunner(TDrvConnection& connection) : connection_(connection) {}

    // Rows read from the database at a time (at least 1).
    void SetFetchRows(int rows) { fetchRows_ = rows > 0 ? rows : 1; }
    // Whether a result's rows are counted (a text that CountsQueryRows refuses never is).
    void SetCountRows(bool on) { countRows_ = on; }

    // Runs a prepared text. Database errors end up in the result's Error, never thrown.
    TSqlRunResult Run(const std::string& text);

    // Called when the affected total passes a multiple of 1,000, with the total.
    std::function<void(int64_t total)> OnProgress;
    // Called after a statement failed, before Run returns (the window reopens the connection).
    std::function<void()> OnStatementError;

private:
    void RunQuery(const TSqlStatement& statement, TSqlRunResult& result);
    void RunScript(const std::vector<TSqlStatement>& statements, TSqlRunResult& result);
    std::unique_ptr<TDrvRecordSet> NewRecordSet(const std::string& sql);
    int64_t CountRows(const std::string& sql);
    void AddAffected(int64_t rows, TSqlRunResult& result);

    TDrvConnection& connection_;
    int fetchRows_ = 50;
    bool countRows_ = true;
};
