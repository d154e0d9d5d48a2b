// UVirtualValue.h — the forms in which table files and the SQL engine over them meet: the
// field data-type codes, the field description a record source gives per column, the value
// record that carries one new field value in, and the variant that field reads hand back.
// Text in every form is UTF-8; code pages are applied only where bytes meet a file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "UDacBlob.h"
#include "UDateTime.h"

// Field data-type codes of the database-access layer.
namespace VirtualDataType {
constexpr uint16_t None = 0, String = 1, ExtString = 2, WideString = 3, ExtWideString = 4,
                   FixedChar = 5, FixedWideChar = 6, Int8 = 7, Int16 = 8, Int32 = 9, Int64 = 10,
                   UInt8 = 11, UInt16 = 12, UInt32 = 13, UInt64 = 14, Single = 15, Float = 16,
                   Extended = 17, Currency = 18, BCD = 19, FMTBCD = 20, Date = 21, Time = 22,
                   DateTime = 23, SQLTimeStamp = 24, SQLTimeStampOffset = 25, Boolean = 26,
                   Bytes = 27, VarBytes = 28, ExtVarBytes = 29, Blob = 30, Memo = 31,
                   WideMemo = 32, Object = 34, Array = 36, ATable = 37, Guid = 38, Cursor = 39,
                   Xml = 40;
}  // namespace VirtualDataType

// The SQL type under which a virtual table declares a column of `dataType` ("NUMERIC" for
// a Float with a scale, "BLOB" for unknown codes).
const char* VirtualSqlTypeName(uint16_t dataType, uint16_t scale);

// A field value as read from a table or carried by a new value: empty (unassigned), null,
// boolean, integer, floating point, date-time, text, bytes or a shared blob object.
class TFieldVariant {
public:
    enum TKind { vkEmpty, vkNull, vkBoolean, vkInteger, vkFloat, vkDate, vkText, vkBytes, vkBlob };

    TFieldVariant() = default;
    static TFieldVariant Null() { return TFieldVariant(vkNull); }
    static TFieldVariant Boolean(bool v) { TFieldVariant r(vkBoolean); r.int_ = v; return r; }
    static TFieldVariant Integer(int64_t v) { TFieldVariant r(vkInteger); r.int_ = v; return r; }
    static TFieldVariant Float(double v) { TFieldVariant r(vkFloat); r.float_ = v; return r; }
    static TFieldVariant Date(TDateTime v) { TFieldVariant r(vkDate); r.float_ = v; return r; }
    static TFieldVariant Text(std::string v) { TFieldVariant r(vkText); r.text_ = std::move(v); return r; }
    static TFieldVariant Bytes(std::string v) { TFieldVariant r(vkBytes); r.text_ = std::move(v); return r; }
    static TFieldVariant Blob(TBlobPtr v) { TFieldVariant r(vkBlob); r.blob_ = std::move(v); return r; }

    // Makes this a text variant of `v`, its text's buffer reused: a variant that takes a new
    // text for every record costs no allocation once its buffer fits.
    void SetText(std::string_view v);

    TKind Kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == vkEmpty; }
    bool IsNull() const { return kind_ == vkNull; }
    bool IsNullOrEmpty() const { return kind_ == vkEmpty || kind_ == vkNull; }

    bool AsBoolean() const { return int_ != 0; }
    int64_t AsInteger() const { return int_; }
    double AsFloat() const { return kind_ == vkInteger || kind_ == vkBoolean ? double(int_) : float_; }
    TDateTime AsDate() const { return float_; }
    // Text of a text variant, bytes of a byte-array variant.
    const std::string& AsText() const { return text_; }
    const TBlobPtr& AsBlob() const { return blob_; }

    // A readable form for messages and tests: numbers in shortest form with ".", dates ISO,
    // blobs their bytes, booleans "True"/"False", null and empty "".
    std::string ToString() const;

private:
    explicit TFieldVariant(TKind kind) : kind_(kind) {}

    TKind kind_ = vkEmpty;
    int64_t int_ = 0;
    double float_ = 0;
    std::string text_;
    TBlobPtr blob_;
};

// Kinds of TVirtualValue::ValueType.
enum TVirtualValueType : uint8_t {
    vvNull = 0, vvInteger = 1, vvFloat = 2, vvText = 3, vvAnsiText = 4, vvWideText = 5, vvBlob = 6
};

// One value handed to a record source (a new field value or a filter value).
struct TVirtualValue {
    uint8_t ValueType = vvNull;
    TFieldVariant Value;
    int64_t IntValue = 0;
    double FloatValue = 0;
    std::string AnsiValue;  // kind 4, UTF-8 in memory
    std::string WideValue;  // kind 5, UTF-8 in memory
    // Set in an edit for a field the statement does not change: its bytes stay as they are
    // (the value carries nothing).
    bool Unchanged = false;

    // True when the kind is not 0 and the variant is neither null, unassigned nor empty text.
    bool ContainsValue() const {
        return ValueType != vvNull && !Value.IsNullOrEmpty() &&
               !(Value.Kind() == TFieldVariant::vkText && Value.AsText().empty());
    }

    static TVirtualValue MakeNull() { return TVirtualValue(); }
    static TVirtualValue MakeInteger(int64_t v);
    static TVirtualValue MakeFloat(double v);
    // A date-time value: kind 2 carrying a date variant.
    static TVirtualValue MakeDate(TDateTime v);
    static TVirtualValue MakeBoolean(bool v);
    // Text of kind 3 (in the variant), 4 or 5.
    static TVirtualValue MakeText(std::string v, uint8_t kind = vvText);
    static TVirtualValue MakeBytes(std::string bytes);
    static TVirtualValue MakeBlob(TBlobPtr blob);
};

// One column of a record source.
struct TVirtualFieldDesc {
    std::string Name;
    int16_t DBType = 0;     // the provider's own type code (2501 Char, ...)
    uint16_t DataType = 0;  // a VirtualDataType code
    uint16_t Length = 0;
    uint16_t Scale = 0;
    bool IsKey = false;
    bool IsAutoIncrement = false;
    bool Required = false;
    bool Reserved = false;  // always false
    bool Hidden = false;
    int32_t Reserved2 = 0;
    TFieldVariant Default;
    int32_t Reserved3 = 0;
    int32_t ActualFieldNo = 0;  // the record source's own field number
};
