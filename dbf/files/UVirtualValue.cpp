#include "UVirtualValue.h"

#include <charconv>

const char* VirtualSqlTypeName(uint16_t dataType, uint16_t scale) {
    namespace T = VirtualDataType;
    switch (dataType) {
    case T::String: return "VARCHAR";
    case T::ExtString: return "EXTVARCHAR";
    case T::WideString: return "WVARCHAR";
    case T::ExtWideString: return "EXTWVARCHAR";
    case T::FixedChar: return "CHAR";
    case T::FixedWideChar: return "WCHAR";
    case T::Int8: return "TINYINT";
    case T::Int16: return "SMALLINT";
    case T::Int32: return "INTEGER";
    case T::Int64: return "BIGINT";
    case T::UInt8: return "BYTE";
    case T::UInt16: return "WORD";
    case T::UInt32: return "LONGWORD";
    case T::UInt64: return "UBIGINT";
    case T::Single: return "REAL";
    case T::Float: return scale != 0 ? "NUMERIC" : "FLOAT";
    case T::Extended: return "EXTENDED";
    case T::Currency: return "MONEY";
    case T::BCD: return "BCD";
    case T::FMTBCD: return "FMTBCD";
    case T::Date: return "DATE";
    case T::Time: return "TIME";
    case T::DateTime: return "DATETIME";
    case T::SQLTimeStamp: return "TIMESTAMP";
    case T::SQLTimeStampOffset: return "TIMESTAMPOFFSET";
    case T::Boolean: return "BOOLEAN";
    case T::Bytes: return "BYTES";
    case T::VarBytes: return "VARBYTES";
    case T::ExtVarBytes: return "EXTVARBYTES";
    case T::Blob: return "BLOB";
    case T::Memo: return "TEXT";
    case T::WideMemo: return "WTEXT";
    case T::Object: return "OBJECT";
    case T::Array: return "ARRAY";
    case T::ATable: return "ATABLE";
    case T::Guid: return "GUID";
    case T::Cursor: return "CURSOR";
    case T::Xml: return "XML";
    default: return "BLOB";
    }
}

void TFieldVariant::SetText(std::string_view v) {
    kind_ = vkText;
    int_ = 0;
    float_ = 0;
    blob_.reset();
    text_.assign(v);
}

std::string TFieldVariant::ToString() const {
    switch (kind_) {
    case vkEmpty:
    case vkNull: return std::string();
    case vkBoolean: return int_ ? "True" : "False";
    case vkInteger: return std::to_string(int_);
    case vkFloat: {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, float_);
        return std::string(buf, r.ptr);
    }
    case vkDate: {
        const TDateParts p = DecodeDateTime(float_);
        char buf[64];
        if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.MSec == 0)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day,
                          p.Hour, p.Minute, p.Second);
        return buf;
    }
    case vkText:
    case vkBytes: return text_;
    case vkBlob: return blob_ ? blob_->Bytes() : std::string();
    }
    return std::string();
}

TVirtualValue TVirtualValue::MakeInteger(int64_t v) {
    TVirtualValue r;
    r.ValueType = vvInteger;
    r.Value = TFieldVariant::Integer(v);
    r.IntValue = v;
    return r;
}

TVirtualValue TVirtualValue::MakeFloat(double v) {
    TVirtualValue r;
    r.ValueType = vvFloat;
    r.Value = TFieldVariant::Float(v);
    r.FloatValue = v;
    return r;
}

TVirtualValue TVirtualValue::MakeDate(TDateTime v) {
    TVirtualValue r;
    r.ValueType = vvFloat;
    r.Value = TFieldVariant::Date(v);
    r.FloatValue = v;
    return r;
}

TVirtualValue TVirtualValue::MakeBoolean(bool v) {
    TVirtualValue r;
    r.ValueType = vvInteger;
    r.Value = TFieldVariant::Boolean(v);
    r.IntValue = v ? 1 : 0;
    return r;
}

TVirtualValue TVirtualValue::MakeText(std::string v, uint8_t kind) {
    TVirtualValue r;
    r.ValueType = kind;
    if (kind == vvAnsiText) r.AnsiValue = v;
    if (kind == vvWideText) r.WideValue = v;
    r.Value = TFieldVariant::Text(std::move(v));
    return r;
}

TVirtualValue TVirtualValue::MakeBytes(std::string bytes) {
    TVirtualValue r;
    r.ValueType = vvBlob;
    r.Value = TFieldVariant::Bytes(std::move(bytes));
    return r;
}

TVirtualValue TVirtualValue::MakeBlob(TBlobPtr blob) {
    TVirtualValue r;
    r.ValueType = vvBlob;
    r.Value = TFieldVariant::Blob(std::move(blob));
    return r;
}
