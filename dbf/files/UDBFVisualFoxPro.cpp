// Visual FoxPro tables.
#include "UDBFVisualFoxPro.h"

#include <cmath>
#include <cstring>

#include "UCodePage.h"
#include "UDBFBinary.h"
#include "UDBFValueConv.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

constexpr int kMaxNameBytes = 10;  // free tables: field names of at most 10 characters
constexpr int64_t kVfpMSecsPerDay = 86400000;
constexpr int32_t kJulianDayOfZero = 2415019;  // 1899-12-30

bool IsVarLength(char letter) {
    return letter == 'V' || letter == 'Q';
}

}  // namespace

TDBFVisualFoxPro::TDBFVisualFoxPro(const std::string& database, const std::string& tableName)
    : TDBFFoxPro(database, tableName) {
    dbfFormat_ = dfVisualFoxPro;
}

void TDBFVisualFoxPro::Prepare() {
    TDBFFoxPro::Prepare();
    AssignBits();
}

bool TDBFVisualFoxPro::Open(bool forceReadOnly, bool forceExclusive) {
    TDBFFoxPro::Open(forceReadOnly, forceExclusive);
    AssignBits();
    return true;
}

void TDBFVisualFoxPro::AssignBits() {
    nullBits_.assign(size_t(fieldCount_), 0);
    lengthBits_.assign(size_t(fieldCount_), 0);
    nullFlagsField_ = -1;
    int idx = 1;
    for (int i = 0; i < fieldCount_; ++i) {
        const char letter = GetFieldType(i);
        if (letter == '0') {
            if (nullFlagsField_ < 0) nullFlagsField_ = i;
            continue;
        }
        if (IsVarLength(letter)) lengthBits_[size_t(i)] = idx++;
        if (GetFieldNullable(i)) nullBits_[size_t(i)] = idx++;
    }
}

bool TDBFVisualFoxPro::HasNullFlags() const {
    return nullFlagsField_ >= 0 && nullFlagsField_ < fieldCount_;
}

bool TDBFVisualFoxPro::GetBit(int bit) const {
    if (bit <= 0 || !HasNullFlags()) return false;
    const size_t byte = size_t(bit - 1) / 8;
    if (byte >= size_t(layout_.Length(nullFlagsField_))) return false;
    return (FieldBytes(nullFlagsField_)[byte] >> ((bit - 1) % 8) & 1) != 0;
}

