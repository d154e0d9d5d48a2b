// UFieldTypes.h — the data types of dataset fields and parameters, and the classes of types
// that writers treat alike (large objects, dates and times, numbers). Also the SQL time-stamp
// records that time-stamp fields hold.
#pragma once
#include <cstdint>
#include <string_view>

// In the order of the run-time library's field-type enumeration, so stored ordinals agree.
enum TFieldType : uint8_t {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,
    ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference,
    ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd,
    ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended,
    ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

// The type's name without "ft" ("Integer", "WideMemo"); "Unknown" for a value out of range.
const char* FieldTypeName(TFieldType type);

// Variable bytes, blob, graphic, Oracle blob.
bool IsBlobFieldType(TFieldType type);
// Memo, formatted memo, Oracle clob, wide memo.
bool IsClobFieldType(TFieldType type);
bool IsLobFieldType(TFieldType type);
// Date, time, date-time, time stamp, time stamp with offset.
bool IsDateTimeFieldType(TFieldType type);
// Small integer, integer, word, float, currency, BCD, auto-increment, large integer, short integer.
bool IsNumericFieldType(TFieldType type);
// True for a database type text that holds "varchar" with a size in parentheses ("varchar(40)").
bool IsSizedVarchar(std::string_view typeText);

// A time stamp as databases hand it over; Fractions are milliseconds.
struct TSQLTimeStamp {
    int16_t Year = 0;
    uint16_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    uint32_t Fractions = 0;
};

// A time stamp with the offset of its time zone from UTC.
struct TSQLTimeStampOffset : TSQLTimeStamp {
    int16_t TimeZoneHour = 0;
    int16_t TimeZoneMinute = 0;
};
