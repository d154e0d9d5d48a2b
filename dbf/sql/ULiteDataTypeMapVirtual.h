// ULiteDataTypeMapVirtual.h — the SQLite type map: SQLite's database type codes (600 range)
// with their names, the code of a declared type name and of a storage class. Record sets of
// plain SQLite connections use it to give each result column a data type.
#pragma once
#include <string>

enum : int {
    liteInteger = 601, liteReal, liteText, liteBlob, liteUnknown, liteTinyInt, liteInt2, liteSmallInt, liteInt,
    liteMediumInt, liteBigInt, liteUBigInt, liteInt8, liteInt64, liteChar, liteVarChar, liteClob, liteFloat,
    liteDouble, liteNumeric, liteDecimal, liteNumber, liteMoney, liteBool, liteBinary, liteVarBinary, liteDate,
    liteTime, liteDateTime, liteTimestamp, liteBit, liteTimestampTZ,
};

class TLiteConverterManager {
public:
    static constexpr int ProviderCode = 600;
    // The code of an upper-cased declared type name without its length and scale.
    static int GetDBType(const std::string& name);
    // 1 integer, 2 float, 3 text, 4 blob, 5 null.
    static int GetDBTypeOfStorageClass(int storageClass);
    // Registers the codes with the type registry (once).
    static void RegisterTypes();
};
