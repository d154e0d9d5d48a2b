// USQLiteModule.h — the virtual-table module "LiteModule": its callbacks forward SQLite's
// planning, reading and writing requests to the record sources registered as tables, hand
// condition values over as TVirtualValue records and read field values back into results.
// No exception leaves a callback: failures become SQLite error results with their message.
#pragma once
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "UDrvVirtualData.h"

class TSQLiteConnection;
class TSQLiteModule;
class TSQLiteVirtualTable;

// One open scan of a table. Its record is what SQLite holds; the object owns its filter and
// position, so cursors on one table never share a row.
class TSQLiteVirtualTableCursor {
public:
    explicit TSQLiteVirtualTableCursor(TSQLiteVirtualTable* table);
    TSQLiteVirtualTable* Table() const { return table_; }
    sqlite3_vtab_cursor* Record() { return &record_.base; }
    static TSQLiteVirtualTableCursor* Of(sqlite3_vtab_cursor* record);

    TVirtualConstraint Constraint;
    int64_t Bookmark = -1;   // the record source's position of the current row; -1 end of data

private:
    struct TRecord {
        sqlite3_vtab_cursor base;
        TSQLiteVirtualTableCursor* owner;
    };
    TSQLiteVirtualTable* table_;
    TRecord record_{};
};

// One registered record source and the SQLite table records connected to it.
class TSQLiteVirtualTable {
public:
    // Takes ownership of `data`. Schema and name as normalised by the connection.
    TSQLiteVirtualTable(TSQLiteModule* module, std::unique_ptr<TVirtualData> data, std::string tableName,
                        std::string schemaName);
    virtual ~TSQLiteVirtualTable();
    TSQLiteVirtualTable(const TSQLiteVirtualTable&) = delete;
    TSQLiteVirtualTable& operator=(const TSQLiteVirtualTable&) = delete;

    TSQLiteModule* Module() const { return module_; }
    TVirtualData& Data() { return *data_; }
    const std::string& SchemaName() const { return schemaName_; }
    const std::string& TableName() const { return tableName_; }
    size_t CursorCount() const { return cursors_.size(); }

    // The callbacks' work; each may throw, the module's entry points catch.
    void DeclareTable(sqlite3* db);
    int BestIndex(sqlite3_index_info* info);
    void Filter(TSQLiteVirtualTableCursor& cursor, int planNumber, const char* plan, int argc, sqlite3_value** argv);
    // Reads the field into the result; in an UPDATE, a column the statement does not change
    // is left without a result, and Update then marks its value Unchanged.
    void Column(TSQLiteVirtualTableCursor& cursor, sqlite3_context* ctx, int column);
    void Next(TSQLiteVirtualTableCursor& cursor);
    int Update(int argc, sqlite3_value** argv, sqlite3_int64* rowid);
    TSQLiteVirtualTableCursor* OpenCursor();
    // Closing the last cursor may close the record source, which then writes what it held
    // back. SQLite has no statement left to report a failure of that on, so it is kept and
    // raised by the Sync that ends the statement (or the next one).
    void CloseCursor(TSQLiteVirtualTableCursor* cursor);
    // Raises the failure a cursor's close kept, then writes what the record source holds back.
    void Sync();

    // A table record handed to SQLite; freed by xDisconnect or xDestroy. The record points
    // back here until this object dies.
    sqlite3_vtab* NewRecord();
    void ForgetRecord(sqlite3_vtab* record);
    static TSQLiteVirtualTable* Of(sqlite3_vtab* record);
    // Puts `message` into the record's error text (SQLite frees it).
    static void SetError(sqlite3_vtab* record, const std::string& message);

    // Reads one SQLite value as a record source value; `numeric`: first bring a text to
    // SQLite's numeric affinity, as a comparison with a numeric column does. A new field
    // value of zero bytes is NULL; a condition value stays an (empty) blob, which SQLite
    // orders above every number and text.
    TVirtualValue ReadValue(sqlite3_value* value, bool numeric, bool condition) const;
    void ReadValueInto(TVirtualValue& out, sqlite3_value* value, bool numeric, bool condition) const;

private:
    // Positions the record source on the cursor's row when another cursor moved it.
    void Reposition(TSQLiteVirtualTableCursor& cursor);

    TSQLiteModule* module_;
    std::unique_ptr<TVirtualData> data_;
    std::string tableName_;
    std::string schemaName_;
    std::vector<sqlite3_vtab*> records_;
    std::vector<std::unique_ptr<TSQLiteVirtualTableCursor>> cursors_;
    std::vector<TVirtualValue> updateValues_;
    std::exception_ptr closeFailure_;
};

// The registry of record sources: schema and table names compared without regard to case.
class TSQLiteVirtualTables {
public:
    size_t Count() const { return items_.size(); }
    TSQLiteVirtualTable& operator[](size_t i) { return *items_[i]; }
    TSQLiteVirtualTable* Find(const std::string& schemaName, const std::string& tableName) const;
    void Add(std::unique_ptr<TSQLiteVirtualTable> table) { items_.push_back(std::move(table)); }
    // Frees the table and its record source.
    void Remove(TSQLiteVirtualTable* table);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TSQLiteVirtualTable>> items_;
};

class TSQLiteModule {
public:
    // `connection` is not owned; `customTypes` (not owned, may be null) is handed to every
    // record source when its fields are described.
    TSQLiteModule(TSQLiteConnection* connection, std::string moduleName,
                  const std::vector<std::string>* customTypes = nullptr);
    ~TSQLiteModule();
    TSQLiteModule(const TSQLiteModule&) = delete;
    TSQLiteModule& operator=(const TSQLiteModule&) = delete;

    // Registers the module with the connection's open database; ESQLiteError on failure.
    void RegisterModule();

    TSQLiteConnection& Connection() const { return *connection_; }
    TSQLiteVirtualTables& Tables() { return tables_; }
    const std::string& ModuleName() const { return moduleName_; }
    const std::vector<std::string>& CustomTypes() const;

    // xCreate (`created`) and xConnect: finds the registered table and declares it. A table
    // created inside a transaction joins it: SQLite counts it in without calling xBegin, yet
    // ends it with xCommit or xRollback.
    int ConnectTable(int argc, const char* const* argv, sqlite3_vtab** vtab, char** errMsg, bool created);

private:
    TSQLiteConnection* connection_;
    std::string moduleName_;
    const std::vector<std::string>* customTypes_;
    TSQLiteVirtualTables tables_;
    sqlite3_module record_{};
};
