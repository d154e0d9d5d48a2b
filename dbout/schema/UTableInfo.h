// UTableInfo.h — the plain description of a table (TDBTableInfo; the data-access layer has its
// own TTableInfo) and of one field: what the dictionary
// reads from a database and what the table creator turns into CREATE statements.
#pragma once
#include <cstdint>
#include <string>

#include "UObject.h"
#include "UStringList.h"

class TDBTableInfo : public TObject {
public:
    std::string Schema, TableName;
    TStringList Columns;      // column names in order
    TStringList Types;        // column = type text
    TStringList NotNulls;     // column = flag
    TStringList PrimaryKeys;  // column = flag
    TStringList AutoIncs;     // column = flag
    TStringList Defaults;     // column = default value
    TStringList Indexes;      // index name = its columns joined by ","
    TStringList Uniques;      // index name = "UNIQUE" / "NON_UNIQUE"; column = "No"
};

class TFieldInfo : public TObject {
public:
    std::string Name, Type;
    uint8_t NotNull = 0, PrimaryKey = 0, AutoIncrement = 0;
    std::string DefaultValue;
};

// A flag text read as a boolean: "-1", "1", "True", "Yes" (any case) are true.
bool FlagIsTrue(const std::string& flag);