void TDBFVisualFoxPro::SetBit(int bit, bool flag) {
    if (bit <= 0 || !HasNullFlags()) return;
    const size_t byte = size_t(bit - 1) / 8;
    if (byte >= size_t(layout_.Length(nullFlagsField_)))
        throw EFormatError(Format("The null flags of table %s have no bit %d", fileName_.c_str(), bit));
    uint8_t& b = FieldBytes(nullFlagsField_)[byte];
    const uint8_t mask = uint8_t(1u << ((bit - 1) % 8));
    b = flag ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

bool TDBFVisualFoxPro::GetNullBit(int fieldNo) const {
    return fieldNo >= 0 && size_t(fieldNo) < nullBits_.size() && GetBit(nullBits_[size_t(fieldNo)]);
}

bool TDBFVisualFoxPro::GetVarLengthBit(int fieldNo) const {
    return fieldNo >= 0 && size_t(fieldNo) < lengthBits_.size() && GetBit(lengthBits_[size_t(fieldNo)]);
}

void TDBFVisualFoxPro::SetNullBit(int fieldNo, bool flag) {
    if (fieldNo != nullFlagsField_ && fieldNo >= 0 && size_t(fieldNo) < nullBits_.size())
        SetBit(nullBits_[size_t(fieldNo)], flag);
}

void TDBFVisualFoxPro::SetVarLengthBit(int fieldNo, bool flag) {
    if (fieldNo != nullFlagsField_ && fieldNo >= 0 && size_t(fieldNo) < lengthBits_.size())
        SetBit(lengthBits_[size_t(fieldNo)], flag);
}

void TDBFVisualFoxPro::CopyFieldFlags(const TDBFDBase& source, int from, int to) {
    const auto* fox = dynamic_cast<const TDBFVisualFoxPro*>(&source);
    if (!fox) return;
    SetNullBit(to, fox->GetNullBit(from));
    SetVarLengthBit(to, fox->GetVarLengthBit(from));
}

bool TDBFVisualFoxPro::IsMemoReference(int fieldNo) const {
    const char letter = GetFieldType(fieldNo);
    return (letter == 'G' || letter == 'M' || letter == 'W') && layout_.Length(fieldNo) == 4;
}

bool TDBFVisualFoxPro::GetMemoBlockNo(int fieldNo, uint32_t& blockNo, uint32_t& length) const {
    CheckFieldNo(fieldNo);
    if (layout_.Length(fieldNo) != 4) return TDBFFoxPro::GetMemoBlockNo(fieldNo, blockNo, length);
    const int32_t block = int32_t(GetU32LE(FieldBytes(fieldNo)));
    if (block < 1) return false;
    blockNo = uint32_t(block);
    length = 0;
    return true;
}

void TDBFVisualFoxPro::SetMemoBlockNo(int fieldNo, uint32_t blockNo, uint32_t length) {
    if (layout_.Length(fieldNo) == 4)
        PutU32LE(FieldBytes(fieldNo), blockNo);
    else
        TDBFFoxPro::SetMemoBlockNo(fieldNo, blockNo, length);
}

bool TDBFVisualFoxPro::IsNullFlagsField(int fieldNo) const {
    return fieldNo >= 0 && fieldNo < fieldCount_ && GetFieldType(fieldNo) == '0';
}

bool TDBFVisualFoxPro::IsSupportedFieldType(char letter) const {
    switch (letter) {
    case '0':
    case 'B':
    case 'F':
    case 'G':
    case 'I':
    case 'P':
    case 'Q':
    case 'T':
    case 'V':
    case 'W':
    case 'Y': return true;
    default: return TDBFFoxPro::IsSupportedFieldType(letter);
    }
}

bool TDBFVisualFoxPro::FlagsAllowNull(char, uint8_t flags) const {
    return (flags & DBFDescriptor::FPFlagNullable) != 0 || allFieldsAsNullable_;
}

bool TDBFVisualFoxPro::IsIndexableFieldType(char letter) const {
    switch (letter) {
    case 'B':
    case 'F':
    case 'I':
    case 'Q':
    case 'T':
    case 'V':
    case 'Y': return true;
    default: return TDBFFoxPro::IsIndexableFieldType(letter);
    }
}

uint8_t TDBFVisualFoxPro::GetFieldFlags(int fieldNo) const {
    return GetField(fieldNo)[DBFDescriptor::FPFlags];
}

bool TDBFVisualFoxPro::GetFieldNullable(int fieldNo) const {
    return (GetFieldFlags(fieldNo) & DBFDescriptor::FPFlagNullable) != 0;
}

bool TDBFVisualFoxPro::GetFieldTypeIsMemo(char letter) const {
    return letter == 'G' || letter == 'M' || letter == 'W';
}

int TDBFVisualFoxPro::GetNullableFieldCount() const {
    int n = 0;
    for (int i = 0; i < fieldCount_; ++i) {
        const char letter = GetFieldType(i);
        if (letter == '0') continue;
        if (IsVarLength(letter)) ++n;
        if (GetFieldNullable(i)) ++n;
    }
    return n;
}

int TDBFVisualFoxPro::GetNullFlagsLength(int nullableFieldCount) const {
    return nullableFieldCount <= 0 ? 0 : (nullableFieldCount + 7) / 8;
}

void TDBFVisualFoxPro::FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) {
    std::string typeName;
    int length = 0, scale = -1;
    SplitColumnTypeOrFail(column, typeName, length, scale);
    char letter = DBFFieldTypeByName(typeName);
    if (letter == 0) throw EFormatError(Format("Unknown field type %s", typeName.c_str()));
    uint8_t flags = 0;
    bool notNull = column.NotNull;
    std::string name = Trim(column.Name);
    if (letter == '+' || (letter == 'I' && column.IsAutoIncrement)) {
        letter = 'I';
        flags |= DBFDescriptor::FPFlagAutoinc;
        notNull = true;
    } else if (letter == '0') {
        name = "_NullFlags";
        length = GetNullFlagsLength(GetNullableFieldCount());
        notNull = true;
    } else if (letter == 'O') {
        letter = 'B';
    }
    if (!IsSupportedFieldType(letter))
        throw EFormatError(Format("Field type %c not allowed for table type %s", letter, DBFFormatName(dbfFormat_)));

    if (letter != '0') name = AnsiUpperCase(name);
    if (name.empty()) throw EFormatError(Format("A field without a name cannot be created. %s", fileName_.c_str()));
    std::string encoded;
    if (!TryUtf8ToCodePage(name, FileEncoding(), encoded))
        throw EFormatError(Format("Field name \"%s\" cannot be written in code page %d. %s", column.Name.c_str(),
                                  FileEncoding(), fileName_.c_str()));
    size_t keep = Utf8Length(name);
    while (encoded.size() > size_t(kMaxNameBytes) && keep > 0) {
        --keep;
        TryUtf8ToCodePage(name.substr(0, Utf8Offset(name, keep)), FileEncoding(), encoded);
    }
    std::memset(descriptor + DBFDescriptor::Name, 0, DBFDescriptor::NameLength);
    std::memcpy(descriptor + DBFDescriptor::Name, encoded.data(), std::min<size_t>(encoded.size(), kMaxNameBytes));
    descriptor[DBFDescriptor::Type] = uint8_t(letter);

    // Fixed binary widths whatever the column says.
    switch (letter) {
    case 'G':
    case 'M':
    case 'W':
    case 'I': length = 4; break;
    case 'B':
    case 'T':
    case 'Y':
    case 'D': length = 8; break;
    case 'L': length = 1; break;
    default: break;
    }
    if (length <= 0 && letter != '0') {
        length = DBFFieldWidths[uint8_t(letter)];
        if (length <= 0)
            throw EFormatError(Format("Unknown field length for field %s type %s", column.Name.c_str(),
                                      column.TypeName.c_str()));
    }
    bool ok = true;
    if (letter == 'C' || letter == 'V' || letter == 'Q') ok = length >= 1 && length <= 254;
    if (letter == 'N' || letter == 'F') ok = length >= 1 && length <= 20 && (scale <= 0 || scale <= length - 2);
    if (letter == '0') ok = length >= 1 && length <= 255;
    if (!ok)
        throw EFormatError(Format("Field \"%s\" of type \"%c\" has a wrong size %d. %s", column.Name.c_str(), letter,
                                  length, fileName_.c_str()));
    if (scale < 0 || (letter != 'N' && letter != 'F' && letter != 'B')) scale = 0;
    descriptor[DBFDescriptor::Length] = uint8_t(length);
    PutU32LE(descriptor + DBFDescriptor::Offset, uint32_t(recordLength));
    recordLength += length;
    descriptor[DBFDescriptor::Decimals] = uint8_t(scale);

    if (letter == '0') flags |= DBFDescriptor::FPFlagSystem | DBFDescriptor::FPFlagBinary;
    if (!notNull) flags |= DBFDescriptor::FPFlagNullable;
    if (letter == 'B' || letter == 'I' || letter == 'T' || letter == 'Y') flags |= DBFDescriptor::FPFlagBinary;
    descriptor[DBFDescriptor::FPFlags] = flags;
    const bool autoinc = (flags & DBFDescriptor::FPFlagAutoinc) != 0;
    PutU32LE(descriptor + DBFDescriptor::FPAutoincNextValue, autoinc ? 1u : 0u);
    descriptor[DBFDescriptor::FPAutoincStepValue] = autoinc ? 1 : 0;
}

