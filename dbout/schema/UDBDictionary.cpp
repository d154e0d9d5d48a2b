#include "UDBDictionary.h"

#include "UDBHelper.h"
#include "UDBKindNames.h"
#include "UDBObjectFactory.h"
#include "UDacConnection.h"
#include "UDrvConnection.h"
#include "UDrvMetaData.h"
#include "UDrvRecordSet.h"
#include "UException.h"
#include "ULog.h"
#include "URttiUtil.h"
#include "UStrUtils.h"

std::string MetaText(const TMemData& data, size_t row, const std::string& field) {
    const int i = data.FieldIndex(field);
    if (i < 0 || row >= data.Rows.size() || size_t(i) >= data.Rows[row].size()) return std::string();
    return data.Rows[row][size_t(i)].AsString();
}

TDBDictionary::TDBDictionary() = default;

TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TDacConnection* connection) {
    connection_ = connection;
    helper_.reset();
    if (!connection_) return;
    const std::string name = MakeDBClassName(connection_->ProviderName(), "DBHelper");
    helper_ = TRttiUtil::IsRegistered(name) ? CreateObjectAs<TDBHelper>(name) : std::make_unique<TDBHelper>();
}

TDBHelper& TDBDictionary::Helper() const {
    if (!helper_) throw Exception("TDBDictionary: no connection");
    return *helper_;
}

std::string TDBDictionary::GetProviderName() const { return connection_ ? connection_->ProviderName() : std::string(); }

bool TDBDictionary::SupportsSchema() const {
    const std::string p = LowerCase(GetProviderName());
    return p != "access" && p != "sqlite" && p != "dbf";
}

std::string TDBDictionary::GetDatabase() const { return connection_ ? connection_->Database() : std::string(); }

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const {
    return Helper().GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectAllSql(const std::string& schema, const std::string& table) const {
    return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) const {
    return "select count(1) from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) {
    return "drop table " + GetQualifiedName(schema, table);
}

bool TDBDictionary::NeedQueryRecCount(const std::string& sql) const { return Helper().NeedQueryRecCount(sql); }

TMemData TDBDictionary::ReadMetaData(const std::string& kind, const std::string& schema, const std::string& table) {
    if (!connection_) throw Exception("TDBDictionary: no connection");
    auto meta = connection_->Driver().CreateMetaData();
    meta->SetConnection(&connection_->Driver());
    return meta->GetMetaData(kind, {"TABLE_SCHEMA=" + NormalizeName(schema), "TABLE_NAME=" + NormalizeName(table)});
}

TStringList TDBDictionary::GetFieldNames(const std::string& schema, const std::string& table) {
    TStringList names;
    if (!connection_) return names;
    std::string sql;
    try {
        sql = GetSelectAllSql(schema, table) + " where 1=0";
        TLog::GlobalLogger().Info("TDBDictionary.GetFieldNames: " + sql);
        auto rs = connection_->Driver().CreateRecordSet();
        rs->SetConnection(&connection_->Driver());
        rs->SetFetchAll(false);
        rs->SetRowsPerFetch(1);
        rs->SetSQL(sql);
        rs->Open();
        for (const auto& f : rs->Fields()) names.Add(f.Name);
        rs->Close();
    } catch (const std::exception&) {
        // What was read so far is the answer.
    }
    return names;
}

namespace {

// The type text of a "Columns" row: "type(precision,scale)" for decimals, "type(length)" for
// the types whose size is a length; the table info also sizes varchar2 and writes -1 as MAX.
std::string TypeText(const TMemData& data, size_t row, bool forTableInfo) {
    const std::string type = LowerCase(MetaText(data, row, "DATA_TYPE"));
    if (type == "decimal" || type == "numeric")
        return type + "(" + MetaText(data, row, "DATA_PRECISION") + "," + MetaText(data, row, "DATA_SCALE") + ")";
    std::string length = MetaText(data, row, "DATA_LENGTH");
    if (!forTableInfo) {
        for (const char* t : {"varchar", "nvarchar", "char", "nchar", "vargraphic", "varbinary"})
            if (type == t) return type + "(" + length + ")";
        return type;
    }
    for (const char* t : {"varchar", "nvarchar", "varchar2", "nvarchar2", "vargraphic", "varbinary"})
        if (type == t) return type + "(" + (length == "-1" ? std::string("MAX") : length) + ")";
    if (type == "char" || type == "nchar") return type + "(" + length + ")";
    return type;
}

}  // namespace

TStringList TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    TLog::GlobalLogger().Info("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
    TStringList types;
    const TMemData data = ReadMetaData("Columns", schema, table);
    for (size_t r = 0; r < data.Rows.size(); ++r)
        types.SetValue(MetaText(data, r, "COLUMN_NAME"), TypeText(data, r, false));
    return types;
}

void TDBDictionary::ReadColumns(const std::string& schema, const std::string& table, TDBTableInfo& info) {
    const TMemData data = ReadMetaData("Columns", schema, table);
    for (size_t r = 0; r < data.Rows.size(); ++r) {
        const std::string name = MetaText(data, r, "COLUMN_NAME");
        info.Columns.Add(name);
        info.Types.SetValue(name, TypeText(data, r, true));
        info.NotNulls.SetValue(name, MetaText(data, r, "NULLABLE") == "0" ? "-1" : "0");
        info.Uniques.SetValue(name, "No");
        info.Defaults.SetValue(name, MetaText(data, r, "DEFAULT_VALUE"));
    }
}

void TDBDictionary::ReadIndexes(const std::string& schema, const std::string& table, TDBTableInfo& info) {
    const TMemData indexes = ReadMetaData("Indexes", schema, table);
    for (size_t r = 0; r < indexes.Rows.size(); ++r) {
        const int u = indexes.FieldIndex("UNIQUE");
        bool unique = false;
        if (u >= 0 && !indexes.Rows[r][size_t(u)].IsNull()) {
            try {
                unique = indexes.Rows[r][size_t(u)].AsBoolean();
            } catch (const Exception&) {
                unique = false;
            }
        }
        info.Uniques.SetValue(MetaText(indexes, r, "INDEX_NAME"), unique ? "UNIQUE" : "NON_UNIQUE");
    }
    const TMemData columns = ReadMetaData("IndexColumns", schema, table);
    for (size_t r = 0; r < columns.Rows.size(); ++r) {
        const std::string index = MetaText(columns, r, "INDEX_NAME");
        const std::string list = info.Indexes.Values(index);
        info.Indexes.SetValue(index, (list.empty() ? "" : list + ",") + MetaText(columns, r, "COLUMN_NAME"));
    }
}

void TDBDictionary::ReadKeys(const std::string&, const std::string&, TDBTableInfo&) {}

std::unique_ptr<TDBTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    TLog::GlobalLogger().Info("TDBDictionary.GetTableInfo: " + schema + "." + table);
    auto info = std::make_unique<TDBTableInfo>();
    info->Schema = schema;
    info->TableName = table;
    ReadColumns(schema, table, *info);
    ReadIndexes(schema, table, *info);
    ReadKeys(schema, table, *info);
    return info;
}

