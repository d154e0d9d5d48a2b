#include "UDrvMetaData.h"

#include "UDrvConnection.h"
#include "UException.h"
#include "UStrUtils.h"

TDrvMetaData::TDrvMetaData() = default;

TDrvMetaData::~TDrvMetaData() = default;

std::string TDrvMetaData::RestrictionValue(const TRestrictions& restrictions, const std::string& name) {
    for (const auto& r : restrictions) {
        const size_t eq = r.find('=');
        if (eq == std::string::npos) continue;
        if (SameText(Trim(r.substr(0, eq)), name)) return Trim(r.substr(eq + 1));
    }
    return std::string();
}

std::string TDrvMetaData::RequiredRestriction(const TRestrictions& restrictions, const std::string& name) {
    std::string v = RestrictionValue(restrictions, name);
    if (v.empty()) throw Exception(name + " restriction must be set");
    return v;
}

std::unique_ptr<TDrvRecordSet> TDrvMetaData::CreateRecordSet() {
    auto rs = connection_->CreateRecordSet();
    rs->SetConnection(connection_);
    return rs;
}

TMemData TDrvMetaData::GetMetaData(const std::string& kind, const TRestrictions& restrictions) {
    TMemData data;
    if (SameText(kind, "MetaDataKinds")) {
        data.AddField("METADATA_NAME", TDacDataType::String, 50);
        for (const char* k : {"MetaDataKinds", "Restrictions"}) data.Set(data.NewRow(), "METADATA_NAME", TDacValue::FromString(k));
        for (const auto& k : MetaDataKinds()) data.Set(data.NewRow(), "METADATA_NAME", TDacValue::FromString(k));
        return data;
    }
    if (SameText(kind, "Restrictions")) {
        data.AddField("METADATA_NAME", TDacDataType::String, 50);
        data.AddField("RESTRICTION_NAME", TDacDataType::String, 50);
        return data;
    }
    for (const auto& k : MetaDataKinds())
        if (SameText(k, kind)) {
            GetData(k, restrictions, data);
            return data;
        }
    throw Exception("Unsupported metadata kind");
}

void TDrvMetaData::GetData(const std::string&, const TRestrictions&, TMemData&) {
    throw Exception("Unsupported metadata kind");
}

namespace {

// The three columns that name a table or an index in every listing: PREFIX_CATALOG,
// PREFIX_SCHEMA and PREFIX_NAME.
void AddQualifiedName(TMemData& data, const std::string& prefix) {
    data.AddField(prefix + "_CATALOG", TDacDataType::String, 100);
    data.AddField(prefix + "_SCHEMA", TDacDataType::String, 100);
    data.AddField(prefix + "_NAME", TDacDataType::String, 100);
}

}  // namespace

void TDrvMetaData::CreateTablesFields(TMemData& data) {
    AddQualifiedName(data, "TABLE");
    data.AddField("TABLE_TYPE", TDacDataType::String, 20);
}

void TDrvMetaData::CreateColumnsFields(TMemData& data) {
    AddQualifiedName(data, "TABLE");
    data.AddField("COLUMN_NAME", TDacDataType::String, 100);
    data.AddField("POSITION", TDacDataType::Int32);
    data.AddField("DATA_TYPE", TDacDataType::String, 50);
    data.AddField("DATA_LENGTH", TDacDataType::Int32);
    data.AddField("DATA_PRECISION", TDacDataType::Int32);
    data.AddField("DATA_SCALE", TDacDataType::Int32);
    data.AddField("NULLABLE", TDacDataType::Int32);
    data.AddField("DEFAULT_VALUE", TDacDataType::Memo);
}

void TDrvMetaData::CreateIndexesFields(TMemData& data) {
    AddQualifiedName(data, "TABLE");
    AddQualifiedName(data, "INDEX");
    data.AddField("UNIQUE", TDacDataType::Int32);
}

void TDrvMetaData::CreateIndexColumnsFields(TMemData& data) {
    AddQualifiedName(data, "TABLE");
    AddQualifiedName(data, "INDEX");
    data.AddField("COLUMN_NAME", TDacDataType::String, 100);
    data.AddField("COLUMN_POSITION", TDacDataType::Int32);
    data.AddField("SORT_ORDER", TDacDataType::String, 4);
}

void TDrvMetaData::CreateConstraintsFields(TMemData& data) {
    AddQualifiedName(data, "TABLE");
    data.AddField("CONSTRAINT_NAME", TDacDataType::String, 100);
    data.AddField("CONSTRAINT_TYPE", TDacDataType::String, 20);
    AddQualifiedName(data, "INDEX");
}

void TDrvMetaData::CreateConstraintColumnsFields(TMemData& data) {
    AddQualifiedName(data, "TABLE");
    data.AddField("CONSTRAINT_NAME", TDacDataType::String, 100);
    data.AddField("COLUMN_NAME", TDacDataType::String, 100);
    data.AddField("COLUMN_POSITION", TDacDataType::Int32);
}
