// UVirtualDataTypeMap.h — the type map of virtual tables (5000 range): the declared type
// names a record source writes into its table definition, each mapped back to the data type
// it was declared with, and the reverse table.
#pragma once
#include <string>
#include "UDacFieldType.h"

constexpr int vtUnknown = 5000;
constexpr int vtNumeric = 5019;
constexpr int vtTime = 5023;
constexpr int vtDateTime = 5024;
constexpr int vtTimestamp = 5025;

class TVirtualConverterManager {
public:
    static constexpr int ProviderCode = 5000;
    // The code whose declared type name equals `name` exactly; 5000 for any other.
    static int GetDBType(const std::string& name);
    // 1 → 5013, 2 → 5016, 3 and 5 → 5001, 4 → 5031.
    static int GetDBTypeOfStorageClass(int storageClass);
    static void RegisterTypes();
};

// The data type of a virtual code (Numeric 5019 and unknown codes give None).
TDacDataType DataTypeOfVirtualType(int code);
// The virtual code of a data type; 5000 for a type without one.
int VirtualTypeOfDataType(TDacDataType type);