size_t TDBFVisualFoxPro::DescriptorBlockLength(size_t terminatedLength) const {
    // Room for the 263-byte backlink area, kept so that records start past a multiple of 8.
    size_t n = terminatedLength + 256;
    if (n % 8 != 0) n = 8 * (n / 8 + 1) + 1;
    return n;
}

bool TDBFVisualFoxPro::FieldStoredInMemo(char letter) const {
    return GetFieldTypeIsMemo(letter) || letter == 'G' || letter == 'M';
}

void TDBFVisualFoxPro::CheckFieldSize(int fieldNo, char letter, int length) {
    if (letter != 'B') return TDBFFoxPro::CheckFieldSize(fieldNo, letter, length);
    if (!(IgnoreMetadataErrors() ? length >= 8 : length == 8)) RaiseWrongFieldSize(fieldNo, letter, length);
}

int TDBFVisualFoxPro::GetFieldDbfType(int fieldNo) const {
    return GetFieldType(fieldNo) == 'B' ? 2513 : TDBFFoxPro::GetFieldDbfType(fieldNo);
}

void TDBFVisualFoxPro::CompleteAlterLayout(std::vector<TAlterField>& layout) const {
    // The null and length bits of the fields live in a hidden last field.
    int bits = 0;
    for (const TAlterField& a : layout) {
        const char letter = char(a.Descriptor[DBFDescriptor::Type]);
        bits += IsVarLength(letter) ? 1 : 0;
        bits += (a.Descriptor[DBFDescriptor::FPFlags] & DBFDescriptor::FPFlagNullable) ? 1 : 0;
    }
    if (const int length = GetNullFlagsLength(bits); length > 0) {
        TAlterField flags{std::vector<uint8_t>(size_t(fieldSize_), 0), -1, false, length};
        std::memcpy(flags.Descriptor.data(), "_NullFlags", 10);
        flags.Descriptor[DBFDescriptor::Type] = '0';
        flags.Descriptor[DBFDescriptor::Length] = uint8_t(length);
        flags.Descriptor[DBFDescriptor::FPFlags] = DBFDescriptor::FPFlagSystem | DBFDescriptor::FPFlagBinary;
        layout.push_back(std::move(flags));
    }
    // Each descriptor states where its field starts in the record.
    int recordLength = 1;
    for (TAlterField& a : layout) {
        PutU32LE(a.Descriptor.data() + DBFDescriptor::Offset, uint32_t(recordLength));
        recordLength += a.Length;
    }
}

