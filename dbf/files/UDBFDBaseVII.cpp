// dBase VII tables.
#include "UDBFDBaseVII.h"

#include <cmath>
#include <cstring>

#include "UCodePage.h"
#include "UDBFBinary.h"
#include "UDBFValueConv.h"
#include "UFormat.h"
#include "UFormatSettings.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

constexpr size_t kPropHeadSize = 16;

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

}  // namespace

TDBFDBaseVII::TDBFDBaseVII(const std::string& database, const std::string& tableName)
    : TDBFDBaseIV(database, tableName) {
    dbfFormat_ = dfdBaseVII;
    headerSize_ = int(DBFHeader::Size7);
    fieldSize_ = int(DBFDescriptor::Size7);
}

int TDBFDBaseVII::HeaderCodePage() const {
    return CodePageOfLanguageDriverName(DescriptorFieldName7(header_.data() + DBFHeader::LangDrvName));
}

TDBFCodePage TDBFDBaseVII::NewTableCodePage() const {
    // The default driver's name is written when it stands for the system's ANSI code page.
    const int ansi = SystemAnsiCodePage();
    if (codePage_ == dpDefault && CodePageOfLanguageDriverName(LanguageDriverName(dpDefault)) == ansi) return dpDefault;
    return TDBFDBaseIV::NewTableCodePage();
}

void TDBFDBaseVII::PutHeaderCodePage(TDBFCodePage codePage) {
    const std::string name = LanguageDriverName(codePage);
    std::memcpy(header_.data() + DBFHeader::LangDrvName, name.data(), std::min(name.size(), DBFHeader::LangDrvNameLength));
}

void TDBFDBaseVII::AlterTable(TAlterOperation, const TTableMembers& members) {
    if (members.Columns.size() != 1)
        throw EFormatError(Format("Error: Members.Columns length %d isntead of 1", int(members.Columns.size())));
    throw EFormatError(Format("ALTER TABLE is not supported for dBase VII tables (%s)", fileName_.c_str()));
}

bool TDBFDBaseVII::IsSupportedFieldType(char letter) const {
    return TDBFDBaseIV::IsSupportedFieldType(letter) || letter == '+' || letter == '@' || letter == 'B' ||
           letter == 'F' || letter == 'G' || letter == 'I' || letter == 'O';
}

bool TDBFDBaseVII::FlagsAllowNull(char letter, uint8_t flags) const {
    return letter == '+' ? false : TDBFDBaseIV::FlagsAllowNull(letter, flags);
}

bool TDBFDBaseVII::IsIndexableFieldType(char letter) const {
    return TDBFDBaseIV::IsIndexableFieldType(letter) || letter == '+' || letter == '@' || letter == 'I';
}

char TDBFDBaseVII::GetFieldType(int fieldNo) const {
    return char(GetField(fieldNo)[DBFDescriptor::Type7]);
}

uint8_t TDBFDBaseVII::GetFieldLength(int fieldNo) const {
    return GetField(fieldNo)[DBFDescriptor::Length7];
}

uint8_t TDBFDBaseVII::GetFieldNumDecimal(int fieldNo) const {
    return GetField(fieldNo)[DBFDescriptor::Decimals7];
}

bool TDBFDBaseVII::GetFieldTypeIsMemo(char letter) const {
    return letter == 'B' || letter == 'M' || letter == 'W';
}

