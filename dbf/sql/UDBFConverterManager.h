// UDBFConverterManager.h — the database types of the provider "DBF" (provider number 2500):
// their codes and names in the type registry, and the data type in which values of each are
// handed over. The codes are those a DBF table's fields describe themselves with.
#pragma once
#include <string>

#include "UDacFieldType.h"

class TDBFConverterManager {
public:
    static constexpr int ProviderNumber = 2500;
    // Registers the types in the type registry once: 2501 "Char", 2503 "VarChar" and 2522
    // "VarBinary" with a length, 2515 "Numeric" with a length and a scale, the others
    // (Memo, Autoincrement, Logical, Integer, Float, Double, Currency, Date, Time, Blob) with
    // neither.
    static void RegisterTypes();
    // The code of a type name (any case); 0 for none.
    static int DBTypeOfName(const std::string& name);
    // The data type of a code's values; None for a code of no DBF type.
    static TDacDataType DataTypeOf(int dbType, int scale);
};
