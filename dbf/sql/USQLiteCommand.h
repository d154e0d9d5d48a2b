// USQLiteCommand.h — runs SQL text on a SQLite connection: finds the statement kind and the
// ":name" parameters, prepares one statement at a time in place within the encoded text,
// binds the parameter values by data type, steps, counts affected rows, keeps the last
// insert id on the connection and walks on through a text of several statements.
#pragma once
#include "UDrvCommand.h"
#include "ULiteCallVirtual.h"

class TSQLiteConnection;

class TSQLiteCommand : public TDrvCommand {
public:
    TSQLiteCommand();
    ~TSQLiteCommand() override;

    void SetConnection(TDrvConnection* connection) override;
    TSQLiteConnection* SQLiteConnection() const { return connection_lite_; }
    void SetSQL(const std::string& text) override;

    // Throws "Connection is not defined" or "No SQL statement provided"; SQLite errors as
    // ESQLiteError.
    void Prepare() override;
    void Unprepare() override;
    bool IsPrepared() const override { return stmt_ != nullptr; }
    void Execute() override;
    void ExecuteBatch(int iterations, int offset) override;
    // Steps every statement of the text for each batch row.
    virtual void ExecuteStatements();
    // Interrupts a running statement (callable from another thread).
    void Cancel();

    bool GetProp(int id, TDacValue& value) const override;

    // The kind of the text's first statement (outside parentheses).
    void DetectStatementKind();
    // Resets the date and time formats from the connection's DateFormat and TimeFormat.
    void RefreshFormats();
    void BindParams(int row);
    void SetCommandType();
    // Refused: "SQLite does not support stored procedures".
    std::string CreateProcCall(const std::string& name);

    sqlite3_stmt* Statement() const { return stmt_; }
    int LastStepResult() const { return lastStep_; }
    // Set while a record set executes through this command (the command then leaves the
    // after-execute event to the record set).
    void SetRecordSetExecuting(bool on) { recordSetExecuting_ = on; }
    bool PragmaCursor() const { return pragmaCursor_; }

    char DateSeparator() const { return dateSeparator_; }
    const std::string& DateFormatText() const { return dateFormat_; }
    char TimeSeparator() const { return timeSeparator_; }
    const std::string& TimeFormatText() const { return timeFormat_; }

protected:
    std::string ParseSQL(const std::string& text, TParamDescs* params) override;

private:
    // Prepares the statement at the current position of the text.
    void PrepareCurrent();
    int StepWithRetry();
    std::string DateText(TDacDataType type, const TDacValue& value) const;
    // Binds UTF-8 text to parameter `k`: a parameter's own value in place while bindInPlace_
    // is on, any other text as SQLite's copy. A text without a zero byte is bound with its
    // terminator, so that SQLite hands it on (to the tables it writes) without copying it to
    // terminate it.
    int BindText(int k, const std::string& text, bool parameterValue);

    TSQLiteConnection* connection_lite_ = nullptr;
    std::string encoded_;           // the whole text encoded for SQLite
    const char* start_ = nullptr;   // the current statement within encoded_
    const char* tail_ = nullptr;
    int remaining_ = 0;             // bytes from start_; 0: encode again at the next prepare
    bool pragmaCursor_ = false;
    sqlite3_stmt* stmt_ = nullptr;
    int lastStep_ = 0;
    bool recordSetExecuting_ = false;
    // On during a batch that prepared its own statement: the statement is finalized before
    // the parameter values can change, so their texts need no copy.
    bool bindInPlace_ = false;
    char dateSeparator_ = '-';
    std::string dateFormat_ = "yyyy-mm-dd";
    char timeSeparator_ = ':';
    std::string timeFormat_ = "hh:nn:ss";
    // What DateText formats with: the formats above with their own separators, made when
    // the formats are.
    std::string datePattern_ = "yyyy-mm-dd";
    std::string timePattern_ = "hh:nn:ss";
    std::string dateTimePattern_ = "yyyy-mm-dd hh:nn:ss";
};
