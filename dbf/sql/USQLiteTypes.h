// USQLiteTypes.h — the companion of a SQLite connection that maps field data types to
// SQLite storage classes and turns values into the texts and bytes handed to SQLite (user
// function results, virtual-table columns). Also the fraction and offset texts shared by
// parameter binding and value reading.
#pragma once
#include <string>
#include "UDacFieldType.h"
#include "UDacValue.h"

class TSQLiteConnection;
class TFieldVariant;

// The layer's value of a field value read from a table file (blobs stay shared).
TDacValue DacValueOf(const TFieldVariant& value);

// SQLite's storage classes.
enum TSQLiteStorageClass : int { scInteger = 1, scFloat = 2, scText = 3, scBlob = 4, scNull = 5 };

class TSQLiteTypes {
public:
    explicit TSQLiteTypes(TSQLiteConnection* connection) : connection_(connection) {}

    // The storage class of a data type; `isDateTime` is set for Date, Time, DateTime and
    // SQLTimeStamp (stored as text).
    static TSQLiteStorageClass StorageClassOf(TDacDataType type, bool& isDateTime);
    // The data type of a value's kind (Integer → Int64, Float → Float, Bytes → VarBytes, …).
    static TDacDataType DataTypeOfValue(const TDacValue& value);
    // "yyyy-mm-dd", "hh:nn:ss[.fff]" or "yyyy-mm-dd hh:nn:ss[.fff]" by type; milliseconds are
    // written when `scale` is above 0 (always to 3 digits, so the fraction is exact). Other
    // types: the value's text.
    static std::string DateTimeToText(TDacDataType type, int scale, const TDacValue& value);
    // Bytes of a byte value, or the value's text for any other kind.
    static std::string ValueToBytes(const TDacValue& value);
    // The value's text encoded for the connection.
    std::string ValueToText(const TDacValue& value) const;

    // "" for 0; else "." and the count padded on the left to `digits`, trailing zeros cut:
    // (5, 3) → ".005", (120, 3) → ".12".
    static std::string FractionText(int count, int digits);
    // "" when both are 0; else the sign, two-digit hour, separator, two-digit minute.
    static std::string OffsetText(int hour, int minute, const std::string& separator);

private:
    TSQLiteConnection* connection_;
};
