#include "UDBFieldTypeMap.h"

#include "UDBKindNames.h"
#include "UDBObjectFactory.h"
#include "UException.h"
#include "ULog.h"
#include "UStrUtils.h"

namespace {

const char* const kNeutral[] = {"char", "nchar", "varchar", "nvarchar", "blob", "clob", "nclob", "raw",
                                "bigint", "int", "bit", "xml", "date", "time", "datetime", "timestamp",
                                "real", "double", "decimal", "float", "numeric", "money", "other"};

// "a=b" entries; a bare name maps to itself.
TStringList SourceList(std::initializer_list<const char*> entries) {
    TStringList list;
    for (std::string e : entries) list.Add(e.find('=') == std::string::npos ? e + "=" + e : e);
    return list;
}

// The whole neutral vocabulary, unchanged but for the given entries.
TStringList DestList(std::initializer_list<const char*> changes) {
    TStringList list;
    for (const char* n : kNeutral) list.Add(std::string(n) + "=" + n);
    for (std::string c : changes) {
        const size_t eq = c.find('=');
        list.SetValue(c.substr(0, eq), c.substr(eq + 1));
    }
    return list;
}

std::string KindOf(const std::string& type) { return LowerCase(ProviderToDBKind(type)); }

bool IsNumber(const std::string& text) {
    int n = 0;
    return TryStrToInt(text, n);
}

// The number between the parentheses of a type; -1 when none.
int SizeNumber(const std::string& type) {
    const size_t open = type.find('('), close = type.find(')');
    int n = -1;
    if (open == std::string::npos || close == std::string::npos || close < open) return -1;
    return TryStrToInt(type.substr(open + 1, close - open - 1), n) ? n : -1;
}

}  // namespace

