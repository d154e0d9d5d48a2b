// UDBFIndexKey.h — index keys: the byte forms in which MDX and CDX tags keep a record's
// values, their order per key type, and the dBase numeric key (12 bytes of decimal digits).
// A key is built from an TIndexKeyValue, the value as the record holds it (numbers with their
// exact decimal digits, dates as Julian day numbers, text in the table's code page), so that
// a key always equals the key another program computes from the same record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "UDBFConsts.h"
#include "UDBFBinary.h"

// A value on its way into a key.
struct TIndexKeyValue {
    enum TKind { kvNull, kvText, kvNumber, kvDate, kvDateTime, kvLogical, kvInteger, kvCurrency };
    TKind Kind = kvNull;
    std::string Bytes;   // kvText: the text in the table's code page
    std::string Digits;  // kvNumber: exact decimal text ("-12.50"), when known
    double Real = 0;     // kvNumber; kvDateTime: the date-time (days since 1899-12-30)
    double Julian = 0;   // kvDate: the Julian day number (0 for a blank date)
    int64_t Integer = 0; // kvInteger; kvCurrency: ten-thousandths; kvLogical: 0 or 1

    static TIndexKeyValue Text(std::string bytes);
    // `digits` may be empty; the number is then written out in its shortest form.
    static TIndexKeyValue Number(double value, std::string digits = std::string());
    static TIndexKeyValue Date(double julianDay);
    static TIndexKeyValue DateTime(double value);
    static TIndexKeyValue Integer32(int64_t value);
};

// The key of `value` in an MDX tag of key type `keyType` (C, N, D, and for dBase VII I, +,
// O, @) and `length` bytes. Throws EFormatError "Unknown fType %s" for another key type, and
// for a value that the key type cannot hold.
std::string MakeMDXKey(char keyType, int length, const TIndexKeyValue& value);
// The key of `value` in a CDX tag (key types C, V, Q, N, F, B, D, T, I, Y, L); a nullable tag
// starts a non-null key with 0x80 and keeps a null key zero (blank for C).
std::string MakeCDXKey(char keyType, int length, bool nullable, const TIndexKeyValue& value);

// The sign of a − b for two keys of `length` bytes of a tag of `kind` and `keyType`.
// Character keys compare byte by byte and end as equal where both hold a zero byte; MDX
// numbers compare as decimals, MDX dates and timestamps as doubles; the sortable forms and
// unknown types compare byte by byte.
int CompareIndexKeys(TIndexFileType kind, char keyType, const uint8_t* a, const uint8_t* b, size_t length);

// The dBase numeric key of a decimal text ([-]digits[.digits]); throws EConvertError when the
// text is not one or holds more than 20 significant digits.
TDBaseNumeric DBaseNumericOfText(std::string_view text);
// The number a dBase numeric key holds, as decimal text ("-12.5", "0").
std::string DBaseNumericText(const uint8_t* key);
// Between the 12-byte key and the BCD form (digits, sign).
TBcd DBaseNumericToBcd(const TDBaseNumeric& key);
TDBaseNumeric BcdToDBaseNumeric(const TBcd& bcd);
int CompareDBaseNumeric(const uint8_t* a, const uint8_t* b);

// The key type letter of a field type in an index of `kind` (0: the field cannot be indexed
// there); `level7` picks the dBase VII map for MDX.
char IndexKeyTypeOfField(TIndexFileType kind, char fieldType, bool level7);
// The key length of a key type for a field of `fieldLength` bytes.
int IndexKeyLengthOf(TIndexFileType kind, char keyType, int fieldLength);
