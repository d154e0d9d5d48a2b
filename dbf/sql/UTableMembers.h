// UTableMembers.h — the columns and constraints read from a CREATE TABLE statement: what the
// table-definition parser fills and what creating a table file takes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TColumnInfo {
    std::string Name;          // unquoted
    std::string DataType;      // the type as written, "varchar(254)"
    bool IsAutoIncrement = false;
    std::string DefaultValue;
    int32_t Length = -1;       // from the type's parentheses; -1 when none
    int32_t Scale = -1;
    bool NotNull = false;
};

struct TIndexColumnInfo {
    int32_t ColumnIndex = 0;   // into TTableMembers::Columns
    bool Descending = false;
};

enum TConstraintKind : uint8_t { ckPrimaryKey = 0, ckUnique = 1, ckCheck = 2, ckForeignKey = 3 };

struct TConstraintInfo {
    TConstraintKind Kind = ckPrimaryKey;
    std::string Name;
    std::vector<TIndexColumnInfo> Columns;
};

struct TTableMembers {
    std::vector<TColumnInfo> Columns;
    std::vector<TConstraintInfo> Constraints;
};
