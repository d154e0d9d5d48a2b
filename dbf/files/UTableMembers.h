// UTableMembers.h — the columns and constraints of a CREATE TABLE statement, as the table
// definition parser fills them and the table-file objects create or alter tables from them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TColumnInfo {
    std::string Name;
    // The type as written: "CHAR", "numeric(12,2)", "varchar(254)"; a length and scale in
    // parentheses take the place of Length and Scale.
    std::string TypeName;
    bool IsAutoIncrement = false;
    int32_t Length = 0;  // 0 or below: none given
    int32_t Scale = -1;  // below 0: none given
    bool NotNull = false;
    std::string DefaultValue;
};

struct TIndexColumnInfo {
    int32_t FieldNo = 0;  // counted from 0
    std::string Name;
    bool Descending = false;
};

// Kind 0: primary key or an index of CREATE INDEX (the only kind that makes an index).
enum TConstraintKind { ckIndex = 0, ckUnique = 1, ckCheck = 2, ckForeignKey = 3 };

struct TConstraintInfo {
    int32_t Kind = ckIndex;
    std::string Name;
    std::vector<TIndexColumnInfo> Columns;
    std::string Expression;  // of a CHECK constraint
};

struct TTableMembers {
    std::vector<TColumnInfo> Columns;
    std::vector<TConstraintInfo> Constraints;
};
