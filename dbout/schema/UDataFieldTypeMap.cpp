#include "UDataFieldTypeMap.h"

#include "UDBKindNames.h"
#include "UDBSettings.h"
#include "UStrUtils.h"

namespace {

const char* const kKinds[8] = {"access", "mssql", "oracle", "mysql", "db2", "postgres", "sqlite", "dbf"};

struct TRow {
    const char* key;
    const char* types[8];
};

// Float columns are proposed with decimals: a bare float or numeric is created with none.
const TRow kRows[] = {
    {"integer", {"integer", "int", "number", "bigint", "integer", "integer", "integer", "integer"}},
    {"largeint", {"number", "bigint", "number", "bigint", "bigint", "bigint", "bigint", "numeric"}},
    {"bytes", {"longbinary", "binary", "blob", "binary", "graphic(127)", "bit(127)", "string", "varchar(254)"}},
    {"boolean", {"yesno", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean", "logical"}},
    {"string", {"text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)", "varchar(255)",
                "varchar(254)"}},
    {"datetime", {"datetime", "datetime", "date", "datetime", "date", "timestamp", "datetime", "datetime"}},
    {"date", {"date", "datetime", "date", "date", "date", "date", "date", "date"}},
    {"time", {"time", "datetime", "date", "time", "time", "time", "time", "datetime"}},
    {"timestamp", {"timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp", "timestamp", "datetime"}},
    {"float", {"number", "float", "number", "float", "double", "numeric", "double", "float(20,6)"}},
    {"blob", {"longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"}},
    {"widestring", {"text(255)", "nvarchar(255)", "nvarchar2(255)", "varchar(255)", "vargraphic(255)", "varchar(255)",
                    "vargraphic(255)", "varchar(254)"}},
    {"memo", {"memo", "varchar(MAX)", "clob", "longtext", "blob", "text", "text", "memo"}},
    {"unknown", {"text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)",
                 "varchar(255)", "varchar(254)"}},
    {"guid", {"", "uniqueidentifier", "", "", "", "", "", ""}},
};

}  // namespace

TDataFieldTypeMap::TDataFieldTypeMap() {
    for (const auto& row : kRows)
        for (size_t k = 0; k < tables_.size(); ++k)
            if (*row.types[k]) tables_[k].Add(std::string(row.key) + "=" + row.types[k]);
}

void TDataFieldTypeMap::SetDBType(const std::string& dbType) {
    dbType_ = dbType;
    const std::string kind = LowerCase(ProviderToDBKind(dbType));
    for (size_t k = 0; k < tables_.size(); ++k)
        if (kind == kKinds[k]) current_ = &tables_[k];
}

std::string TDataFieldTypeMap::GetType(const std::string& dataType) const {
    if (!current_) return {};
    const std::string t = ReplaceAll(LowerCase(dataType), "ft", "");
    if (t == "string" && !TDBImportSettings::DefaultFieldType().empty()) return TDBImportSettings::DefaultFieldType();
    const std::string value = current_->Values(t);
    return value.empty() ? current_->Values("unknown") : value;
}