TDBFieldTypeMap::TDBFieldTypeMap() {
    const TStringList sqliteAndDbf =
        SourceList({"integer=bigint", "int=bigint", "tinyint=int", "numeric", "real", "float", "decimal", "nvarchar",
                    "nchar", "varchar", "char", "date", "datetime", "text=clob", "ntext=nclob", "clob", "blob",
                    "boolean=bit", "bit"});
    sourceLists_ = {
        {"access", SourceList({"varchar=nvarchar", "longchar=nclob", "byte=int", "integer=bigint", "counter=bigint",
                               "real", "double", "numeric", "currency=money", "guid=varchar", "datetime", "date",
                               "time", "timestamp", "bit", "longbinary=blob", "binary=raw"})},
        {"mssql", SourceList({"bigint", "binary=raw", "bit", "char", "date", "datetime", "decimal", "float",
                              "image=blob", "int", "money", "nchar", "ntext=nclob", "numeric", "nvarchar",
                              "nvarchar(max)=nclob", "real", "smalldatetime=datetime", "smallint=int",
                              "smallmoney=money", "sql_variant=other", "text=clob", "timestamp=varchar",
                              "tinyint=int", "uniqueidentifier=varchar", "varbinary=blob", "varbinary(max)=blob",
                              "varchar", "varchar(max)=clob", "xml"})},
        {"oracle", SourceList({"binary_double=double", "binary_float=float", "long=blob", "long raw=clob", "blob",
                               "clob", "nclob", "char", "nchar", "varchar2=varchar", "nvarchar2=nvarchar",
                               "date=datetime", "timestamp", "number=decimal", "raw"})},
        {"mysql", SourceList({"bigint", "binary=raw", "bit", "blob", "bool=bit", "boolean=bit", "char=nchar", "date",
                              "datetime", "decimal", "double", "enum=nvarchar", "float", "int", "longblob=blob",
                              "longtext=nclob", "mediumblob=blob", "mediumint=int", "mediumtext=nclob", "numeric",
                              "real", "set=int", "smallint=int", "text=nclob", "time", "timestamp",
                              "tinyblob=blob", "tinyint=int", "tinytext=nclob", "varbinary=raw",
                              "varchar=nvarchar", "year=int"})},
        {"db2", SourceList({"smallint=int", "integer=int", "bigint", "decimal", "real", "double", "character=char",
                            "varchar", "graphic=nvarchar", "vargraphic=nvarchar", "date", "time", "timestamp", "blob",
                            "clob", "dbclob=nclob", "long varchar=nclob", "long vargraphic=nclob"})},
        {"postgres", SourceList({"smallint=int", "integer=int", "bigint", "serial=int", "bigserial=bigint", "decimal",
                                 "numeric", "real", "double", "char=nchar", "varchar=nvarchar",
                                 "character varying=nvarchar", "interval=varchar", "date", "time", "timestamp",
                                 "timestamp without time zone=timestamp", "timestamp with time zone=timestamp",
                                 "boolean=bit", "bit=raw", "bit varying=raw", "xml", "text=clob", "bytea=blob",
                                 "cidr=varchar", "inet=varchar", "macaddr=varchar"})},
        {"sqlite", sqliteAndDbf},
        {"dbf", sqliteAndDbf},
    };
    destLists_ = {
        {"access", DestList({"char=varchar", "nchar=varchar", "nvarchar=varchar", "other=varchar", "blob=longbinary",
                             "clob=longchar", "nclob=longchar", "xml=longchar", "raw=binary", "bigint=integer",
                             "int=integer", "decimal=numeric", "float=numeric", "money=currency"})},
        {"mssql", DestList({"blob=varbinary(MAX)", "clob=varchar(MAX)", "nclob=nvarchar(MAX)", "raw=binary",
                            "date=datetime", "time=datetime", "timestamp=datetime", "double=real", "other=varchar"})},
        {"oracle", DestList({"varchar=varchar2", "other=varchar2", "nvarchar=nvarchar2", "bigint=number", "int=number",
                             "real=number", "double=number", "decimal=number", "float=number", "numeric=number",
                             "money=number", "bit=number(1)", "xml=nclob", "time=date", "datetime=date"})},
        {"mysql", DestList({"nchar=char", "blob=longblob", "clob=longtext", "nclob=longtext", "xml=longtext",
                            "raw=binary", "bit=boolean", "money=decimal", "other=varchar"})},
        {"db2", DestList({"char=character", "nchar=character", "nvarchar=vargraphic", "nclob=dbclob", "raw=blob",
                          "int=integer", "bit=smallint", "xml=clob", "datetime=timestamp", "float=real",
                          "numeric=decimal", "money=decimal", "other=varchar"})},
        {"postgres", DestList({"nchar=char", "nvarchar=varchar", "blob=bytea", "raw=bytea", "clob=text", "nclob=text",
                               "int=bigint", "bit=boolean", "datetime=timestamp", "double=decimal", "money=decimal",
                               "float=real", "other=varchar"})},
        {"sqlite", DestList({"nclob=ntext", "raw=bit varying", "bigint=integer", "int=integer", "bit=boolean",
                             "time=datetime", "timestamp=datetime", "double=real", "float=real", "decimal=numeric",
                             "money=numeric", "other=varchar"})},
        {"dbf", DestList({"nchar=char", "nvarchar=varchar", "clob=memo", "nclob=memo", "xml=memo", "raw=blob",
                          "bigint=integer", "int=integer", "bit=logical", "time=datetime", "timestamp=datetime",
                          "real=double", "decimal=numeric", "money=currency", "other=varchar"})},
    };
}

TDBFieldTypeMap::~TDBFieldTypeMap() = default;

void TDBFieldTypeMap::SetSourceDBType(const std::string& type) {
    sourceType_ = type;
    sourceKind_ = KindOf(type);
    const auto it = sourceLists_.find(sourceKind_);
    source_ = it == sourceLists_.end() ? nullptr : &it->second;
}

void TDBFieldTypeMap::SetDestDBType(const std::string& type) {
    destType_ = type;
    destKind_ = KindOf(type);
    const auto it = destLists_.find(destKind_);
    dest_ = it == destLists_.end() ? nullptr : &it->second;
    // A kind without a helper of its own adjusts nothing.
    try {
        destHelper_ = TDBObjectFactory::CreateDBHelper(type);
    } catch (const Exception&) {
        destHelper_ = std::make_unique<TDBHelper>();
    }
}

TStringList TDBFieldTypeMap::ConvertTypes(const TStringList& columns) const {
    TStringList result;
    for (int i = 0; i < columns.Count(); ++i) {
        const std::string type = columns.ValueFromIndex(i);
        result.Add(columns.Names(i) + "=" + (sourceType_ == destType_ ? RepairSameKind(type) : ConvertType(type)));
    }
    if (sourceType_ != destType_ && destHelper_) destHelper_->AdjustFieldTypes(result);
    return result;
}

