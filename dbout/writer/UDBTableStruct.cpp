#include "UDBTableStruct.h"

#include "UDBObjectFactory.h"
#include "UDrvConnection.h"
#include "UDrvRecordSet.h"
#include "UException.h"
#include "ULog.h"

namespace {

// A type text of a result column for the database types list.
std::string TypeText(const TFieldDesc& f) {
    switch (FieldTypeOfDataType(f.DataType)) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar: return "char(" + std::to_string(f.Length) + ")";
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return "integer";
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
        return f.Length > 0 ? "numeric(" + std::to_string(f.Length) + "," + std::to_string(f.Scale) + ")" : "numeric";
    case ftCurrency: return "currency";
    case ftDate: return "date";
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return "datetime";
    case ftBoolean: return "logical";
    case ftMemo:
    case ftWideMemo: return "memo";
    case ftBlob:
    case ftBytes:
    case ftVarBytes: return "blob";
    default: return "";
    }
}

}  // namespace

TFieldType FieldTypeOfDataType(TDacDataType type) {
    switch (type) {
    case TDacDataType::String:
    case TDacDataType::ExtString: return ftString;
    case TDacDataType::WideString:
    case TDacDataType::ExtWideString: return ftWideString;
    case TDacDataType::FixedChar: return ftFixedChar;
    case TDacDataType::FixedWideChar: return ftFixedWideChar;
    case TDacDataType::Int8: return ftShortint;
    case TDacDataType::Int16: return ftSmallint;
    case TDacDataType::Int32: return ftInteger;
    case TDacDataType::Int64: return ftLargeint;
    case TDacDataType::UInt8: return ftByte;
    case TDacDataType::UInt16: return ftWord;
    case TDacDataType::UInt32: return ftLongWord;
    case TDacDataType::UInt64: return ftLargeint;
    case TDacDataType::Single: return ftSingle;
    case TDacDataType::Float: return ftFloat;
    case TDacDataType::Extended: return ftExtended;
    case TDacDataType::Currency: return ftCurrency;
    case TDacDataType::BCD: return ftBCD;
    case TDacDataType::FMTBCD: return ftFMTBcd;
    case TDacDataType::Date: return ftDate;
    case TDacDataType::Time: return ftTime;
    case TDacDataType::DateTime: return ftDateTime;
    case TDacDataType::SQLTimeStamp: return ftTimeStamp;
    case TDacDataType::SQLTimeStampOffset: return ftTimeStampOffset;
    case TDacDataType::Boolean: return ftBoolean;
    case TDacDataType::Bytes: return ftBytes;
    case TDacDataType::VarBytes:
    case TDacDataType::ExtVarBytes: return ftVarBytes;
    case TDacDataType::Blob: return ftBlob;
    case TDacDataType::Memo: return ftMemo;
    case TDacDataType::WideMemo: return ftWideMemo;
    case TDacDataType::Guid: return ftGuid;
    default: return ftUnknown;
    }
}

void TDBTableStruct::FillStruct() {
    TLog::GlobalLogger().Info("TDBTableStruct.FillStruct, DBType: " + DBType());
    const auto helper = TDBObjectFactory::CreateDBHelper(DBType().empty() ? "DBF" : DBType());
    const std::string sql = "select * from " + helper->GetQualifiedName(Schema, TableName) + " where 1=0";
    FetchFieldNamesAndTypes(sql);
    TLog::GlobalLogger().Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& sql) {
    if (!connection_) throw Exception("TDBTableStruct.FillStruct: no connection");
    AllColumns.Clear();
    FieldNames.Clear();
    FieldTypes.clear();
    DBFieldTypes.Clear();
    auto rs = connection_->CreateRecordSet();
    rs->SetConnection(connection_);
    rs->SetSQL(sql);
    rs->Open();
    for (const auto& f : rs->Fields()) {
        AllColumns.Add(f.Name);
        FieldNames.Add(f.Name);
        FieldTypes[f.Name] = FieldTypeOfDataType(f.DataType);
        const std::string type = TypeText(f);
        if (!type.empty()) DBFieldTypes.SetValue(f.Name, type);
    }
    rs->Close();
}
