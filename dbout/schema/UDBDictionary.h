// UDBDictionary.h — what the database behind one connection says about itself: schemas,
// tables and views, a table's columns with their type texts, its indexes and unique keys, and
// the SQL texts that select, count or drop a table. TDBDictionary reads columns and indexes
// from the metadata listings; TDacDBDictionary adds the table and view lists.
#pragma once
#include <memory>
#include <string>

#include "UObject.h"
#include "UStringList.h"
#include "UTableInfo.h"

class TDacConnection;
class TDBHelper;
struct TMemData;

class TDBDictionary : public TObject {
public:
    TDBDictionary();
    ~TDBDictionary() override;
    TDBDictionary(const TDBDictionary&) = delete;
    TDBDictionary& operator=(const TDBDictionary&) = delete;

    // Binds the connection (not owned) and makes the helper of its provider (a plain helper
    // when the kind has none registered).
    void SetConnection(TDacConnection* connection);
    TDacConnection* Connection() const { return connection_; }
    TDBHelper& Helper() const;

    // Written by the database tree, read by the Create Table dialog.
    const std::string& CurrentSchema() const { return currentSchema_; }
    void SetCurrentSchema(const std::string& value) { currentSchema_ = value; }
    const std::string& SelectedTableName() const { return selectedTableName_; }
    void SetSelectedTableName(const std::string& value) { selectedTableName_ = value; }

    // "Indexes" (index = "UNIQUE"/"NON_UNIQUE") and "IndexColumns" (index = its columns
    // joined by ",") into `info`.
    virtual void ReadIndexes(const std::string& schema, const std::string& table, TDBTableInfo& info);
    virtual void ReadKeys(const std::string& schema, const std::string& table, TDBTableInfo& info);
    virtual std::string NormalizeName(const std::string& name) const { return name; }
    virtual std::string GetConnectionText() const { return std::string(); }
    virtual TStringList GetSchemas() { return {}; }
    virtual std::string GetDefaultSchema() { return std::string(); }
    virtual TStringList GetTables(const std::string& schema);
    virtual TStringList GetViews(const std::string& schema);
    // column = type text ("decimal(p,s)", "varchar(n)", or the type alone), from "Columns".
    virtual TStringList GetDBFieldTypes(const std::string& schema, const std::string& table);
    // Columns, then indexes, then keys.
    virtual std::unique_ptr<TDBTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
    // The columns of single-column unique indexes.
    virtual TStringList GetUniqueKeys(const std::string& schema, const std::string& table);
    // "drop table " + the qualified name.
    virtual std::string GetDropTableSql(const std::string& schema, const std::string& table);

    std::string GetProviderName() const;
    // False for the providers "access", "sqlite" and "dbf" (any case).
    bool SupportsSchema() const;
    std::string GetDatabase() const;
    std::string GetSelectAllSql(const std::string& schema, const std::string& table) const;
    std::string GetCountSql(const std::string& schema, const std::string& table) const;
    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
    // The names of the table's fields from an empty select; an error leaves the list as far
    // as it got and is not reported.
    TStringList GetFieldNames(const std::string& schema, const std::string& table);
    bool NeedQueryRecCount(const std::string& sql) const;

protected:
    // The listing of `kind` restricted to the table (TABLE_SCHEMA and TABLE_NAME through
    // NormalizeName). Errors propagate.
    TMemData ReadMetaData(const std::string& kind, const std::string& schema, const std::string& table);
    // Adds name, type, not-null flag, unique flag "No" and default of every column.
    void ReadColumns(const std::string& schema, const std::string& table, TDBTableInfo& info);
    // "Tables" with TABLE_CATALOG = the database and TABLE_TYPE = `type`: the names.
    TStringList ReadTableNames(const std::string& schema, const std::string& type);

private:
    TDacConnection* connection_ = nullptr;
    std::unique_ptr<TDBHelper> helper_;
    std::string currentSchema_, selectedTableName_;
};

// Table and view lists and the connection text.
class TDacDBDictionary : public TDBDictionary {
public:
    // User "@", server ":", port ":" and database, empty parts left out (a DBF folder: its path).
    std::string GetConnectionText() const override;
    TStringList GetTables(const std::string& schema) override;
    TStringList GetViews(const std::string& schema) override;
};

// The text of a field of a metadata row; empty for a missing field or a null value.
std::string MetaText(const TMemData& data, size_t row, const std::string& field);
