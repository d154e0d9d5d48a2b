#include "ULiteDataTypeMapVirtual.h"

#include <string_view>
#include "UDataTypeInfos.h"

namespace {

bool Starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

int TLiteConverterManager::GetDBType(const std::string& n) {
    const std::string_view s(n);
    if (s == "NULL") return liteUnknown;
    if (s == "INT2" || Starts(s, "SMALLINT") || Starts(s, "SMALL INT")) return liteSmallInt;
    if (Starts(s, "TINYINT") || Starts(s, "TINY INT")) return liteTinyInt;
    if (Starts(s, "BIGINT") || Starts(s, "BIG INT")) return liteBigInt;
    if (Starts(s, "UNSIGNED BIGINT") || Starts(s, "UNSIGNED BIG INT") || s == "INT8" || s == "INT64") return liteUBigInt;
    if (s == "INTEGER") return liteInteger;
    if (s == "INT") return liteInt;
    if (Starts(s, "MEDIUMINT") || Starts(s, "MEDIUM INT")) return liteMediumInt;
    if (s.find("INT") != std::string_view::npos) return liteInt;
    if (s.find("VARCHAR") != std::string_view::npos) return liteVarChar;
    if (s.find("CHAR") != std::string_view::npos) return liteChar;
    if (s == "TEXT") return liteText;
    if (Starts(s, "CLOB")) return liteClob;
    if (s == "BLOB") return liteBlob;
    if (Starts(s, "FLOAT")) return liteFloat;
    if (s == "REAL") return liteReal;
    if (Starts(s, "DOUBLE")) return liteDouble;
    if (s == "NUMERIC") return liteNumeric;
    if (s == "DECIMAL") return liteDecimal;
    if (s == "NUMBER") return liteNumber;
    if (s == "MONEY" || s == "CURRENCY") return liteMoney;
    if (Starts(s, "BOOL")) return liteBool;
    if (s == "BINARY") return liteBinary;
    if (s == "VARBINARY") return liteVarBinary;
    if (s == "DATE") return liteDate;
    if (s == "TIME") return liteTime;
    if (s == "DATETIME") return liteDateTime;
    if (s == "TIMESTAMP") return liteTimestamp;
    if (s == "TIMESTAMPTZ") return liteTimestampTZ;
    if (s == "BIT") return liteBit;
    return liteUnknown;
}

int TLiteConverterManager::GetDBTypeOfStorageClass(int storageClass) {
    switch (storageClass) {
    case 1: return liteInteger;
    case 2: return liteFloat;
    case 3: return liteText;
    case 4: return liteBlob;
    default: return liteUnknown;
    }
}

void TLiteConverterManager::RegisterTypes() {
    static const struct { int code; const char* name; bool len, scale; } types[] = {
        {601, "Integer", false, false}, {602, "Real", false, false}, {603, "Text", false, false},
        {604, "BLOB", false, false}, {605, "Unknown", false, false}, {606, "TinyInt", false, false},
        {607, "Int2", false, false}, {608, "SmallInt", false, false}, {609, "Int", false, false},
        {610, "MediumInt", false, false}, {611, "BigInt", false, false}, {612, "Unsigned BigInt", false, false},
        {613, "Int8", false, false}, {614, "Int64", false, false}, {615, "Char", true, false},
        {616, "VarChar", true, false}, {617, "CLOB", false, false}, {618, "Float", false, false},
        {619, "Double", false, false}, {620, "Numeric", true, true}, {621, "Decimal", true, true},
        {622, "Number", true, true}, {623, "Money", false, false}, {624, "Bool", false, false},
        {625, "Binary", true, false}, {626, "VarBinary", true, false}, {627, "Date", false, false},
        {628, "Time", false, false}, {629, "DateTime", false, false}, {630, "Timestamp", false, false},
        {631, "Bit", false, false}, {632, "Timestamp with time zone", false, false},
    };
    for (const auto& t : types) TDataTypeInfos::Register(t.code, t.name, t.len, t.scale);
}