std::string TDBFieldTypeMap::ConvertType(const std::string& type) const {
    if (!source_ || !dest_) return std::string();
    const std::string lower = LowerCase(Trim(type));
    std::string base = lower;
    if (lower.find("(max)") == std::string::npos && lower.find('(') != std::string::npos)
        base = lower.substr(0, lower.find('('));
    std::string size = Trim(type).substr(std::min(base.size(), Trim(type).size()));
    base = Trim(base);
    const std::string neutral = NeutralType(type, base, size);
    std::string destType = dest_->Values(neutral);
    if (destType.empty()) destType = dest_->Values("other");
    std::string result = SizedForDest(Trim(destType), size);
    TLog::GlobalLogger().Debug("TDBFieldTypeMap.ConvertType: " + sourceType_ + " " + type + " => " + destType_ + " " +
                               result);
    if (destKind_ == "mssql" && destVersion_ <= 8) {
        result = OldServerType(result);
        TLog::GlobalLogger().Debug("For SQL Server version : " + std::to_string(destVersion_) + " => " + result);
    }
    return result;
}

// Kinds whose size says more than the name: a whole-number Oracle "number" is a bigint, a
// long SQLite varchar is a clob.
std::string TDBFieldTypeMap::NeutralType(const std::string& type, const std::string& base, std::string& size) const {
    if (source_->IndexOfName(base) < 0) return "other";
    const std::string t = LowerCase(Trim(type));
    if (sourceKind_ == "postgres" && t == "numeric(,)") return size.clear(), "numeric";
    if (sourceKind_ == "mssql" && t == "decimal(18,0)") return size.clear(), "bigint";
    if (sourceKind_ == "sqlite" && t.find("varchar") != std::string::npos)
        return SizeNumber(t) >= 256 ? (size.clear(), "clob") : "other";
    if (sourceKind_ == "oracle" && base == "number" && (size.find(",0") != std::string::npos || size == "(,)"))
        return size.clear(), "bigint";
    if (sourceKind_ == "oracle" && base == "timestamp") return size.clear(), "timestamp";
    return source_->Values(base);
}

std::string TDBFieldTypeMap::SizedForDest(std::string destType, const std::string& size) const {
    std::string result = destType + (size == "(,)" ? "" : size == "(0)" ? "(255)" : size);
    const std::string lower = LowerCase(result);
    for (const char* bare : {"varchar", "varchar2", "nvarchar", "nvarchar2", "char", "nchar"})
        if (lower == bare) return result + "(255)";
    if (lower.find("varchar") == std::string::npos || lower.find('(') == std::string::npos) {
        if (destKind_ == "access" && lower.find("numeric") != std::string::npos) return "numeric";
        if (destKind_ == "postgres" && lower.find("bytea") != std::string::npos) return "bytea";
        return result;
    }
    const size_t open = lower.find('(');
    const std::string inner = lower.substr(open + 1, lower.find(')', open) - open - 1);
    if (!IsNumber(inner) && inner != "max") return result.substr(0, open) + "(255)";
    if (inner == "max") return result;
    const int n = SizeNumber(lower);
    if (destKind_ == "access" && n >= 256) return "longchar";
    if (destKind_ == "db2" && n > 4000) return "clob";
    if (destKind_ == "mssql" && n > 4000) return result.substr(0, open) + "(MAX)";
    if (destKind_ == "mysql" && n > 21845) return "text";
    if (destKind_ == "oracle" && n > 2000) return lower.find("nvarchar2") != std::string::npos ? "nclob" : "clob";
    return result;
}

std::string TDBFieldTypeMap::RepairSameKind(std::string type) const {
    if (destKind_ == "mysql") return ReplaceAll(type, "enum", "varchar");
    if (destKind_ == "mssql" && destVersion_ <= 8) return OldServerType(type);
    if (destKind_ == "oracle" && type == "number(,)") return "number";
    if (destKind_ == "postgres") {
        if (type == "numeric(,)") return "numeric";
        if (type == "character varying()") return "character varying(255)";
        if (type == "character") return "character(255)";
    }
    return type;
}

// SQL Server 2000 and older: the (MAX) types as the old large-object types.
std::string TDBFieldTypeMap::OldServerType(const std::string& type) const {
    const std::string upper = UpperCase(type);
    if (upper == "VARCHAR(MAX)") return "TEXT";
    if (upper == "NVARCHAR(MAX)") return "NTEXT";
    if (upper == "VARBINARY(MAX)") return "IMAGE";
    return type;
}
