// USqlExecutor.h — runs SQL text as a script on a connection: the table creator's CREATE
// statements and the command line's SQL. The first failing statement raises with the
// database's message.
#pragma once
#include <string>
#include <vector>

#include "UObject.h"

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
    // Logs the text at debug level, then runs each statement in turn.
    bool Execute(const std::string& sql) override;

private:
    TDrvConnection* connection_ = nullptr;
};

// The statements of a script: split at ";" outside quotes and square brackets, trimmed,
// empty ones left out.
std::vector<std::string> SplitSqlScript(const std::string& sql);
