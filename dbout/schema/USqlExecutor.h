// USqlExecutor.h — runs SQL text as a script on a connection: the table creator's CREATE
// statements and the command line's SQL. The first failing statement raises with its place
// in the script and the database's message; a transaction the script leaves open (or that
// a failing statement interrupts) is rolled back.
#pragma once
#include <string>
#include <vector>

#include "UObject.h"
#include "USqlScript.h"

class TDrvConnection;

class TSqlExecutor : public TObject {
public:
    // Runs the statements of `sql`; true when all succeeded.
    virtual bool Execute(const std::string& sql) = 0;
    virtual TDrvConnection* Connection() const { return nullptr; }
};

class TDacSqlExecutor : public TSqlExecutor {
public:
    void SetConnection(TDrvConnection* connection) { connection_ = connection; }
    TDrvConnection* Connection() const override { return connection_; }
    // Logs the text at debug level, then runs each statement in turn. A failure raises
    // "Statement N (line L) failed: <first 80 characters>", a line break and the database's
    // message. A transaction still open after a failure or at the end is rolled back; at the
    // end that is a failure too.
    bool Execute(const std::string& sql) override;

private:
    TDrvConnection* connection_ = nullptr;
};

// The texts of SplitSqlStatements.
std::vector<std::string> SplitSqlScript(const std::string& sql);
// The first 80 characters of a statement's text, line breaks and tabs as blanks, "..." after
// them when the text goes on.
std::string SqlStatementHead(const std::string& text);
