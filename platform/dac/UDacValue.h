// UDacValue.h — one value crossing the database-access layer: a parameter value, a field
// value of a record, a property value. Empty and Null both mean "no value"; text is UTF-8,
// bytes are raw; a date-time is the run-time library's day count.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "UDacBlob.h"
#include "UDateTime.h"

enum class TDacValueKind : uint8_t { Empty, Null, Boolean, Integer, Float, Currency, DateTime, String, Bytes, Blob };

class TDacValue {
public:
    TDacValue() = default;
    static TDacValue Null();
    static TDacValue FromBool(bool value);
    static TDacValue FromInt(int64_t value);
    static TDacValue FromFloat(double value);
    static TDacValue FromCurrency(double value);
    static TDacValue FromDateTime(TDateTime value);
    static TDacValue FromString(std::string_view text);
    static TDacValue FromBytes(std::string_view bytes);
    // A blob object by reference (shared, not copied); a null pointer gives Null.
    static TDacValue FromBlob(TBlobPtr blob);

    // Makes this a String value of `text`, its text's buffer reused: a value set again for
    // every row costs no allocation once its buffer fits.
    void SetString(std::string_view text);

    TDacValueKind Kind() const { return kind_; }
    // True for Empty and Null.
    bool IsNull() const { return kind_ == TDacValueKind::Empty || kind_ == TDacValueKind::Null; }

    // Conversions; a text that is not a number or boolean throws EConvertError, as does any
    // conversion of a null value.
    bool AsBoolean() const;
    int64_t AsInt64() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    // Text of the value: "True"/"False", decimal digits, the shortest float with ".", a
    // date-time as "yyyy-mm-dd hh:nn:ss" (time part left out at midnight), text, bytes and
    // blobs as they are; a null value gives "".
    std::string AsString() const;
    // The stored text or bytes (a blob's bytes; empty for other kinds).
    const std::string& Text() const { return blob_ ? blob_->Bytes() : text_; }
    const TBlobPtr& Blob() const { return blob_; }

    bool operator==(const TDacValue& other) const;

private:
    TDacValueKind kind_ = TDacValueKind::Empty;
    int64_t int_ = 0;
    double float_ = 0;
    std::string text_;
    TBlobPtr blob_;
};
