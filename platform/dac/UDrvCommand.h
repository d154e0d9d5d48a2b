// UDrvCommand.h — the command base of the database-access layer: SQL text, named parameters
// with one value per batch row (parameter arrays), the places of the parameters in the text,
// and the prepare / execute / unprepare cycle that a provider fills in.
// Threads: a command is used by one thread at a time; another thread may only read its cursor
// state (atomic) and cancel it where the provider offers that.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "UDacFieldType.h"
#include "UDacValue.h"

class TDrvConnection;
class TSQLInfo;

enum class TParamDirection : uint8_t { Input, Output, InputOutput, Result };

// One named parameter. Row 0 is the value of a single execution; a batch of n iterations
// reads rows offset … offset + n − 1.
class TParamDesc {
public:
    explicit TParamDesc(std::string name = std::string()) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // None: the binding follows the kind of each value.
    TDacDataType DataType() const { return dataType_; }
    void SetDataType(TDacDataType t) { dataType_ = t; }
    TParamDirection Direction() const { return direction_; }
    void SetDirection(TParamDirection d) { direction_ = d; }

    // The value of batch row `row`; Empty beyond the rows set.
    const TDacValue& Value(size_t row = 0) const;
    void SetValue(const TDacValue& value) { SetValue(0, value); }
    void SetValue(size_t row, const TDacValue& value);
    // The value of batch row `row`, to be set in place (the rows grow to hold it).
    TDacValue& ValueAt(size_t row);
    size_t ArraySize() const { return values_.size(); }
    void SetArraySize(size_t n) { values_.resize(n); }

private:
    std::string name_;
    TDacDataType dataType_ = TDacDataType::None;
    TParamDirection direction_ = TParamDirection::Input;
    std::vector<TDacValue> values_;
};

class TParamDescs {
public:
    size_t Count() const { return items_.size(); }
    TParamDesc& operator[](size_t i) { return *items_[i]; }
    const TParamDesc& operator[](size_t i) const { return *items_[i]; }
    TParamDesc& Add(std::string name);
    // The first parameter of that name, compared without regard to case; null when none.
    TParamDesc* Find(const std::string& name) const;
    // As Find, but throws "Parameter NAME not found".
    TParamDesc& ParamByName(const std::string& name) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TParamDesc>> items_;
};

// One place of a parameter in the statement text.
struct TParamPlace {
    TParamDesc* Param;
    size_t Position;   // byte offset of the parameter in the text to execute
};

enum class TCursorState : uint8_t { Inactive = 0, Prepared = 3, Fetching = 7, Fetched = 10 };
enum class TCommandType : uint8_t { Unknown, NoRows, RowsReturning };
enum class TStatementKind : uint8_t { Unknown, Select, Cursor, Insert, Update, Delete, Create, Drop };

constexpr int prRowsAffected = 9;

class TDrvCommand {
public:
    TDrvCommand();
    virtual ~TDrvCommand();
    TDrvCommand(const TDrvCommand&) = delete;
    TDrvCommand& operator=(const TDrvCommand&) = delete;

    virtual void SetConnection(TDrvConnection* connection) { connection_ = connection; }
    TDrvConnection* Connection() const { return connection_; }

    // Sets the statement text. With ParamCheck on (the default) the parameter list is rebuilt
    // from the ":name" places of the text; otherwise existing parameters are matched by name.
    virtual void SetSQL(const std::string& text);
    const std::string& UserSQL() const { return userSQL_; }
    // The text handed to the server (parameters rewritten).
    const std::string& SQL() const { return sql_; }
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool on) { paramCheck_ = on; }

    TParamDescs& Params() { return params_; }
    std::vector<TParamPlace>& ParamPlaces() { return paramPlaces_; }

    virtual void Prepare() = 0;
    virtual void Unprepare() = 0;
    virtual bool IsPrepared() const = 0;
    // Executes once with the parameter values of row 0.
    virtual void Execute() = 0;
    // Executes `iterations` times with the parameter rows from `offset` on; prepares and
    // unprepares around it when the command was not prepared.
    virtual void ExecuteBatch(int iterations, int offset) = 0;

    virtual TCursorState CursorState() const { return cursorState_; }
    virtual void SetCursorState(TCursorState state) { cursorState_ = state; }
    TCommandType CommandType() const { return commandType_; }
    void SetCommandTypeValue(TCommandType t) { commandType_ = t; }
    TStatementKind StatementKind() const { return statementKind_; }
    void SetStatementKind(TStatementKind kind) { statementKind_ = kind; }

    int BatchIters() const { return batchIters_; }
    int BatchOffset() const { return batchOffset_; }
    int ParamsProcessed() const { return paramsProcessed_; }
    int64_t RowsAffected() const { return rowsAffected_; }

    virtual bool SetProp(int id, const TDacValue& value);
    virtual bool GetProp(int id, TDacValue& value) const;

    // Fires after an execution with its success.
    std::function<void(bool succeeded)> AfterExecute;

protected:
    // Rewrites `text` for the server and fills the parameter places; collects parameters into
    // `params` when it is given.
    virtual std::string ParseSQL(const std::string& text, TParamDescs* params);

    TDrvConnection* connection_ = nullptr;
    std::string userSQL_;
    std::string sql_;
    bool paramCheck_ = true;
    TParamDescs params_;
    std::vector<TParamPlace> paramPlaces_;
    // Atomic: a cancel from another thread reads it while a statement runs.
    std::atomic<TCursorState> cursorState_{TCursorState::Inactive};
    TCommandType commandType_ = TCommandType::Unknown;
    TStatementKind statementKind_ = TStatementKind::Unknown;
    int batchIters_ = 1;
    int batchOffset_ = 0;
    int paramsProcessed_ = 0;
    int64_t rowsAffected_ = 0;
};
