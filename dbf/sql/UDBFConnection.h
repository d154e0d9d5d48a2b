// UDBFConnection.h — the provider "DBF": a folder of DBF files as a database. The connection
// is the in-memory SQL engine whose tables are the folder's files (set up on first use);
// its command performs table DDL on the files itself and runs the rest through the engine,
// setting up a table a statement names and trying again. Also the record set, the
// transaction over the table files, the metadata listings and the connection options.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UDBFEngineData.h"
#include "UDrvMetaData.h"
#include "UDrvTransaction.h"
#include "UDrvVirtualConnection.h"

// Property ids of the DBF connection's options.
constexpr int prDBFCollatingSequence = 2001;
constexpr int prDBFDirect = 2002;
constexpr int prDBFFormat = 2003;
constexpr int prDBFCodePage = 2004;
constexpr int prDBFConnectMode = 2005;
constexpr int prDBFIndexOnReading = 2006;
constexpr int prDBFIgnoreDataErrors = 2008;
constexpr int prDBFIgnoreMetadataErrors = 2009;
constexpr int prDBFIdentifierCase = 2010;
constexpr int prDBFAllFieldsAsNullable = 2011;
// Not the connection's own: the process-wide IgnoreIndexErrors flag.
constexpr int prDBFIgnoreIndexErrors = 2012;

// One table of the folder.
struct TDBFTable {
    std::string TableName;   // as listed (upper case) or as a statement wrote it
    std::string FileName;    // the file name in the folder, or a full path
    bool Created = false;    // the record source is registered and the engine's table exists
    TDBFData* Data = nullptr;  // owned by the engine's registry once created
};

class TDBFConnection : public TDrvVirtualConnection {
public:
    TDBFConnection();
    ~TDBFConnection() override;

    // Direct mode only: checks the folder ("\"%s\" is not a valid path"), lists its DBF
    // files and opens the in-memory engine. Without Direct: "ODBC mode is not available on
    // this platform".
    void Connect(const std::string& connectString) override;
    // Closes the tables (CloseTables), then the engine; raises a failure of the first after
    // disconnecting anyway.
    void Disconnect() override;
    bool SetProp(int id, const TDacValue& value) override;
    bool GetProp(int id, TDacValue& value) const override;
    const std::vector<TDacOption>& Options() const override;
    std::unique_ptr<TDrvCommand> CreateCommand() override;
    std::unique_ptr<TDrvRecordSet> CreateRecordSet() override;
    std::unique_ptr<TDrvTransaction> CreateTransaction() override;
    std::unique_ptr<TDrvMetaData> CreateMetaData() override;
    std::string ServerVersion() const override { return "Direct access"; }
    std::string ClientVersion() const override { return "Direct access"; }

    // The folder, without a trailing path delimiter.
    const std::string& Path() const { return path_; }
    TDBFDataOptions DataOptions() const;
    TDBFFormat DBFFormat() const { return options_.DBFFormat; }
    TDBFConnectMode ConnectMode() const { return options_.ConnectMode; }
    TDBFIdentifierCase IdentifierCase() const { return options_.IdentifierCase; }

    std::vector<TDBFTable>& Tables() { return tables_; }
    // Table names here are bare (see BareTableName); lookups ignore case.
    // The listed table of that name, or null.
    TDBFTable* FindTable(const std::string& bare);
    // Finds the table, or adds a file of that name found in the folder, and sets it up;
    // null when there is neither. A name that could leave the folder is refused first
    // (CheckTableName). A table that cannot be set up is removed from the list and the error
    // propagates; the other tables stay usable.
    TDBFTable* AcquireTable(const std::string& bare);
    // Sets a table up unless it is.
    void InitTable(TDBFTable& table);
    // Drops the engine's table and the listing entry; an unknown name does nothing.
    void DeleteTable(const std::string& bare);
    // A table name as a statement writes it, made bare: the folder in front ("folder.name"
    // or "folder/name", the folder quoted or not) dropped, then one pair of enclosing quotes.
    std::string BareTableName(const std::string& name) const;
    // The name without the folder in front (as BareTableName), its quotes left alone.
    std::string WithoutFolder(const std::string& name) const;
    // Writes and closes the file of every table set up (each opens again when next used);
    // raises the first failure after trying them all. Disconnect does it too.
    void CloseTables();

    // File-level transactions over the tables set up (tables set up later join).
    void StartFileTransaction();
    void CommitFileTransaction();
    void RollbackFileTransaction();
    bool InFileTransaction() const { return inFileTransaction_; }

private:
    void ListFolder();

    std::string database_;
    std::string path_;
    std::string collatingSequence_;
    bool direct_ = false;
    TDBFDataOptions options_;
    std::vector<TDBFTable> tables_;
    bool inFileTransaction_ = false;
};

// What a statement does to the files.
enum TDBFTableAction { taNone, taCreate, taDrop, taPack, taZap, taReindex, taAlter, taCreateIndex, taDropIndex };

class TDBFDirectCommand : public TDrvVirtualCommand {
public:
    void SetSQL(const std::string& text) override;
    void Prepare() override;
    void Unprepare() override;
    bool IsPrepared() const override;
    void ExecuteStatements() override;

    TDBFTableAction TableAction() const { return action_; }
    const std::string& TableName() const { return tableName_; }
    // Reads the statement: the DDL kind and its table (taNone for other statements).
    void ReadStatement();

private:
    TDBFConnection* DBFConnection() const;
    // Runs `step`, setting up a table SQLite reports missing and trying again while each
    // retry sets up a table not tried before.
    template <class F> void WithRetry(F step);
    void PerformDDL();

    TDBFTableAction action_ = taNone;
    bool read_ = false;
    bool ddlPrepared_ = false;
    std::string tableName_;
    bool packMemo_ = false, packDbf_ = false;
};

class TDBFDirectRecordSet : public TDrvVirtualRecordSet {
public:
    bool SetProp(int id, const TDacValue& value) override;
    bool GetProp(int id, TDacValue& value) const override;

protected:
    std::unique_ptr<TDrvCommand> CreateCommand() override;
};

// Transactions on the table files of the DBF connections it spans.
class TDBFDirectTransaction : public TDrvTransaction {
public:
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void Savepoint(const std::string&) override { throw Exception("Savepoints are not supported"); }
    void ReleaseSavepoint(const std::string&) override { throw Exception("Savepoints are not supported"); }
    void RollbackToSavepoint(const std::string&) override { throw Exception("Savepoints are not supported"); }
};

class TDBFMetaData : public TDrvMetaData {
protected:
    std::vector<std::string> MetaDataKinds() const override;
    void GetData(const std::string& kind, const TRestrictions& restrictions, TMemData& data) override;
};

// Registers the provider "DBF" with the provider registry (once; later calls do nothing).
void RegisterDBFProvider();