void TDBFVisualFoxPro::InitRecordBuffer() {
    TDBFFoxPro::InitRecordBuffer();
    for (int i = 0; i < fieldCount_; ++i) {
        switch (GetFieldType(i)) {
        case '0':
        case 'B':
        case 'I':
        case 'Q':
        case 'T':
        case 'Y': std::memset(FieldBytes(i), 0, size_t(layout_.Length(i))); break;
        case 'G':
        case 'M':
        case 'W':
            if (layout_.Length(i) == 4) std::memset(FieldBytes(i), 0, 4);
            break;
        default: break;
        }
    }
}

void TDBFVisualFoxPro::DescribeField(int fieldNo, int& idx, TVirtualFieldDesc& fieldDesc) const {
    TDBFFoxPro::DescribeField(fieldNo, idx, fieldDesc);
    const char letter = GetFieldType(fieldNo);
    if (letter == 'B' && fieldDesc.Length == 0 && fieldDesc.Scale > 0)
        fieldDesc.Length = uint16_t(GetFieldLength(fieldNo) + fieldDesc.Scale);
    if (letter == '0') return;
    if (IsVarLength(letter)) ++idx;
    if (GetFieldNullable(fieldNo)) ++idx;
}

bool TDBFVisualFoxPro::GetFieldNull(int fieldNo) {
    CheckFieldNo(fieldNo);
    const char letter = GetFieldType(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    if (letter == 'G' || letter == 'M' || letter == 'W') {
        if (length == 4) return int32_t(GetU32LE(FieldBytes(fieldNo))) < 1;
        return TDBFFoxPro::GetFieldNull(fieldNo);
    }
    if (IsVarLength(letter)) return GetNullBit(fieldNo) && length > 0 && FieldBytes(fieldNo)[length - 1] == 0;
    if (letter == '0') return false;
    // Eight zero bytes are a date-time without a value, never 1899-12-30.
    if (letter == 'T' && length == 8 && GetU32LE(FieldBytes(fieldNo)) == 0 && GetU32LE(FieldBytes(fieldNo) + 4) == 0)
        return true;
    return GetNullBit(fieldNo);
}

TFieldVariant TDBFVisualFoxPro::GetFieldValue(int fieldNo) {
    CheckFieldNo(fieldNo);
    const char letter = GetFieldType(fieldNo);
    const uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    auto need = [&](size_t n) {
        if (length != n)
            throw EFormatError(Format("Field \"%s\" of type \"%c\" has a wrong size %d (%s).",
                                      GetFieldName(fieldNo).c_str(), letter, int(length), fileName_.c_str()));
    };
    // V and Q: the first n bytes, n in the last byte when the value is shorter than the field.
    auto varLength = [&]() -> size_t {
        if (length == 0) return 0;
        if (GetVarLengthBit(fieldNo)) return std::min<size_t>(field[length - 1], length - 1);
        return length;
    };
    switch (letter) {
    case '0': return TFieldVariant::Bytes(std::string(reinterpret_cast<const char*>(field), length));
    case 'B': {
        need(8);
        double d;
        std::memcpy(&d, field, 8);
        return TFieldVariant::Float(d);
    }
    case 'G':
    case 'M':
    case 'W': {
        if (length != 4) return TDBFFoxPro::GetFieldValue(fieldNo);
        const int32_t block = int32_t(GetU32LE(field));
        if (block >= 1) return ReadMemoField(fieldNo, uint32_t(block), 0);
        return TFieldVariant::Null();
    }
    case 'I': need(4); return TFieldVariant::Integer(int32_t(GetU32LE(field)));
    case 'P': throw EFormatError(Format("Type %c not implemented yet", letter));
    case 'Q': return TFieldVariant::Bytes(std::string(reinterpret_cast<const char*>(field), varLength()));
    case 'T': {
        need(8);
        const int32_t day = int32_t(GetU32LE(field));
        const int32_t ms = int32_t(GetU32LE(field + 4));
        if (day == 0 && ms == 0) return TFieldVariant::Null();
        const double time = std::round(double(ms) / 1000.0) / 86400.0;
        if (day == 0) return TFieldVariant::Date(time);
        const double date = JulianDateToDateTime(double(day) - 0.5);
        return TFieldVariant::Date(date >= 0 ? date + time : date - time);
    }
    case 'V': {
        size_t n = varLength();
        while (n > 0 && field[n - 1] == ' ') --n;
        return TFieldVariant::Text(DecodeText(field, n));
    }
    case 'Y': {
        need(8);
        int64_t units;
        std::memcpy(&units, field, 8);
        return TFieldVariant::Float(double(units) / 10000.0);
    }
    default: return TDBFFoxPro::GetFieldValue(fieldNo);
    }
}

double TDBFVisualFoxPro::GetFieldAsFloat(int fieldNo, bool forceIgnoreErrors) {
    CheckFieldNo(fieldNo);
    if (GetFieldType(fieldNo) != 'B') return TDBFFoxPro::GetFieldAsFloat(fieldNo, forceIgnoreErrors);
    if (layout_.Length(fieldNo) != 8)
        throw EFormatError(Format("Field \"%s\" of type \"B\" has a wrong size %d (%s).", GetFieldName(fieldNo).c_str(),
                                  layout_.Length(fieldNo), fileName_.c_str()));
    double d;
    std::memcpy(&d, FieldBytes(fieldNo), 8);
    return d;
}

void TDBFVisualFoxPro::SetFieldValue(int fieldNo, TVirtualValue& value, bool generateAutoInc) {
    CheckFieldNo(fieldNo);
    const char letter = GetFieldType(fieldNo);
    uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    const bool hasValue = VirtualContainsValue(value);
    const bool autoinc = letter == 'I' && (GetFieldFlags(fieldNo) & DBFDescriptor::FPFlagAutoinc) != 0;
    if (letter != '0' && !autoinc) SetNullBit(fieldNo, !hasValue);
    switch (letter) {
    case '0':
        if (!hasValue) return;
        if (value.Value.Kind() != TFieldVariant::vkBytes || value.Value.AsText().size() != length)
            RaiseDataError(fieldNo, Format("The null flags take %d bytes", int(length)));
        std::memcpy(field, value.Value.AsText().data(), length);
        return;
    case 'B': {
        if (length != 8) RaiseDataError(fieldNo, "A double field takes 8 bytes");
        double d = 0;
        if (hasValue && !VirtualValueToDouble(value, d))
            RaiseDataError(fieldNo, Format("\"%s\" is not a number", ValueText(value).c_str()));
        std::memcpy(field, &d, 8);
        return;
    }
    case 'I': {
        if (length != 4) RaiseDataError(fieldNo, "An integer field takes 4 bytes");
        if (autoinc) {
            if (!generateAutoInc) return;
            uint8_t* d = MutableDescriptor(fieldNo);
            const int32_t next = int32_t(GetU32LE(d + DBFDescriptor::FPAutoincNextValue));
            const int64_t following = int64_t(next) + d[DBFDescriptor::FPAutoincStepValue];
            if (following > INT32_MAX)
                RaiseDataError(fieldNo, Format("The auto-increment counter %d is exhausted", next));
            PutU32LE(field, uint32_t(next));
            PutU32LE(d + DBFDescriptor::FPAutoincNextValue, uint32_t(int32_t(following)));
            value = TVirtualValue::MakeInteger(next);
            WriteFieldDescriptor(fieldNo);
            return;
        }
        int64_t i = 0;
        if (hasValue && !VirtualValueToInt64(value, i))
            RaiseDataError(fieldNo, Format("\"%s\" is not an integer", ValueText(value).c_str()));
        if (i < INT32_MIN || i > INT32_MAX)
            RaiseDataError(fieldNo, Format("%lld is outside the range of an integer field", (long long)i));
        PutU32LE(field, uint32_t(int32_t(i)));
        return;
    }
    case 'P': throw EFormatError(Format("Type %c not implemented yet", letter));
    case 'Q': {
        std::memset(field, 0, length);
        if (length == 0) return;
        std::string bytes;
        if (hasValue) {
            if (value.ValueType == vvText || value.ValueType == vvAnsiText || value.ValueType == vvWideText ||
                value.Value.Kind() == TFieldVariant::vkText)
                bytes = EncodeText(fieldNo, value.Value.Kind() == TFieldVariant::vkText ? value.Value.AsText()
                                                                                       : ValueText(value));
            else if (value.Value.Kind() == TFieldVariant::vkBytes)
                bytes = value.Value.AsText();
            else if (value.Value.Kind() == TFieldVariant::vkBlob && value.Value.AsBlob())
                bytes = value.Value.AsBlob()->Bytes();
            else
                RaiseDataError(fieldNo, Format("Unknown ValueType %d", int(value.ValueType)));
        }
        if (bytes.size() > length)
            RaiseDataError(fieldNo, Format("%d bytes do not fit the field's width %d", int(bytes.size()), int(length)));
        std::memcpy(field, bytes.data(), bytes.size());
        // A value as long as the field leaves no room for its length.
        SetVarLengthBit(fieldNo, bytes.size() < length);
        if (bytes.size() < length) field[length - 1] = uint8_t(bytes.size());
        return;
    }
    case 'T': {
        std::memset(field, 0, length);
        if (!hasValue) return;
        if (length != 8) RaiseDataError(fieldNo, "A date-time field takes 8 bytes");
        TDateTime dt = 0;
        if (!VirtualValueToDateTime(*this, value, dt))
            RaiseDataError(fieldNo, Format("\"%s\" is not a date-time (yyyy-mm-dd hh:mm:ss)", ValueText(value).c_str()));
        // Whole days (counted toward zero) and the time of day, which negative values carry
        // as their absolute fraction.
        double days = std::trunc(dt);
        int64_t ms = std::llround(std::fabs(dt - days) * double(kVfpMSecsPerDay));
        if (ms >= kVfpMSecsPerDay) {
            ms -= kVfpMSecsPerDay;
            days += dt >= 0 ? 1 : -1;
        }
        PutU32LE(field, uint32_t(int32_t(kJulianDayOfZero + int64_t(days))));
        PutU32LE(field + 4, uint32_t(ms));
        return;
    }
    case 'V': {
        std::memset(field, ' ', length);
        if (length == 0) return;
        if (!hasValue) {
            SetVarLengthBit(fieldNo, true);
            field[length - 1] = 0;
            return;
        }
        const std::string text = value.Value.Kind() == TFieldVariant::vkText ? value.Value.AsText() : ValueText(value);
        std::string bytes = EncodeText(fieldNo, text);
        if (bytes.size() > length) {
            // A longer text is refused; only trailing blanks may fall off.
            if (bytes.find_first_not_of(' ', length) != std::string::npos)
                RaiseDataError(fieldNo, Format("\"%s\" does not fit the field's width %d", text.c_str(), int(length)));
            bytes.resize(length);
        }
        std::memcpy(field, bytes.data(), bytes.size());
        SetVarLengthBit(fieldNo, bytes.size() < length);
        if (bytes.size() < length) field[length - 1] = uint8_t(bytes.size());
        return;
    }
    case 'Y': {
        if (length != 8) RaiseDataError(fieldNo, "A currency field takes 8 bytes");
        double d = 0;
        if (hasValue && !VirtualValueToDouble(value, d))
            RaiseDataError(fieldNo, Format("\"%s\" is not a number", ValueText(value).c_str()));
        if (std::fabs(d) >= 922337203685477.0)
            RaiseDataError(fieldNo, Format("%s is outside the range of a currency field", ValueText(value).c_str()));
        const int64_t units = std::llround(d * 10000.0);
        std::memcpy(field, &units, 8);
        return;
    }
    default: TDBFFoxPro::SetFieldValue(fieldNo, value, generateAutoInc);
    }
}
