// UDBFConverterManager.cpp — the database types of the provider "DBF".
#include "UDBFConverterManager.h"

#include "UDataTypeInfos.h"
#include "UStrUtils.h"

namespace {

struct TType {
    int Code;
    const char* Name;
    bool HasLength, HasScale;
};

const TType kTypes[] = {
    {2501, "Char", true, false},      {2503, "VarChar", true, false},  {2505, "Memo", false, false},
    {552, "Autoincrement", false, false}, {2520, "Logical", false, false}, {2509, "Integer", false, false},
    {2512, "Float", false, false},    {2513, "Double", false, false},  {551, "Currency", false, false},
    {2515, "Numeric", true, true},    {2517, "Date", false, false},    {2518, "Time", false, false},
    {2522, "VarBinary", true, false}, {2523, "Blob", false, false},
};

}  // namespace

void TDBFConverterManager::RegisterTypes() {
    for (const auto& t : kTypes) TDataTypeInfos::Register(t.Code, t.Name, t.HasLength, t.HasScale);
}

int TDBFConverterManager::DBTypeOfName(const std::string& name) {
    for (const auto& t : kTypes)
        if (SameText(name, t.Name)) return t.Code;
    return 0;
}

TDacDataType TDBFConverterManager::DataTypeOf(int dbType, int scale) {
    switch (dbType) {
    case 2501: case 2503: return TDacDataType::String;
    case 2505: return TDacDataType::Memo;
    case 552: case 2509: return TDacDataType::Int32;
    case 2520: return TDacDataType::Boolean;
    case 2512: case 2513: return TDacDataType::Float;
    case 551: return TDacDataType::Currency;
    case 2515: return scale > 0 ? TDacDataType::Float : TDacDataType::Int64;
    case 2517: return TDacDataType::Date;
    case 2518: return TDacDataType::DateTime;
    case 2522: return TDacDataType::VarBytes;
    case 2523: return TDacDataType::Blob;
    default: return TDacDataType::None;
    }
}
