// UDBFBinary.h — the binary forms of DBF values and index keys: byte swaps, sortable
// big-endian doubles and integers, dBase VII timestamps, Julian day numbers, fixed-width
// name areas, and the length and bytes of a value handed over by the SQL engine.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "UByteOrder.h"  // GetU16LE, PutU32BE, ...: the byte orders of the DBF files and keys
#include "UDateTime.h"
#include "UVirtualValue.h"

uint16_t SwapWord(uint16_t value);
uint32_t SwapLong(uint32_t value);
uint64_t SwapInt64(uint64_t value);

using TSortable8 = std::array<uint8_t, 8>;
using TSortable4 = std::array<uint8_t, 4>;

// Sortable double: non-negative values with the top bit flipped, negative ones inverted,
// stored big-endian; unsigned byte order then equals numeric order.
TSortable8 DoubleToSortable(double value);
// Eight zero bytes give 0.
double SortableToDouble(const uint8_t* bytes);
TSortable8 Int64ToSortable(int64_t value);
// 0 is stored as four zero bytes; -2147483648 throws EConvertError.
TSortable4 Int32ToSortable(int32_t value);
// The sortable form without exceptions (0 gives 80 00 00 00).
TSortable4 Int32ToSortableKey(int32_t value);
// Four zero bytes give 0.
int32_t SortableToInt32(const uint8_t* bytes);

// Milliseconds m counted from day 0, where 0001-01-01 is day 1 and 1899-12-30 (date-time 0)
// is day 693 594; a date-time's day and time of day are counted apart, so dates before
// 1899-12-30 keep their time. m = 0 maps to date-time 0.
TDateTime MSecsToDateTime(int64_t msecs);
int64_t DateTimeToMSecs(TDateTime value);
// The dBase VII timestamp: the millisecond count as a big-endian double; zeros for none.
TDateTime TimestampToDateTime(const uint8_t* bytes);
TSortable8 DateTimeToTimestamp(TDateTime value);

// Julian day number (with its fraction) of a date-time, and back.
double DateTimeToJulianDate(TDateTime value);
TDateTime JulianDateToDateTime(double julian);

// A name area up to its first zero byte (at most 11 or 32 bytes).
std::string DescriptorFieldName(const uint8_t* area);
std::string DescriptorFieldName7(const uint8_t* area);
// The tag name of an index record whose name area starts at its offset 4.
std::string TagName11(const uint8_t* record);
std::string TagName33(const uint8_t* record);

// A BCD value: sign, digits before and after the point (most significant first).
struct TBcd {
    bool Negative = false;
    std::string IntDigits;
    std::string FracDigits;
};
TBcd IntToBcd(int32_t value);

// Length in characters of a text value, in bytes of a binary one.
// Throws "Unknown ValueType %d" / "Unknown v_type %d".
size_t VirtualValueLength(const TVirtualValue& value);
// The bytes of a text (kinds 3, 4) or binary value. Kind 5 and others throw.
std::string VirtualValueBytes(const TVirtualValue& value);
