// ULiteFunctionVirtual.h — functions the program supplies to SQL run through a SQLite
// connection: one description per name and argument count, registered with SQLite, whose
// arguments arrive as TDacValue and whose result goes back in the column's storage class.
// A failure inside a function ends the statement with the function's message.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "UDacValue.h"

class TSQLiteConnection;

using TLiteFunctionArgs = std::vector<TDacValue>;

class TCustomLiteFunctionDesc {
public:
    // `argumentCount` -1 takes any number of arguments. The connection is not owned.
    TCustomLiteFunctionDesc(TSQLiteConnection* connection, int argumentCount, std::string name);
    virtual ~TCustomLiteFunctionDesc() = default;
    TCustomLiteFunctionDesc(const TCustomLiteFunctionDesc&) = delete;
    TCustomLiteFunctionDesc& operator=(const TCustomLiteFunctionDesc&) = delete;

    const std::string& FunctionName() const { return name_; }
    int ArgumentCount() const { return argumentCount_; }
    // Text crosses as UTF-8 (SQLITE_UTF8); in ANSI mode the stored bytes pass unconverted
    // and are decoded here.
    int TextEncoding() const { return SQLITE_UTF8; }
    TSQLiteConnection* Connection() const { return connection_; }
    // True for a scalar function, false for an aggregate.
    virtual bool IsScalar() const = 0;

    // Registers with the connection's open database (nothing while it is closed).
    void RegisterFunction();
    // Removes the function from the open database.
    void UnregisterFunction();

    // Scalar call, aggregate step and aggregate end; may throw.
    virtual void DoFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) = 0;
    virtual void DoStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) = 0;
    virtual void DoFinal(sqlite3_context* ctx) = 0;

    // One value per argument: integer, float, text (UTF-8), bytes or Null. Throws "Unknown
    // data type" for any other SQLite type.
    TLiteFunctionArgs ReadArguments(int argc, sqlite3_value** argv) const;
    // Hands `result` to SQLite in the storage class of its kind ("Unknown data type" when it
    // has none).
    void SetResult(sqlite3_context* ctx, const TDacValue& result) const;

private:
    TSQLiteConnection* connection_;
    int argumentCount_;
    std::string name_;
};

class TLiteFunctionDesc : public TCustomLiteFunctionDesc {
public:
    using TScalar = std::function<TDacValue(const TLiteFunctionArgs&)>;
    using TStep = std::function<void(const TLiteFunctionArgs&)>;
    using TFinal = std::function<TDacValue()>;

    // A scalar function.
    TLiteFunctionDesc(TSQLiteConnection* connection, TScalar scalar, int argumentCount, std::string name);
    // An aggregate function (no state per group of its own: the step and final callables keep it).
    TLiteFunctionDesc(TSQLiteConnection* connection, TStep step, TFinal final, int argumentCount, std::string name);

    bool IsScalar() const override { return bool(scalar_); }
    void DoFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) override;
    void DoStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) override;
    void DoFinal(sqlite3_context* ctx) override;

private:
    TScalar scalar_;
    TStep step_;
    TFinal final_;
};

class TSQLiteFunctionManager {
public:
    explicit TSQLiteFunctionManager(TSQLiteConnection* connection) : connection_(connection) {}
    virtual ~TSQLiteFunctionManager();
    TSQLiteFunctionManager(const TSQLiteFunctionManager&) = delete;
    TSQLiteFunctionManager& operator=(const TSQLiteFunctionManager&) = delete;

    // A description of this manager's kind, added with AddFunctionDesc.
    TCustomLiteFunctionDesc& RegisterFunction(const std::string& name, int argumentCount,
                                              TLiteFunctionDesc::TScalar scalar);
    // Replaces a description of the same name (exact) and argument count, registers the new one.
    TCustomLiteFunctionDesc& AddFunctionDesc(std::unique_ptr<TCustomLiteFunctionDesc> desc);
    void RemoveFunctionDesc(TCustomLiteFunctionDesc* desc);
    TCustomLiteFunctionDesc* FindFunctionDesc(const std::string& name, int argumentCount) const;
    size_t Count() const { return descs_.size(); }
    // Unregisters every description when connected, then frees them all.
    void UnregisterAll();
    // Registers every description again (after a connect).
    void RegisterAll();

protected:
    // The description class of this manager; descendants give their own.
    virtual std::unique_ptr<TCustomLiteFunctionDesc> CreateFunctionDesc(const std::string& name, int argumentCount,
                                                                        TLiteFunctionDesc::TScalar scalar);

private:
    TSQLiteConnection* connection_;
    std::vector<std::unique_ptr<TCustomLiteFunctionDesc>> descs_;
};
