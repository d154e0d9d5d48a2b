// UDrvVirtualConnection.h — the in-memory SQLite connection whose tables are record sources:
// it owns the module "LiteModule" and the registry of record sources, attaches a schema per
// source folder and creates each registered table in SQLite before a statement needs it.
// Its command and record set create missing tables first and tell the sources about fetches.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ULiteCollationVirtual.h"
#include "ULiteFunctionVirtual.h"
#include "USQLiteCommand.h"
#include "USQLiteConnection.h"
#include "USQLiteModule.h"
#include "USQLiteRecordSet.h"

// Property id of the table-creation mode (0: every registered table before a statement).
constexpr int prTableCreationMode = 1021;

// A declared type name the connection knows beyond the type map.
struct TVirtualCustomType {
    uint16_t DataType = 0;
    int Length = 0;
    int Scale = 0;
};

class TDrvVirtualConnection : public TSQLiteConnection {
public:
    // Direct engine, private cache, dates as text, database ":memory:".
    TDrvVirtualConnection();
    ~TDrvVirtualConnection() override;

    // Opens the database, then registers the module; on failure disconnects and rethrows.
    void Connect(const std::string& connectString) override;
    // Drops every created table (last first), frees every registration and closes.
    void Disconnect() override;
    // 1021 TableCreationMode; only mode 0 is supported (other values: Exception).
    bool SetProp(int id, const TDacValue& value) override;
    bool GetProp(int id, TDacValue& value) const override;

    std::unique_ptr<TDrvCommand> CreateCommand() override;
    std::unique_ptr<TDrvRecordSet> CreateRecordSet() override;

    // Adds a record source under schema and name (the registry owns it from then on).
    // Throws "Table name cannot be empty" and EVirtualQueryError "Table %s already registered".
    void RegisterVirtualTable(const std::string& schema, const std::string& tableName,
                              std::unique_ptr<TVirtualData> data);
    // Attaches an in-memory database named `schemaName` once per key.
    void AttachSchema(const std::string& schemaKey, const std::string& schemaName);
    // Creates the registered table in SQLite; EVirtualQueryError "Table %s is not found".
    void CreateVirtualTable(const std::string& schema, const std::string& tableName);
    // Drops the table from SQLite and frees its registration; an unknown table is ignored.
    void DropVirtualTable(const std::string& schema, const std::string& tableName);
    TSQLiteVirtualTables* GetVirtualTables() { return module_ ? &module_->Tables() : nullptr; }
    bool GetCustomType(const std::string& typeName, TVirtualCustomType& type) const;
    // Creates the registered tables not created yet (run before every statement).
    void CreateTablesForStatement();

    int TableCreationMode() const { return tableCreationMode_; }
    int CreatedCount() const { return createdCount_; }
    bool AllCreated() const { return allCreated_; }
    TSQLiteModule& Module() { return *module_; }
    TSQLiteFunctionManager& FunctionManager() { return *functions_; }
    TSQLiteCollationManager& CollationManager() { return *collations_; }

    // A schema name: empty for "main" in any case, else quoted when it needs it.
    std::string NormalizeSchema(const std::string& schema) const;
    // "schema.name", or the name alone without a schema.
    static std::string FullName(const std::string& schema, const std::string& name);

protected:
    void RegisterFunctions() override;
    void RegisterDefaultCollations(bool on) override;

private:
    // Runs a statement of the connection's own, outside the creation of tables.
    void ExecInternal(const std::string& sql);

    std::unique_ptr<TSQLiteModule> module_;
    std::unique_ptr<TSQLiteFunctionManager> functions_;
    std::unique_ptr<TSQLiteCollationManager> collations_;
    std::set<std::string> attachedSchemas_;
    std::map<std::string, TVirtualCustomType> customTypes_;
    std::vector<std::string> customTypeNames_;
    int tableCreationMode_ = 0;
    int createdCount_ = 0;
    bool allCreated_ = false;
    bool moduleRegistered_ = false;
    bool creating_ = false;
};

class TDrvVirtualCommand : public TSQLiteCommand {
public:
    // Both create the connection's missing tables first: a statement naming a table can be
    // prepared only once the table exists.
    void Prepare() override;
    void ExecuteStatements() override;
};

class TDrvVirtualRecordSet : public TSQLiteRecordSet {
public:
    void Prepare() override;
    void Open() override;
    // Every record source hears RecordSetOpened(true) and loses its local indexes first.
    void Reopen() override;

protected:
    std::unique_ptr<TDrvCommand> CreateCommand() override;
    void BeforeFetch() override;
    void AfterFetch() override;
    int GetDBType(const std::string& name, int& length, int& scale) const override;
    int GetDBTypeOfStorageClass(int storageClass) const override;
    int UnknownDBType() const override;
    TDacDataType DataTypeOfDBType(int code) const override;

private:
    TDrvVirtualConnection* VirtualConnection() const;
    template <class F> void ForEachSource(F f);
    bool reopening_ = false;
};
