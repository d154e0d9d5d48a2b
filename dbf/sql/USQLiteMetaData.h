// USQLiteMetaData.h — metadata listings of a SQLite database (tables, columns, indexes and
// their columns, constraints and their columns) from sqlite_master and the table-info
// PRAGMAs, and the parser that reads a CREATE TABLE statement into its columns and
// constraints.
#pragma once
#include "UDrvMetaData.h"
#include "UTableMembers.h"

class TSQLiteMetaData : public TDrvMetaData {
public:
    // Reads the column list of a CREATE TABLE statement into `members` (both lists cleared
    // first). Types are split into name, length and scale ("varchar(254)" → "varchar", 254;
    // Length 0 and Scale -1 when none is written). Constraints are named after `tableName`
    // ("pk_orders", "u_orders_a_b"); a primary key has the kind ckIndex.
    static void ParseTableMembers(const std::string& sql, const std::string& tableName, TTableMembers& members);

protected:
    std::vector<std::string> MetaDataKinds() const override;
    void GetData(const std::string& kind, const TRestrictions& restrictions, TMemData& data) override;

private:
    void GetTables(const TRestrictions& r, TMemData& data);
    void GetColumns(const TRestrictions& r, TMemData& data);
    void GetIndexes(const TRestrictions& r, TMemData& data);
    void GetIndexColumns(const TRestrictions& r, TMemData& data);
    void GetConstraints(const TRestrictions& r, TMemData& data, bool columns);
    TMemData Query(const std::string& sql);
};
