#include "USQLiteTypes.h"

#include <cstdlib>
#include "UFormat.h"
#include "USQLiteConnection.h"
#include "UVirtualValue.h"

TDacValue DacValueOf(const TFieldVariant& v) {
    switch (v.Kind()) {
    case TFieldVariant::vkEmpty: return TDacValue();
    case TFieldVariant::vkNull: return TDacValue::Null();
    case TFieldVariant::vkBoolean: return TDacValue::FromBool(v.AsBoolean());
    case TFieldVariant::vkInteger: return TDacValue::FromInt(v.AsInteger());
    case TFieldVariant::vkFloat: return TDacValue::FromFloat(v.AsFloat());
    case TFieldVariant::vkDate: return TDacValue::FromDateTime(v.AsDate());
    case TFieldVariant::vkText: return TDacValue::FromString(v.AsText());
    case TFieldVariant::vkBytes: return TDacValue::FromBytes(v.AsText());
    case TFieldVariant::vkBlob: return TDacValue::FromBlob(v.AsBlob());
    }
    return TDacValue();
}

TSQLiteStorageClass TSQLiteTypes::StorageClassOf(TDacDataType type, bool& isDateTime) {
    isDateTime = false;
    switch (type) {
    case TDacDataType::Int8:
    case TDacDataType::Int16:
    case TDacDataType::Int32:
    case TDacDataType::Int64:
    case TDacDataType::UInt16:
    case TDacDataType::UInt32:
    case TDacDataType::Boolean: return scInteger;
    case TDacDataType::Float:
    case TDacDataType::Currency:
    case TDacDataType::BCD:
    case TDacDataType::FMTBCD: return scFloat;
    case TDacDataType::Date:
    case TDacDataType::Time:
    case TDacDataType::DateTime:
    case TDacDataType::SQLTimeStamp: isDateTime = true; return scText;
    case TDacDataType::Bytes:
    case TDacDataType::VarBytes:
    case TDacDataType::Blob: return scBlob;
    default: return scText;
    }
}

TDacDataType TSQLiteTypes::DataTypeOfValue(const TDacValue& value) {
    switch (value.Kind()) {
    case TDacValueKind::Boolean: return TDacDataType::Boolean;
    case TDacValueKind::Integer: return TDacDataType::Int64;
    case TDacValueKind::Float: return TDacDataType::Float;
    case TDacValueKind::Currency: return TDacDataType::Currency;
    case TDacValueKind::DateTime: return TDacDataType::DateTime;
    case TDacValueKind::Bytes: return TDacDataType::VarBytes;
    case TDacValueKind::Blob: return TDacDataType::Blob;
    case TDacValueKind::String: return TDacDataType::String;
    default: return TDacDataType::None;
    }
}

std::string TSQLiteTypes::FractionText(int count, int digits) {
    if (count == 0) return std::string();
    std::string s = std::to_string(std::abs(count));
    if (int(s.size()) < digits) s.insert(0, size_t(digits) - s.size(), '0');
    while (!s.empty() && s.back() == '0') s.pop_back();
    return "." + s;
}

std::string TSQLiteTypes::OffsetText(int hour, int minute, const std::string& separator) {
    if (hour == 0 && minute == 0) return std::string();
    return Format("%c%02d%s%02d", hour >= 0 ? '+' : '-', std::abs(hour), separator.c_str(), std::abs(minute));
}

std::string TSQLiteTypes::DateTimeToText(TDacDataType type, int scale, const TDacValue& value) {
    const TFormatSettings fs = TFormatSettings::UsEnglish();
    switch (type) {
    case TDacDataType::Date: return FormatDateTime("yyyy-mm-dd", value.AsDateTime(), fs);
    case TDacDataType::Time:
    case TDacDataType::DateTime:
    case TDacDataType::SQLTimeStamp: {
        const TDateTime v = value.AsDateTime();
        const TDateParts p = DecodeDateTime(v);
        std::string text = type == TDacDataType::Time
                               ? Format("%02d:%02d:%02d", p.Hour, p.Minute, p.Second)
                               : Format("%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
        if (scale > 0 || type == TDacDataType::SQLTimeStamp) text += FractionText(p.MSec, 3);
        return text;
    }
    default: return value.AsString();
    }
}

std::string TSQLiteTypes::ValueToBytes(const TDacValue& value) { return value.AsString(); }

std::string TSQLiteTypes::ValueToText(const TDacValue& value) const {
    return connection_->EncodeText(value.AsString());
}