std::string TDBFDBaseVII::GetFieldName(int fieldNo) const {
    const std::string raw = DescriptorFieldName7(GetField(fieldNo) + DBFDescriptor::Name7);
    return DecodeText(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

void TDBFDBaseVII::FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) {
    std::string typeName;
    int length = 0, scale = -1;
    SplitColumnTypeOrFail(column, typeName, length, scale);
    // The name keeps its case.
    const std::string name = Trim(column.Name);
    if (name.empty()) throw EFormatError(Format("A field without a name cannot be created. %s", fileName_.c_str()));
    std::string encoded;
    if (!TryUtf8ToCodePage(name, FileEncoding(), encoded))
        throw EFormatError(Format("Field name \"%s\" cannot be written in code page %d. %s", column.Name.c_str(),
                                  FileEncoding(), fileName_.c_str()));
    size_t keep = Utf8Length(name);
    while (encoded.size() > size_t(MaxFieldNameLength()) && keep > 0) {
        --keep;
        TryUtf8ToCodePage(name.substr(0, Utf8Offset(name, keep)), FileEncoding(), encoded);
    }
    std::memcpy(descriptor + DBFDescriptor::Name7, encoded.data(), std::min<size_t>(encoded.size(), 31));

    char letter = FieldTypeByName(typeName, column.Name);
    if (column.IsAutoIncrement && letter == 'I') letter = '+';
    descriptor[DBFDescriptor::Type7] = uint8_t(letter);
    if (letter == 'O' || length <= 0) {
        length = DBFFieldWidths[uint8_t(letter)];
        if (length <= 0)
            throw EFormatError(Format("Unknown field length for field %s type %s", column.Name.c_str(),
                                      column.TypeName.c_str()));
    }
    if (letter == 'O' || scale < 0) scale = 0;
    bool ok = true;
    switch (letter) {
    case 'C': ok = length >= 1 && length <= 254; break;
    case 'N':
    case 'F': ok = length >= 1 && length <= 20 && (scale == 0 || scale <= length - 2); break;
    case 'D':
    case '@':
    case 'O': ok = length == 8; break;
    case 'I':
    case '+': ok = length == 4; break;
    case 'L': ok = length == 1; break;
    default: ok = length >= 1 && length <= 10; break;  // memo references
    }
    if (!ok)
        throw EFormatError(Format("Field \"%s\" of type \"%c\" has a wrong size %d. %s", column.Name.c_str(), letter,
                                  length, fileName_.c_str()));
    if (letter != 'N' && letter != 'F') scale = 0;
    descriptor[DBFDescriptor::Length7] = uint8_t(length);
    descriptor[DBFDescriptor::Decimals7] = uint8_t(scale);
    PutU32LE(descriptor + DBFDescriptor::AutoincNextValue7, letter == '+' ? 1u : 0u);
    recordLength += length;
}

void TDBFDBaseVII::SetFieldIndexFlag(uint8_t* descriptor, const TConstraintInfo* constraint) {
    descriptor[DBFDescriptor::FlagMDX7] = constraint && constraint->Kind == ckIndex ? 1 : 0;
}

void TDBFDBaseVII::InitRecordBuffer() {
    TDBFDBaseIV::InitRecordBuffer();
    for (int i = 0; i < fieldCount_; ++i) {
        const char letter = GetFieldType(i);
        if (letter == 'I' || letter == '+' || letter == 'O' || letter == '@')
            std::memset(FieldBytes(i), 0, size_t(layout_.Length(i)));
    }
}

bool TDBFDBaseVII::Open(bool forceReadOnly, bool forceExclusive) {
    const bool wasOpen = Active();
    TDBFDBaseIV::Open(forceReadOnly, forceExclusive);
    if (!wasOpen) ReadProperties();
    return true;
}

void TDBFDBaseVII::ReadProperties() {
    constraints_.clear();
    propDataOffs_ = 0;
    if (!stream_ || savedPosition_ <= 0) return;
    TDBFStream& s = *stream_;
    const uint64_t dataOffset = GetU16LE(header_.data() + DBFHeader::DataOffset);
    const uint64_t start = uint64_t(savedPosition_);
    if (start + kPropHeadSize > dataOffset) return;
    uint8_t head[kPropHeadSize];
    s.Seek(start);
    const size_t got = s.Read(head, sizeof head);
    if (got != sizeof head) throw EFormatError(Format("error: readed %d", int(got)));
    const uint16_t count = GetU16LE(head);
    const uint16_t firstOffset = GetU16LE(head + 2);
    if (count == 0) {
        propDataOffs_ = int64_t(start);
        return;
    }
    if (start + firstOffset + uint64_t(count) * kDBase7StandardDescriptorSize > dataOffset)
        throw EFormatError(Format("The field properties of table %s run past its records (%d properties at offset %d)",
                                  fileName_.c_str(), int(count), int(firstOffset)));
    s.Seek(start + firstOffset);
    for (int i = 0; i < count; ++i) {
        uint8_t d[kDBase7StandardDescriptorSize];
        const size_t n = s.Read(d, sizeof d);
        if (n != sizeof d) throw EFormatError(Format("error: readed %d", int(n)));
        TDBFDBase7StandardDescriptor p;
        p.GenNum = GetU16LE(d);
        p.Offset = GetU16LE(d + 2);
        p.Prop = d[4];
        p.FieldType = d[5];
        p.IsConstraint = d[6];
        p.DataOffset = GetU16LE(d + 11);
        p.DataLength = GetU16LE(d + 13);
        constraints_.push_back(p);
    }
    propDataOffs_ = int64_t(start);
}

TFieldVariant TDBFDBaseVII::GetPropValue(int propIndex) const {
    if (propIndex < 0 || size_t(propIndex) >= constraints_.size())
        throw EFormatError(Format("Property %d out of range: %s", propIndex, fileName_.c_str()));
    const TDBFDBase7StandardDescriptor& p = constraints_[size_t(propIndex)];
    if (p.DataLength < 1) throw EFormatError(Format("Property %d of table %s has no value", propIndex, fileName_.c_str()));
    std::unique_ptr<TDBFStream> own;
    TDBFStream* s = stream_.get();
    if (!s) {
        own = std::make_unique<TDBFStream>(fileName_, faRead, flNone);
        s = own.get();
    }
    const uint64_t saved = s->Position();
    std::string bytes(p.DataLength, '\0');
    s->Seek(uint64_t(propDataOffs_) + p.DataOffset);
    const size_t got = s->Read(bytes.data(), bytes.size());
    s->Seek(saved);
    if (got != bytes.size()) throw EFormatError(Format("error: readed %d", int(got)));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const char letter = p.FieldType < DB7PropFieldTypes.size() ? char(DB7PropFieldTypes[p.FieldType]) : 0;
    auto need = [&](size_t n) {
        if (bytes.size() < n)
            throw EFormatError(Format("Property %d of table %s holds %d bytes; its type needs %d", propIndex,
                                      fileName_.c_str(), int(bytes.size()), int(n)));
    };
    switch (letter) {
    case '+': need(4); return TFieldVariant::Integer(GetU32BE(b) & 0x7FFFFFFFu);
    case '@': need(8); return TFieldVariant::Date(TimestampToDateTime(b));
    case 'O': need(8); return TFieldVariant::Float(SortableToDouble(b));
    case 'B':
    case 'G':
    case 'M':
    case 'W': throw EFormatError(Format("Not supported: types memo, binary, blob in props %s", fileName_.c_str()));
    case 'C': {
        std::string t = bytes;
        while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
        return TFieldVariant::Text(DecodeText(reinterpret_cast<const uint8_t*>(t.data()), t.size()));
    }
    case 'D': {
        const std::string t = Trim(bytes.substr(0, 8));
        TDateTime date = 0;
        if (t.size() == 8 && TryEncodeDate(std::atoi(t.substr(0, 4).c_str()), std::atoi(t.substr(4, 2).c_str()),
                                           std::atoi(t.substr(6, 2).c_str()), date))
            return TFieldVariant::Date(date);
        return TFieldVariant::Null();
    }
    case 'F':
    case 'N': {
        std::string t = Trim(std::string(bytes.c_str()));
        if (t.empty()) return TFieldVariant::Null();
        static const char separator = TFormatSettings::FromLocale().DecimalSeparator;
        return TFieldVariant::Text(ReplaceAll(t, ".", std::string(1, separator)));
    }
    case 'I': need(4); return TFieldVariant::Integer(SortableToInt32(b));
    case 'L':
        if (b[0] == 'T') return TFieldVariant::Boolean(true);
        if (b[0] == 'F') return TFieldVariant::Boolean(false);
        return TFieldVariant::Null();
    default:
        throw EFormatError(Format("Unknown type %s", letter ? std::string(1, letter).c_str()
                                                             : std::to_string(p.FieldType).c_str()));
    }
}

void TDBFDBaseVII::DescribeField(int fieldNo, int& idx, TVirtualFieldDesc& fieldDesc) const {
    TDBFDBaseIV::DescribeField(fieldNo, idx, fieldDesc);
    for (size_t i = 0; i < constraints_.size(); ++i) {
        const TDBFDBase7StandardDescriptor& p = constraints_[i];
        if (int(p.Offset) != fieldNo + 1) continue;
        if (p.IsConstraint != 2)
            throw EFormatError(Format("Property %d of table %s is no field property", int(i), fileName_.c_str()));
        switch (p.Prop) {
        case 1: fieldDesc.Required = true; break;
        case 4: fieldDesc.Default = GetPropValue(int(i)); break;
        case 2:
        case 3:
        case 6: break;
        default: throw EFormatError(Format("Unknown prop type %d", int(p.Prop)));
        }
    }
}

bool TDBFDBaseVII::GetFieldNull(int fieldNo) {
    CheckFieldNo(fieldNo);
    const uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    switch (GetFieldType(fieldNo)) {
    case '+': return false;
    // Integers, doubles and timestamps with a value are never all zero bytes (0 and 0.0 are
    // stored in their sortable forms 80 00 …).
    case '@':
    case 'I':
    case 'O': return AllZero(field, length);
    case 'W': return Trim(std::string_view(reinterpret_cast<const char*>(field), length)).empty();
    default: return TDBFDBaseIV::GetFieldNull(fieldNo);
    }
}

TFieldVariant TDBFDBaseVII::GetFieldValue(int fieldNo) {
    CheckFieldNo(fieldNo);
    const uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    const char letter = GetFieldType(fieldNo);
    auto need = [&](size_t n) {
        if (length < n)
            throw EFormatError(Format("Field \"%s\" of type \"%c\" has a wrong size %d (%s).",
                                      GetFieldName(fieldNo).c_str(), letter, int(length), fileName_.c_str()));
    };
    switch (letter) {
    case '+': need(4); return TFieldVariant::Integer(GetU32BE(field) & 0x7FFFFFFFu);
    case '@': need(8); return AllZero(field, 8) ? TFieldVariant::Null() : TFieldVariant::Date(TimestampToDateTime(field));
    case 'I': need(4); return AllZero(field, 4) ? TFieldVariant::Null() : TFieldVariant::Integer(SortableToInt32(field));
    case 'O': need(8); return AllZero(field, 8) ? TFieldVariant::Null() : TFieldVariant::Float(SortableToDouble(field));
    default: return TDBFDBaseIV::GetFieldValue(fieldNo);
    }
}

void TDBFDBaseVII::SetFieldValue(int fieldNo, TVirtualValue& value, bool generateAutoInc) {
    CheckFieldNo(fieldNo);
    uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    const char letter = GetFieldType(fieldNo);
    switch (letter) {
    case '+': {
        if (!generateAutoInc) return;
        if (length != 4) RaiseDataError(fieldNo, "An auto-increment field takes 4 bytes");
        uint8_t* d = MutableDescriptor(fieldNo);
        const int32_t next = int32_t(GetU32LE(d + DBFDescriptor::AutoincNextValue7));
        if (next <= 0) RaiseDataError(fieldNo, Format("The auto-increment counter %d is exhausted", next));
        PutU32BE(field, uint32_t(next) | 0x80000000u);
        PutU32LE(d + DBFDescriptor::AutoincNextValue7, uint32_t(next) + 1u);
        value = TVirtualValue::MakeInteger(next);
        WriteFieldDescriptor(fieldNo);
        return;
    }
    case '@': {
        std::memset(field, 0, length);
        if (!VirtualContainsValue(value)) return;
        TDateTime dt = 0;
        if (!VirtualValueToDateTime(*this, value, dt))
            RaiseDataError(fieldNo, Format("\"%s\" is not a date-time (yyyy-mm-dd hh:mm:ss)", ValueText(value).c_str()));
        const TSortable8 ts = DateTimeToTimestamp(dt);
        std::memcpy(field, ts.data(), std::min(length, ts.size()));
        return;
    }
    case 'I': {
        std::memset(field, 0, length);
        if (!VirtualContainsValue(value)) return;
        int64_t i = 0;
        if (!VirtualValueToInt64(value, i))
            RaiseDataError(fieldNo, Format("\"%s\" is not an integer", ValueText(value).c_str()));
        if (i <= INT32_MIN || i > INT32_MAX)
            RaiseDataError(fieldNo, Format("%lld is outside the range of an integer field", (long long)i));
        // 0 too is stored in its sortable form 80 00 00 00; four zero bytes mean no value.
        const TSortable4 s = Int32ToSortableKey(int32_t(i));
        std::memcpy(field, s.data(), std::min(length, s.size()));
        return;
    }
    case 'O': {
        std::memset(field, 0, length);
        if (!VirtualContainsValue(value)) return;
        double d = 0;
        if (!VirtualValueToDouble(value, d))
            RaiseDataError(fieldNo, Format("\"%s\" is not a number", ValueText(value).c_str()));
        const TSortable8 s = DoubleToSortable(d);
        std::memcpy(field, s.data(), std::min(length, s.size()));
        return;
    }
    default: TDBFDBaseIV::SetFieldValue(fieldNo, value, generateAutoInc);
    }
}
