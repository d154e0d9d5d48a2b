// UDataFieldTypeMap.h — turns a data-access field type name ("ftString", "ftFloat") into the
// column type text that a new table of a database kind is proposed with. Text columns take
// the default field type of the settings when one is set.
#pragma once
#include <array>
#include <string>

#include "UStringList.h"

class TDataFieldTypeMap {
public:
    TDataFieldTypeMap();

    // Selects the table of the type's database kind; an unknown kind keeps the current one.
    void SetDBType(const std::string& dbType);
    const std::string& DBType() const { return dbType_; }
    // The column type of a field type name; empty until a kind is selected; the "unknown"
    // row for a type without its own row.
    std::string GetType(const std::string& dataType) const;

private:
    // Access, SQL Server, Oracle, MySQL, DB2, PostgreSQL, SQLite, DBF.
    std::array<TStringList, 8> tables_;
    const TStringList* current_ = nullptr;
    std::string dbType_;
};
