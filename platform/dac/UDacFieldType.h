// UDacFieldType.h — the data types of field values in the database-access layer: what a
// parameter binds and what a record-set field holds. The numbering is the layer's own and is
// shared with the field descriptions of record sources (0 none, 1 String … 40 XML).
#pragma once
#include <cstdint>

enum class TDacDataType : uint16_t {
    None = 0,
    String = 1,
    ExtString = 2,
    WideString = 3,
    ExtWideString = 4,
    FixedChar = 5,
    FixedWideChar = 6,
    Int8 = 7,
    Int16 = 8,
    Int32 = 9,
    Int64 = 10,
    UInt8 = 11,
    UInt16 = 12,
    UInt32 = 13,
    UInt64 = 14,
    Single = 15,
    Float = 16,
    Extended = 17,
    Currency = 18,
    BCD = 19,
    FMTBCD = 20,
    Date = 21,
    Time = 22,
    DateTime = 23,
    SQLTimeStamp = 24,
    SQLTimeStampOffset = 25,
    Boolean = 26,
    Bytes = 27,
    VarBytes = 28,
    ExtVarBytes = 29,
    Blob = 30,
    Memo = 31,
    WideMemo = 32,
    Object = 34,
    Array = 36,
    Table = 37,
    Guid = 38,
    Cursor = 39,
    Xml = 40,
};

// True for the text types 1 to 6 and the memos 31 and 32.
inline bool IsTextDataType(TDacDataType t) {
    const auto c = uint16_t(t);
    return (c >= 1 && c <= 6) || c == 31 || c == 32;
}
