#include "UDrvVirtualData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sqlite3.h>

#include "UFormat.h"
#include "ULiteParserVirtual.h"
#include "USQLiteInfo.h"
#include "USQLiteRecordSet.h"
#include "USQLiteTypes.h"
#include "UStrUtils.h"
#include "UVirtualLocalIndex.h"

// ---------------------------------------------------------------------------------------
// Quoting of table definitions

std::string TVirtualSQLInfo::Quote(const std::string& name) const { return TSQLiteInfo::Shared().Quote(name); }

bool TVirtualSQLInfo::IsQuoted(const std::string& name) const {
    if (name.size() < 2) return false;
    const char f = name.front(), l = name.back();
    return (f == '"' || f == '\'' || f == '[' || f == '`') && (l == '"' || l == '\'' || l == ']' || l == '`');
}

// ---------------------------------------------------------------------------------------
// SQLite's value order

namespace {

// 0 null, 1 number, 2 text, 3 bytes.
int ClassOf(const TFieldVariant& v) {
    switch (v.Kind()) {
    case TFieldVariant::vkEmpty:
    case TFieldVariant::vkNull: return 0;
    case TFieldVariant::vkBoolean:
    case TFieldVariant::vkInteger:
    case TFieldVariant::vkFloat:
    case TFieldVariant::vkDate: return 1;
    case TFieldVariant::vkText: return 2;
    case TFieldVariant::vkBytes:
    case TFieldVariant::vkBlob: return 3;
    }
    return 0;
}

bool IsIntegral(const TFieldVariant& v) {
    return v.Kind() == TFieldVariant::vkInteger || v.Kind() == TFieldVariant::vkBoolean;
}

// Exact order of an integer and a double, as SQLite orders them.
int CompareIntFloat(int64_t i, double r) {
    if (std::isnan(r)) return 1;  // SQLite ranks NaN (stored as NULL) below every number
    if (r < -9223372036854775808.0) return 1;
    if (r >= 9223372036854775808.0) return -1;
    const int64_t y = int64_t(r);
    if (i < y) return -1;
    if (i > y) return 1;
    const double s = double(i);
    return s < r ? -1 : s > r ? 1 : 0;
}

int CompareBytes(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

const std::string& BytesOf(const TFieldVariant& v) {
    static const std::string empty;
    if (v.Kind() == TFieldVariant::vkBlob) return v.AsBlob() ? v.AsBlob()->Bytes() : empty;
    return v.AsText();
}

}  // namespace

int CompareLikeSQLite(const TFieldVariant& a, const TFieldVariant& b) {
    const int ca = ClassOf(a), cb = ClassOf(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    switch (ca) {
    case 1:
        if (IsIntegral(a) && IsIntegral(b)) {
            const int64_t x = a.AsInteger(), y = b.AsInteger();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (IsIntegral(a)) return CompareIntFloat(a.AsInteger(), b.AsFloat());
        if (IsIntegral(b)) return -CompareIntFloat(b.AsInteger(), a.AsFloat());
        {
            const double x = a.AsFloat(), y = b.AsFloat();
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case 2:
    case 3: return CompareBytes(BytesOf(a), BytesOf(b));
    default: return 0;
    }
}

bool OperationHolds(int c, uint8_t operation) {
    switch (operation) {
    case voEqual: return c == 0;
    case voGreater: return c > 0;
    case voLess: return c < 0;
    case voGreaterEqual: return c >= 0;
    case voLessEqual: return c <= 0;
    case voNotEqual: return c != 0;
    default: return false;
    }
}

TFieldVariant SQLiteColumnValue(uint16_t dataType, uint16_t scale, const TFieldVariant& v) {
    namespace T = VirtualDataType;
    if (v.IsNullOrEmpty()) return TFieldVariant::Null();
    auto asInt = [&]() -> int64_t {
        if (v.Kind() == TFieldVariant::vkFloat || v.Kind() == TFieldVariant::vkDate) {
            // Saturating, as SQLite turns a real into an integer.
            const double d = v.AsFloat();
            if (std::isnan(d)) return 0;
            if (d <= -9223372036854775808.0) return INT64_MIN;
            if (d >= 9223372036854775807.0) return INT64_MAX;
            return int64_t(d);
        }
        if (v.Kind() == TFieldVariant::vkText) return DacValueOf(v).AsInt64();
        return v.AsInteger();
    };
    switch (dataType) {
    case T::String: case T::ExtString: case T::WideString: case T::ExtWideString: case T::FixedChar:
    case T::FixedWideChar: case T::Guid: case T::Memo: case T::WideMemo:
        return TFieldVariant::Text(v.Kind() == TFieldVariant::vkText ? v.AsText() : DacValueOf(v).AsString());
    case T::Int8: case T::Int16: return TFieldVariant::Integer(int16_t(asInt()));
    case T::Int32: return TFieldVariant::Integer(int32_t(asInt()));
    case T::Int64: case T::UInt32: case T::UInt64: return TFieldVariant::Integer(asInt());
    case T::UInt8: return TFieldVariant::Integer(uint8_t(asInt()));
    case T::UInt16: return TFieldVariant::Integer(uint16_t(asInt()));
    case T::Single: case T::Float: case T::Extended: case T::Currency: case T::BCD: case T::FMTBCD:
        return TFieldVariant::Float(v.Kind() == TFieldVariant::vkText ? DacValueOf(v).AsFloat() : v.AsFloat());
    case T::Date: case T::Time: case T::DateTime: case T::SQLTimeStamp: case T::SQLTimeStampOffset:
        if (v.Kind() == TFieldVariant::vkText) return TFieldVariant::Text(v.AsText());
        return TFieldVariant::Text(
            TSQLiteTypes::DateTimeToText(TDacDataType(dataType), scale, TDacValue::FromDateTime(v.AsFloat())));
    case T::Boolean: return TFieldVariant::Integer(v.Kind() == TFieldVariant::vkText ? DacValueOf(v).AsBoolean() : v.AsBoolean() || (v.Kind() == TFieldVariant::vkFloat && v.AsFloat() != 0));
    case T::Bytes: case T::VarBytes: case T::ExtVarBytes: case T::Blob:
        if (v.Kind() == TFieldVariant::vkBlob) return TFieldVariant::Bytes(v.AsBlob() ? v.AsBlob()->Bytes() : std::string());
        return TFieldVariant::Bytes(v.Kind() == TFieldVariant::vkBytes || v.Kind() == TFieldVariant::vkText
                                        ? v.AsText() : DacValueOf(v).AsString());
    default: return TFieldVariant::Null();
    }
}

// ---------------------------------------------------------------------------------------
// Record source

TVirtualData::TVirtualData() = default;

TVirtualData::~TVirtualData() { ClearLocalIndexes(); }

std::unique_ptr<TVirtualSQLInfo> TVirtualData::CreateSQLInfo() const {
    return std::make_unique<TVirtualSQLInfo>(TLiteParser::LiteKeywords());
}

const TVirtualSQLInfo& TVirtualData::SQLInfo() const {
    if (!sqlInfo_) sqlInfo_ = CreateSQLInfo();
    return *sqlInfo_;
}

bool TVirtualData::IsNumericField(int fieldIndex) const {
    if (fieldIndex < 0 || size_t(fieldIndex) >= fields_.size()) return false;
    const uint16_t t = GetFieldType(fieldIndex);
    return (t >= VirtualDataType::Int8 && t <= VirtualDataType::FMTBCD) || t == VirtualDataType::Boolean;
}

bool TVirtualData::IsExactCondition(int fieldIndex, uint8_t operation, bool binaryCollation,
                                    const TVirtualValue* knownValue) const {
    if (fieldIndex < 0 || size_t(fieldIndex) >= fields_.size() || operation > voLessEqual) return false;
    // A field that is not simple compares converted values, which need not follow SQLite.
    if (!IsSimpleFieldType(fieldIndex)) return false;
    // Numbers: the value arrives with SQLite's numeric affinity applied, and a number orders
    // against text and bytes by storage class alone, whatever the collation.
    if (IsNumericField(fieldIndex)) return true;
    const uint16_t t = GetFieldType(fieldIndex);
    const bool text = (t >= VirtualDataType::String && t <= VirtualDataType::FixedWideChar) ||
                      t == VirtualDataType::Memo || t == VirtualDataType::WideMemo;
    // Texts: only a text literal is sure to meet the column under text affinity; a number or
    // another table's column could be compared under other affinities.
    return text && binaryCollation && knownValue &&
           (knownValue->ValueType == vvText || knownValue->ValueType == vvAnsiText ||
            knownValue->ValueType == vvWideText);
}

bool TVirtualData::CompareFieldLikeSQLite(int fieldIndex, uint8_t operation, const TFieldVariant& value) {
    if (value.IsNullOrEmpty()) return false;
    bool isNull = false;
    const TFieldVariant field = GetFieldValue(fieldIndex, isNull);
    if (isNull) return false;
    const TFieldVariant shown = SQLiteColumnValue(GetFieldType(fieldIndex), GetFieldScale(fieldIndex), field);
    if (shown.IsNullOrEmpty()) return false;
    return OperationHolds(CompareLikeSQLite(shown, value), operation);
}

bool TVirtualData::CompareFieldValue(int fieldIndex, uint8_t operation, const TFieldVariant& value) {
    return CompareFieldLikeSQLite(fieldIndex, operation, value);
}

bool TVirtualData::CompareFieldInt(int fieldIndex, uint8_t operation, int64_t value) {
    return CompareFieldLikeSQLite(fieldIndex, operation, TFieldVariant::Integer(value));
}

bool TVirtualData::CompareFieldFloat(int fieldIndex, uint8_t operation, double value) {
    return CompareFieldLikeSQLite(fieldIndex, operation, TFieldVariant::Float(value));
}

std::string TVirtualData::GetSQLTypeName(const TVirtualFieldDesc& field) const {
    return VirtualSqlTypeName(field.DataType, field.Scale);
}

std::string TVirtualData::GetFieldTypeDefinition(const TVirtualFieldDesc& field) const {
    std::string s = GetSQLTypeName(field);
    const uint16_t t = field.DataType;
    if ((t >= 1 && t <= 6) || (t >= 27 && t <= 29) || t == 38)
        s += Format("(%u)", unsigned(field.Length));
    else if (t == 16 || t == 19 || t == 20)
        s += Format("(%u, %u)", unsigned(field.Length), unsigned(field.Scale));
    else if (t >= 22 && t <= 24 && field.Scale != 0)
        s += Format("(%u)", unsigned(field.Scale));
    return s;
}

void TVirtualData::PrepareConstraints(TVirtualConstraint& filter, double& cost) {
    cost = 0;
    for (const auto& item : filter.Items) {
        if (item.FieldIndex == vfNotUsed) continue;
        if (item.FieldIndex == vfBookmark) {
            cost += 1;
        } else {
            const auto& f = fields_.at(size_t(item.FieldIndex));
            cost += f.IsKey || f.IsAutoIncrement ? 5 : 10;
        }
    }
    if (cost == 0) cost = 10.0 * double(fields_.size());
}

void TVirtualData::PrepareConstraintValues(TVirtualConstraint& constraint) {
    if (constraint.LocalIndex < 0 || size_t(constraint.LocalIndex) >= localIndexes_.size()) {
        constraint.LocalIndex = -1;
        return;
    }
    TVirtualLocalIndex& index = *localIndexes_[size_t(constraint.LocalIndex)].second;
    for (auto& item : constraint.Items) {
        if (item.FieldIndex < 0) continue;
        index.SetFieldNo(index.GetFieldNo(item.FieldIndex));
        TVirtualValue& v = item.Value;
        const bool text = v.ValueType == vvAnsiText || v.ValueType == vvWideText;
        const std::string& s = v.ValueType == vvAnsiText ? v.AnsiValue : v.WideValue;
        if (index.IsIntegerKey()) {
            item.ValueTyped = v.ValueType == vvInteger;
            int64_t n = 0;
            if (text && TryStrToInt64(Trim(s), n)) {
                v.ValueType = vvInteger;
                v.IntValue = n;
                v.Value = TFieldVariant::Integer(n);
                item.ValueTyped = true;
            }
        } else if (index.IsFloatKey() || index.IsDateKey()) {
            item.ValueTyped = v.ValueType == vvFloat;
            if (v.ValueType == vvInteger) {
                v.ValueType = vvFloat;
                v.FloatValue = double(v.IntValue);
                v.Value = TFieldVariant::Float(v.FloatValue);
                item.ValueTyped = true;
            } else if (text) {
                double d = 0;
                bool ok = false;
                if (index.IsDateKey()) ok = InternalStrToDateTime(GetFieldType(item.FieldIndex), s, d);
                else ok = TryStrToFloat(Trim(s), d, formatSettings_);
                if (ok) {
                    v.ValueType = vvFloat;
                    v.FloatValue = d;
                    v.Value = TFieldVariant::Float(d);
                    item.ValueTyped = true;
                }
            }
        } else if (index.IsAnsiStringKey() || index.IsWideStringKey()) {
            item.ValueTyped = text;
        }
    }
}

bool TVirtualData::TestConstraintItem(const TVirtualConstraintItem& item) {
    const TVirtualValue& v = item.Value;
    if (item.FieldIndex == vfBookmark) {
        int64_t target = 0;
        switch (v.ValueType) {
        case vvInteger: target = v.IntValue; break;
        case vvFloat: target = int64_t(v.FloatValue); break;
        case vvNull: return false;
        default:
            if (!TryStrToInt64(Trim(v.Value.AsText()), target)) return false;
        }
        const int64_t b = GetBookmark();
        return OperationHolds(b < target ? -1 : b > target ? 1 : 0, item.Operation);
    }
    if (v.ValueType == vvNull) return false;
    if (item.SimpleType) {
        if (item.ValueTyped && v.ValueType == vvInteger) return CompareFieldInt(item.FieldIndex, item.Operation, v.IntValue);
        if (item.ValueTyped && v.ValueType == vvFloat) return CompareFieldFloat(item.FieldIndex, item.Operation, v.FloatValue);
        return CompareFieldValue(item.FieldIndex, item.Operation, v.Value);
    }
    TFieldVariant converted;
    if (!ConvertConstraintValue(item.FieldIndex, v, converted)) return false;
    return CompareFieldValue(item.FieldIndex, item.Operation, converted);
}

bool TVirtualData::OmitRecord(const TVirtualConstraint& constraint, int skipItem) {
    for (size_t i = 0; i < constraint.Items.size(); ++i) {
        const auto& item = constraint.Items[i];
        if (int(i) == skipItem || item.FieldIndex == vfNotUsed || !item.Exact) continue;
        if (!TestConstraintItem(item)) return true;
    }
    return false;
}

bool TVirtualData::MoveNext(TVirtualConstraint& constraint) {
    for (;;) {
        if (Eof(constraint)) return false;
        Next();
        if (Eof(constraint)) return false;
        if (!OmitRecord(constraint, -1)) break;
    }
    AfterMove();
    return true;
}

int64_t TVirtualData::Open(TVirtualConstraint* filter) {
    if (filter && filter->Items.size() == 1 && filter->Items[0].FieldIndex == vfBookmark &&
        filter->Items[0].Operation == voEqual) {
        const TVirtualValue& v = filter->Items[0].Value;
        const int64_t b = v.ValueType == vvFloat ? int64_t(v.FloatValue) : v.IntValue;
        GotoBookmark(b);
        AfterMove();
        return b;
    }
    if (filter && MoveNext(*filter)) return GetBookmark();
    return -1;
}

int64_t TVirtualData::GetNextBookmark(TVirtualConstraint& constraint, int64_t bookmark) {
    if (bookmark == -1) return -1;
    // Only when another cursor moved the source: positioning may read the record again.
    if (GetBookmark() != bookmark) GotoBookmark(bookmark);
    return MoveNext(constraint) ? GetBookmark() : -1;
}

TFieldVariant TVirtualData::GetFieldValue(int fieldIndex, bool& fieldNull) {
    fieldNull = GetFieldNull(fieldIndex);
    if (fieldNull) return TFieldVariant();
    return GetFieldValue(fieldIndex);
}

// ---------------------------------------------------------------------------------------
// Keys of local indexes

const TFieldAccessor& TVirtualData::FieldAccessor() const {
    static const TFieldAccessor base;
    return base;
}

namespace {
template <class T> int Sign3(const T& a, const T& b) { return a < b ? -1 : b < a ? 1 : 0; }
}  // namespace

int TVirtualData::CompareBufferInt(int fieldNo, const void* buffer, int64_t value) {
    return Sign3(FieldAccessor().AsInteger(fieldNo, buffer), value);
}

int TVirtualData::CompareBufferFloat(int fieldNo, const void* buffer, double value) {
    const double key = FieldAccessor().AsFloat(fieldNo, buffer);
    const double tolerance = std::max(std::min(std::fabs(key), std::fabs(value)) * 1e-12, 1e-12);
    if (std::fabs(key - value) <= tolerance) return 0;
    return key < value ? -1 : 1;
}

int TVirtualData::CompareBufferAnsiString(int fieldNo, const void* buffer, const std::string& value) {
    return CompareBytes(FieldAccessor().AsAnsiString(fieldNo, buffer), value);
}

int TVirtualData::CompareBufferWideString(int fieldNo, const void* buffer, const std::string& value) {
    // UTF-8 byte order equals code-point order.
    return CompareBytes(FieldAccessor().AsWideString(fieldNo, buffer), value);
}

int TVirtualData::CompareBufferVariant(int, const void*, const TFieldVariant&) { return -2; }

void TVirtualData::DeleteLocalIndex(const std::string& key) {
    for (auto it = localIndexes_.begin(); it != localIndexes_.end(); ++it)
        if (it->first == key) {
            localIndexes_.erase(it);
            return;
        }
}

void TVirtualData::RemoveFromLocalIndexes(const void* item) {
    for (auto& entry : localIndexes_) entry.second->RemoveItem(item);
}

void TVirtualData::ClearLocalIndexes() { localIndexes_.clear(); }

// ---------------------------------------------------------------------------------------
// Condition values

bool TVirtualData::InternalStrToDateTime(uint16_t dataType, const std::string& text, TDateTime& out) const {
    const auto type = TDacDataType(dataType);
    const std::string t = Trim(text);
    if (t.empty()) return false;
    out = TSQLiteRecordSet::ReadDateTimeText(t, type, false, "yyyy-mm-dd", '-', "hh:nn:ss", ':');
    if (out != 0) return true;
    out = TSQLiteRecordSet::ReadDateTimeText(t, type, false, formatSettings_.ShortDateFormat,
                                             formatSettings_.DateSeparator, formatSettings_.LongTimeFormat,
                                             formatSettings_.TimeSeparator);
    return out != 0;
}

bool TVirtualData::ConvertConstraintValue(int fieldIndex, const TVirtualValue& value, TFieldVariant& out) const {
    out = TFieldVariant();
    const uint16_t t = GetFieldType(fieldIndex);
    const uint8_t k = value.ValueType;
    const bool isText = k == vvText || k == vvAnsiText || k == vvWideText;
    const std::string text = k == vvAnsiText ? value.AnsiValue : k == vvWideText ? value.WideValue : value.Value.AsText();
    const std::string blobBytes = k == vvBlob ? SQLiteColumnValue(VirtualDataType::Blob, 0, value.Value).AsText() : std::string();
    auto numberText = [&]() {
        return k == vvInteger ? std::to_string(value.IntValue) : FloatToStr(value.FloatValue, formatSettings_);
    };
    if ((t >= 1 && t <= 6) || t == 31 || t == 32) {
        if (k == vvInteger || k == vvFloat) out = TFieldVariant::Text(numberText());
        else if (isText) out = TFieldVariant::Text(text);
        else if (k == vvBlob) out = TFieldVariant::Text(blobBytes);
        return true;
    }
    if (t >= 7 && t <= 14) {
        if (k == vvInteger) out = TFieldVariant::Integer(value.IntValue);
        else if (k == vvFloat) out = TFieldVariant::Float(value.FloatValue);
        else if (isText) {
            int64_t n = 0;
            if (!TryStrToInt64(Trim(text), n)) return false;
            out = TFieldVariant::Integer(n);
        }
        return true;
    }
    if (t >= 15 && t <= 20) {
        if (k == vvInteger) out = TFieldVariant::Integer(value.IntValue);
        else if (k == vvFloat) out = TFieldVariant::Float(value.FloatValue);
        else if (isText) {
            double d = 0;
            if (!TryStrToFloat(Trim(text), d, formatSettings_)) return false;
            out = TFieldVariant::Float(d);
        }
        return true;
    }
    if (t >= 21 && t <= 25) {
        if (k == vvInteger) out = TFieldVariant::Date(double(value.IntValue));
        else if (k == vvFloat) out = TFieldVariant::Date(value.FloatValue);
        else if (isText) {
            TDateTime d = 0;
            if (!InternalStrToDateTime(t == 25 ? 23 : t, text, d)) return false;
            out = TFieldVariant::Date(d);
        }
        return true;
    }
    if (t == 26) {
        if (k == vvInteger) out = TFieldVariant::Boolean(value.IntValue != 0);
        else if (k == vvFloat) out = TFieldVariant::Boolean(value.FloatValue != 0);
        else if (isText) {
            const std::string s = Trim(text);
            if (SameText(s, "true")) out = TFieldVariant::Boolean(true);
            else if (SameText(s, "false")) out = TFieldVariant::Boolean(false);
            else {
                int64_t n = 0;
                if (!TryStrToInt64(s, n)) return false;
                out = TFieldVariant::Boolean(n != 0);
            }
        }
        return true;
    }
    if (t == 27 || t == 30) {
        if (isText) out = TFieldVariant::Bytes(text);
        else if (k == vvBlob) out = TFieldVariant::Bytes(blobBytes);
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Table definition

void TVirtualData::PrepareFields(const std::vector<std::string>& customTypes) {
    if (!GetPrepared()) Prepare();
    DescribeFields(customTypes);
}

void TVirtualData::CheckActive() {
    if (closeOnLastCursor_ && !Active()) Reopen();
}

std::string TVirtualData::QuoteColumnName(const std::string& name) const {
    const TVirtualSQLInfo& info = SQLInfo();
    const std::string bare = info.UnQuote(name);
    if (info.IsKeyword(UpperCase(bare)) || sqlite3_keyword_check(bare.data(), int(bare.size())))
        return info.Quote(bare);
    if (!info.IsQuoted(name) && info.QuotesNeeded(name)) return info.Quote(name);
    return name;
}

std::string TVirtualData::GetVirtualTableDefinition() const {
    if (fields_.empty()) return std::string();
    std::vector<std::string> keys;
    for (const auto& f : fields_)
        if (f.IsKey && std::find(keys.begin(), keys.end(), f.Name) == keys.end()) keys.push_back(f.Name);
    std::string s = "CREATE TABLE VT(";
    for (size_t i = 0; i < fields_.size(); ++i) {
        const auto& f = fields_[i];
        if (i) s += ", ";
        s += QuoteColumnName(f.Name);
        s += ' ';
        if (f.Hidden) s += "HIDDEN ";
        s += GetFieldTypeDefinition(f);
        const bool singleKey = f.IsKey && keys.size() == 1;
        if (singleKey) s += " PRIMARY KEY";
        if (DeclaresNotNull(f) && !(singleKey && f.DataType == VirtualDataType::Int32)) s += " NOT NULL";
    }
    if (keys.size() >= 2) {
        s += ", PRIMARY KEY(";
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i) s += ", ";
            s += QuoteColumnName(keys[i]);
        }
        s += ")";
    }
    s += ")";
    return s;
}