TStringList TDBDictionary::GetUniqueKeys(const std::string& schema, const std::string& table) {
    TDBTableInfo info;
    ReadIndexes(schema, table, info);
    TStringList keys;
    for (int i = 0; i < info.Uniques.Count(); ++i) {
        if (info.Uniques.ValueFromIndex(i) != "UNIQUE") continue;
        const std::string columns = info.Indexes.Values(info.Uniques.Names(i));
        if (!columns.empty() && columns.find(',') == std::string::npos) keys.Add(columns);
    }
    return keys;
}

TStringList TDBDictionary::GetTables(const std::string&) { return {}; }

TStringList TDBDictionary::GetViews(const std::string&) { return {}; }

TStringList TDBDictionary::ReadTableNames(const std::string& schema, const std::string& type) {
    if (!Connection()) throw Exception("TDBDictionary: no connection");
    auto meta = Connection()->Driver().CreateMetaData();
    meta->SetConnection(&Connection()->Driver());
    const TMemData data = meta->GetMetaData(
        "Tables", {"TABLE_CATALOG=" + GetDatabase(), "TABLE_SCHEMA=" + NormalizeName(schema), "TABLE_TYPE=" + type});
    TStringList names;
    for (size_t r = 0; r < data.Rows.size(); ++r)
        if (SameText(MetaText(data, r, "TABLE_TYPE"), type)) names.Add(MetaText(data, r, "TABLE_NAME"));
    return names;
}

std::string TDacDBDictionary::GetConnectionText() const {
    if (!Connection()) return std::string();
    const TDacConnection& c = *Connection();
    std::string text = c.Username().empty() ? std::string() : c.Username() + "@";
    if (!c.Server().empty()) text += c.Server() + ":";
    if (c.Port() > 0) text += std::to_string(c.Port()) + ":";
    text += c.Database();
    if (!text.empty() && text.back() == ':') text.pop_back();
    return text;
}

TStringList TDacDBDictionary::GetTables(const std::string& schema) { return ReadTableNames(schema, "TABLE"); }

TStringList TDacDBDictionary::GetViews(const std::string& schema) { return ReadTableNames(schema, "VIEW"); }
