#include "UVirtualDataTypeMap.h"

#include "UDataTypeInfos.h"

namespace {

struct TVirtualType {
    int Code;
    const char* Registered;   // null: not registered
    const char* Declared;
    const char* Declared2;
    TDacDataType Type;
    bool HasLength;
};

const TVirtualType kTypes[] = {
    {5001, "String", "VARCHAR", nullptr, TDacDataType::String, true},
    {5002, nullptr, "EXTVARCHAR", nullptr, TDacDataType::ExtString, false},
    {5003, "WideString", "WVARCHAR", nullptr, TDacDataType::WideString, true},
    {5004, nullptr, "EXTWVARCHAR", nullptr, TDacDataType::ExtWideString, false},
    {5005, "Char", "CHAR", nullptr, TDacDataType::String, true},
    {5006, "WideChar", "WCHAR", nullptr, TDacDataType::WideString, true},
    {5007, "TinyInt", "TINYINT", nullptr, TDacDataType::Int8, false},
    {5008, "Byte", "BYTE", nullptr, TDacDataType::UInt8, false},
    {5009, "SmallInt", "SMALLINT", nullptr, TDacDataType::Int16, false},
    {5010, "Integer", "INTEGER", nullptr, TDacDataType::Int32, false},
    {5011, "Word", "WORD", nullptr, TDacDataType::UInt16, false},
    {5012, "LongWord", "LONGWORD", nullptr, TDacDataType::UInt32, false},
    {5013, "Int64", "BIGINT", nullptr, TDacDataType::Int64, false},
    {5014, "UInt64", "UBIGINT", nullptr, TDacDataType::UInt64, false},
    {5015, "Single", "REAL", nullptr, TDacDataType::Single, false},
    {5016, "Float", "FLOAT", "DOUBLE", TDacDataType::Float, false},
    {5017, "Extended", "EXTENDED", nullptr, TDacDataType::Extended, false},
    {5018, "Currency", "MONEY", "CURRENCY", TDacDataType::Currency, false},
    {5019, "Numeric", "NUMERIC", nullptr, TDacDataType::None, false},
    {5020, "BCD", "BCD", nullptr, TDacDataType::BCD, false},
    {5021, "FmtBCD", "FMTBCD", nullptr, TDacDataType::FMTBCD, false},
    {5022, "Date", "DATE", nullptr, TDacDataType::Date, false},
    {5023, "Time", "TIME", nullptr, TDacDataType::Time, false},
    {5024, "DateTime", "DATETIME", nullptr, TDacDataType::DateTime, false},
    {5025, "Timestamp", "TIMESTAMP", nullptr, TDacDataType::SQLTimeStamp, false},
    {5026, "TimestampOffset", "TIMESTAMPOFFSET", nullptr, TDacDataType::SQLTimeStampOffset, false},
    {5027, "Boolean", "BOOLEAN", nullptr, TDacDataType::Boolean, false},
    {5028, "Bytes", "BYTES", nullptr, TDacDataType::Bytes, true},
    {5029, "VarBytes", "VARBYTES", nullptr, TDacDataType::VarBytes, true},
    {5030, "ExtVarBytes", "EXTVARBYTES", nullptr, TDacDataType::ExtVarBytes, true},
    {5031, "BLOB", "BLOB", nullptr, TDacDataType::Blob, false},
    {5032, "Memo", "TEXT", nullptr, TDacDataType::Memo, false},
    {5033, "WideMemo", "WTEXT", nullptr, TDacDataType::WideMemo, false},
    {5034, "Object", "OBJECT", nullptr, TDacDataType::Object, false},
    {5035, "Array", "ARRAY", nullptr, TDacDataType::Array, true},
    {5036, "Table", "ATABLE", nullptr, TDacDataType::Table, false},
    {5037, "GUID", "GUID", nullptr, TDacDataType::Guid, false},
    {5038, "Cursor", "CURSOR", nullptr, TDacDataType::Cursor, false},
    {5039, "XML", "XML", nullptr, TDacDataType::Xml, false},
};

}  // namespace

int TVirtualConverterManager::GetDBType(const std::string& name) {
    for (const auto& t : kTypes)
        if (name == t.Declared || (t.Declared2 && name == t.Declared2)) return t.Code;
    return vtUnknown;
}

int TVirtualConverterManager::GetDBTypeOfStorageClass(int storageClass) {
    switch (storageClass) {
    case 1: return 5013;
    case 2: return 5016;
    case 4: return 5031;
    default: return 5001;
    }
}

void TVirtualConverterManager::RegisterTypes() {
    for (const auto& t : kTypes)
        if (t.Registered) TDataTypeInfos::Register(t.Code, t.Registered, t.HasLength, false);
}

TDacDataType DataTypeOfVirtualType(int code) {
    for (const auto& t : kTypes)
        if (t.Code == code) return t.Type;
    return TDacDataType::None;
}

int VirtualTypeOfDataType(TDacDataType type) {
    if (type == TDacDataType::FixedChar) return 5005;
    if (type == TDacDataType::FixedWideChar) return 5006;
    if (type == TDacDataType::None) return vtUnknown;
    // The first code of a data type is its pair (5001 for String, not 5005).
    for (const auto& t : kTypes)
        if (t.Type == type) return t.Code;
    return vtUnknown;
}
