// The table's production index: opening it with the table, computing each tag's key of a
// record, keeping the keys current on insert, edit and rollback, creating the index of a new
// table, rebuilding an index file, and the keys a search looks for.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "UCDXFile.h"
#include "UCodePage.h"
#include "UDBFBinary.h"
#include "UDBFDBase.h"
#include "UFormat.h"
#include "UMDXFile.h"
#include "UStrUtils.h"

namespace {

const TFormatSettings& Us() {
    static const TFormatSettings us = TFormatSettings::UsEnglish();
    return us;
}

bool IsIdentifier(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c >= 0x80)) return false;
    return true;
}

// The Julian day number of the date part of a date-time.
double JulianDayOf(TDateTime value) {
    return DateTimeToJulianDate(std::floor(value + 1e-9)) + 0.5;
}

// Restores the record buffer and position after another record was read into them.
class TRecordGuard {
public:
    TRecordGuard(std::vector<uint8_t>& buffer, int32_t& recNo) : buffer_(buffer), recNo_(recNo), saved_(buffer), savedNo_(recNo) {}
    ~TRecordGuard() {
        buffer_.swap(saved_);
        recNo_ = savedNo_;
    }
    TRecordGuard(const TRecordGuard&) = delete;
    TRecordGuard& operator=(const TRecordGuard&) = delete;

private:
    std::vector<uint8_t>& buffer_;
    int32_t& recNo_;
    std::vector<uint8_t> saved_;
    int32_t savedNo_;
};

}  // namespace

std::string TDBFDBase::TagNameOf(const std::string& name) {
    std::string out;
    for (unsigned char c : UpperCase(Trim(name))) out += (std::isalnum(c) && c < 0x80) || c == '_' ? char(c) : '_';
    return out;
}

// ---------------------------------------------------------------------------------------
// Opening

TDBFIndexFileOptions TDBFDBase::IndexFileOptions() const {
    const TDBFFileMode mode = GetFileMode(forceReadOnly_, forceExclusive_);
    TDBFIndexFileOptions o;
    o.Access = mode.Access;
    o.Lock = mode.Lock;
    o.LanguageDriver = header_[DBFHeader::LangDrv];
    o.Level7 = Level7Structure();
    o.TableName = OwnFileName();
    return o;
}

std::unique_ptr<TDBFIndexFile> TDBFDBase::CreateIndexFileAt(const std::string& path) const {
    TDBFIndexFileOptions o = IndexFileOptions();
    o.Access = faReadWrite;
    o.Lock = flNone;
    switch (ProductionIndexKind()) {
    case itMDX: return TMDXFile::Create(path, o);
    case itCDX: return TCDXFile::Create(path, o);
    default:
        throw EFormatError(Format("A %s table has no production index: %s", DBFFormatName(dbfFormat_), fileName_.c_str()));
    }
}

void TDBFDBase::OpenProductionIndex() {
    indexRefusal_.clear();
    tagKeys_.clear();
    staleKeys_.clear();
    if (!(header_[DBFHeader::Flags] & DBFHeader::FlagProductionIndex)) return;
    const TIndexFileType kind = ProductionIndexKind();
    const std::string own = kind == itNDX ? std::string() : CompanionFileName(GetIndexExt(), true);
    if (own.empty()) {
        // The kind of index file beside the table, not the version byte, says which program
        // keeps it: a variant that keeps another kind would leave it stale.
        std::string other;
        for (const char* ext : {".MDX", ".CDX"})
            if (other.empty() && !SameText(ext, GetIndexExt())) other = CompanionFileName(ext, true);
        if (!other.empty())
            indexRefusal_ = Format("Table %s has a production index (%s) that a %s table cannot keep current",
                                   fileName_.c_str(), other.c_str(), DBFFormatName(dbfFormat_));
        else if (kind != itNDX)
            indexRefusal_ = Format("Table %s announces a production index (%s) that is missing", fileName_.c_str(),
                                   CompanionFileName(GetIndexExt(), false).c_str());
        return;
    }
    try {
        indexFile_ = kind == itMDX ? std::unique_ptr<TDBFIndexFile>(TMDXFile::Open(own, IndexFileOptions()))
                                   : std::unique_ptr<TDBFIndexFile>(TCDXFile::Open(own, IndexFileOptions()));
    } catch (const EInOutError&) {
        throw;  // in use by another writer: the table's own lock says so too
    } catch (const Exception& e) {
        indexRefusal_ = Format("The production index %s of table %s cannot be read: %s", own.c_str(),
                               fileName_.c_str(), e.Message().c_str());
        return;
    }
    indexFileType_ = kind;
    for (int i = 0; i < indexFile_->GetIndexCount(); ++i) {
        TTagKeys keys = CompileTag(indexFile_->Tag(i), kind);
        if (keys.Unkept.empty() && kind == itCDX) indexFile_->SetIndexKeyType(i, keys.KeyType);
        if (!keys.Unkept.empty() && indexRefusal_.empty())
            indexRefusal_ = Format("Table %s cannot keep tag %s of its production index %s current: %s",
                                   fileName_.c_str(), indexFile_->GetIndexName(i).c_str(), own.c_str(),
                                   keys.Unkept.c_str());
        if (keys.FieldNo >= 0) keyFields_[size_t(keys.FieldNo)] = true;
        tagKeys_.push_back(std::move(keys));
    }
}

std::vector<std::string> TDBFDBase::UpperFieldNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < fieldCount_; ++i) names.push_back(UpperCase(GetFieldName(i)));
    return names;
}

int TDBFDBase::FieldOfExpression(const std::string& expression) const {
    std::string name = Trim(expression);
    // "ALIAS->FIELD" names a field of the table itself.
    const size_t arrow = name.find("->");
    if (arrow != std::string::npos) name = Trim(name.substr(arrow + 2));
    if (!IsIdentifier(name)) return -1;
    return GetFieldNo(name);
}

TDBFDBase::TTagKeys TDBFDBase::CompileTag(const TDBFTagInfo& tag, TIndexFileType kind) {
    TTagKeys keys;
    keys.KeyType = tag.KeyType;
    try {
        keys.FieldNo = FieldOfExpression(tag.Expression);
        if (keys.FieldNo >= 0) {
            const char fieldType = GetFieldType(keys.FieldNo);
            const char type = IndexKeyTypeOfField(kind, fieldType, Level7Structure());
            if (type == 0) throw EFormatError(Format("its field %s of type %c cannot be indexed", GetFieldName(keys.FieldNo).c_str(), fieldType));
            if (kind == itMDX && tag.KeyType != type)
                throw EFormatError(Format("it keeps keys of type %c for field %s of type %c", tag.KeyType ? tag.KeyType : '?',
                                          GetFieldName(keys.FieldNo).c_str(), fieldType));
            keys.KeyType = type;
            const int natural = IndexKeyLengthOf(kind, type, GetFieldLength(keys.FieldNo));
            // Only Visual FoxPro keeps descriptor flags; the other variants answer 0.
            keys.Nullable = kind == itCDX && (GetFieldFlags(keys.FieldNo) & DBFDescriptor::FPFlagNullable) &&
                            tag.KeyLength == natural + 1;
            if (tag.KeyLength != natural + (keys.Nullable ? 1 : 0))
                throw EFormatError(Format("its keys are %d bytes long, those of field %s %d", tag.KeyLength,
                                          GetFieldName(keys.FieldNo).c_str(), natural));
        } else {
            keys.Expression = CompileKeyExpression(tag.Expression, UpperFieldNames());
            // The type of the expression's value, as a blank record gives it.
            TFieldVariant value;
            {
                TRecordGuard guard(recordBuffer_, currentRecNo_);
                InitRecordBuffer();
                value = keys.Expression->Evaluate([this](int f) { return FieldValueForKey(f); });
            }
            char type = 0;
            switch (value.Kind()) {
            case TFieldVariant::vkText: type = 'C'; break;
            case TFieldVariant::vkInteger:
            case TFieldVariant::vkFloat: type = 'N'; break;
            case TFieldVariant::vkDate: type = 'D'; break;
            case TFieldVariant::vkBoolean: type = kind == itCDX ? 'L' : 0; break;
            default: break;
            }
            if (type == 0) throw EFormatError(Format("its key expression %s gives no value a key can hold", tag.Expression.c_str()));
            if (kind == itMDX && tag.KeyType != type && !(tag.KeyType == 'F' && type == 'N'))
                throw EFormatError(Format("it keeps keys of type %c for an expression of type %c", tag.KeyType ? tag.KeyType : '?', type));
            if (kind == itCDX && type != 'C' && tag.KeyLength != IndexKeyLengthOf(kind, type, tag.KeyLength))
                throw EFormatError(Format("its keys are %d bytes long for values of type %c", tag.KeyLength, type));
            keys.KeyType = kind == itMDX ? tag.KeyType : type;
        }
        if (!tag.ConditionKnown) throw EFormatError("its FOR condition is not stored where this program reads one");
        if (!tag.Condition.empty()) keys.Condition = CompileKeyExpression(tag.Condition, UpperFieldNames());
    } catch (const Exception& e) {
        keys.Expression.reset();
        keys.Condition.reset();
        keys.Unkept = e.Message();
    }
    return keys;
}

// ---------------------------------------------------------------------------------------
// Keys of a record

TFieldVariant TDBFDBase::FieldValueForKey(int fieldNo) {
    if ((GetFieldFlags(fieldNo) & DBFDescriptor::FPFlagNullable) && GetFieldNull(fieldNo))
        return TFieldVariant::Null();
    const uint8_t* bytes = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    const std::string raw(reinterpret_cast<const char*>(bytes), length);
    switch (GetFieldType(fieldNo)) {
    case 'C': return TFieldVariant::Text(DecodeText(bytes, length));
    case 'N':
    case 'F': {
        // A blank number is 0 to xBase expressions.
        std::string t = Trim(raw);
        if (t.empty()) return TFieldVariant::Integer(0);
        const size_t comma = t.find(',');
        if (comma != std::string::npos) t[comma] = '.';
        int64_t i = 0;
        if (t.find('.') == std::string::npos && TryStrToInt64(t, i)) return TFieldVariant::Integer(i);
        double d = 0;
        if (!TryStrToFloat(t, d, Us())) RaiseDataError(fieldNo, Format("\"%s\" is not a number", t.c_str()));
        return TFieldVariant::Float(d);
    }
    case 'D': {
        const std::string t = Trim(raw);
        TDateTime d = 0;
        if (t.empty()) return TFieldVariant::Null();
        if (!ParseTableDateTime(t, d)) RaiseDataError(fieldNo, Format("\"%s\" is not a date", t.c_str()));
        return TFieldVariant::Date(d);
    }
    case 'L': return TFieldVariant::Boolean(!raw.empty() && (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y'));
    default: {
        TFieldVariant v = GetFieldValue(fieldNo);
        return v.IsNullOrEmpty() ? TFieldVariant::Null() : v;
    }
    }
}

TIndexKeyValue TDBFDBase::KeyValueOfField(int fieldNo, char keyType) {
    if ((GetFieldFlags(fieldNo) & DBFDescriptor::FPFlagNullable) && GetFieldNull(fieldNo))
        return TIndexKeyValue();
    const uint8_t* bytes = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    const std::string raw(reinterpret_cast<const char*>(bytes), length);
    switch (GetFieldType(fieldNo)) {
    case 'C': return TIndexKeyValue::Text(raw);  // the bytes as stored, in the table's code page
    case 'N':
    case 'F': {
        std::string t = Trim(raw);
        if (t.empty()) return TIndexKeyValue::Number(0, "0");
        const size_t comma = t.find(',');
        if (comma != std::string::npos) t[comma] = '.';
        double d = 0;
        if (!TryStrToFloat(t, d, Us())) RaiseDataError(fieldNo, Format("\"%s\" is not a number", t.c_str()));
        // The exact digits when the field holds a plain decimal number.
        const bool plain = t.find_first_not_of("+-.0123456789") == std::string::npos;
        return TIndexKeyValue::Number(d, plain ? t : std::string());
    }
    case 'D': {
        const std::string t = Trim(raw);
        if (t.empty()) return TIndexKeyValue::Date(0);
        TDateTime d = 0;
        if (!ParseTableDateTime(t, d)) RaiseDataError(fieldNo, Format("\"%s\" is not a date", t.c_str()));
        return TIndexKeyValue::Date(JulianDayOf(d));
    }
    default: return KeyValueOfVariant(GetFieldValue(fieldNo), keyType);
    }
}

TIndexKeyValue TDBFDBase::KeyValueOfVariant(const TFieldVariant& value, char keyType) const {
    switch (value.Kind()) {
    case TFieldVariant::vkText: {
        const std::string& text = value.AsText();
        std::string bytes;
        if (!TryUtf8ToCodePage(text, FileEncoding(), bytes))
            throw EDBFDataError(Format("The key text \"%s\" cannot be written in code page %d: %s", text.c_str(),
                                       FileEncoding(), fileName_.c_str()));
        return TIndexKeyValue::Text(std::move(bytes));
    }
    case TFieldVariant::vkBytes: return TIndexKeyValue::Text(value.AsText());
    case TFieldVariant::vkBlob: return TIndexKeyValue::Text(value.AsBlob() ? value.AsBlob()->Bytes() : std::string());
    case TFieldVariant::vkInteger: {
        TIndexKeyValue v = TIndexKeyValue::Integer32(value.AsInteger());
        v.Kind = keyType == 'I' || keyType == '+' ? TIndexKeyValue::kvInteger : TIndexKeyValue::kvNumber;
        v.Digits = std::to_string(value.AsInteger());
        return v;
    }
    case TFieldVariant::vkFloat: return TIndexKeyValue::Number(value.AsFloat());
    case TFieldVariant::vkDate:
        if (keyType == 'T' || keyType == '@') return TIndexKeyValue::DateTime(value.AsDate());
        return TIndexKeyValue::Date(JulianDayOf(value.AsDate()));
    case TFieldVariant::vkBoolean: {
        TIndexKeyValue v;
        v.Kind = TIndexKeyValue::kvLogical;
        v.Integer = value.AsBoolean() ? 1 : 0;
        return v;
    }
    default: return TIndexKeyValue();
    }
}

bool TDBFDBase::TagKey(const TDBFTagInfo& tag, const TTagKeys& keys, TIndexFileType kind, std::string& key) {
    if (!keys.Unkept.empty()) return false;
    const TKeyFieldReader reader = [this](int f) { return FieldValueForKey(f); };
    if (keys.Condition) {
        const TFieldVariant holds = keys.Condition->Evaluate(reader);
        if (holds.Kind() != TFieldVariant::vkBoolean)
            throw EFormatError(Format("The FOR condition %s of tag %s gives no logical value: %s", tag.Condition.c_str(),
                                      tag.Name.c_str(), fileName_.c_str()));
        if (!holds.AsBoolean()) return false;
    }
    const TIndexKeyValue value = keys.FieldNo >= 0 ? KeyValueOfField(keys.FieldNo, keys.KeyType)
                                                   : KeyValueOfVariant(keys.Expression->Evaluate(reader), keys.KeyType);
    key = kind == itMDX ? MakeMDXKey(keys.KeyType, tag.KeyLength, value)
                        : MakeCDXKey(keys.KeyType, tag.KeyLength, keys.Nullable, value);
    return true;
}

bool TDBFDBase::CurrentRecordKey(int idxNo, std::string& key) {
    if (!indexFile_ || idxNo < 0 || size_t(idxNo) >= tagKeys_.size()) return false;
    return TagKey(indexFile_->Tag(idxNo), tagKeys_[size_t(idxNo)], indexFileType_, key);
}

std::vector<std::string> TDBFDBase::RecordKeys() {
    std::vector<std::string> keys(tagKeys_.size());
    if (!indexFile_) return keys;
    for (size_t i = 0; i < tagKeys_.size(); ++i) {
        std::string key;
        if (TagKey(indexFile_->Tag(int(i)), tagKeys_[i], indexFileType_, key)) keys[i] = std::move(key);
    }
    return keys;
}

// ---------------------------------------------------------------------------------------
// Keeping the keys current

bool TDBFDBase::KeyHeldByOther(int idxNo, const std::string& key, uint32_t self) {
    const TDBFTagInfo& tag = indexFile_->Tag(idxNo);
    for (const uint32_t other : indexFile_->FindRecords(idxNo, key)) {
        // Entries past the count, or of a value the record no longer has, are left from a
        // writer that stopped: they hold nothing.
        if (other == self || other < 1 || other > uint32_t(GetRecordCount())) continue;
        std::string current;
        TRecordGuard guard(recordBuffer_, currentRecNo_);
        currentRecNo_ = int32_t(other) - 1;
        if (ReadRecord() && TagKey(tag, tagKeys_[size_t(idxNo)], indexFileType_, current) && current == key) return true;
    }
    return false;
}

void TDBFDBase::CheckUniqueKeys(std::vector<std::string>& keys, uint32_t self) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].empty()) continue;
        const TDBFTagInfo& tag = indexFile_->Tag(int(i));
        if ((!tag.Unique && !tag.Candidate) || !KeyHeldByOther(int(i), keys[i], self)) continue;
        if (tag.Candidate)
            throw EDBFDataError(Format("Uniqueness of index %s is violated: another record of %s has the same key",
                                       tag.Name.c_str(), fileName_.c_str()));
        keys[i].clear();  // a unique tag keeps the record that had the key first
    }
}

void TDBFDBase::PassUniqueKeys(const std::vector<std::string>& before, const std::vector<std::string>& after,
                               uint32_t recNo) {
    // The keys of unique tags that this record holds and gives up, with no other holder.
    std::vector<std::pair<int, std::string>> vacated;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].empty() || (i < after.size() && before[i] == after[i]) || !indexFile_->Tag(int(i)).Unique) continue;
        const std::vector<uint32_t> holders = indexFile_->FindRecords(int(i), before[i]);
        if (std::find(holders.begin(), holders.end(), recNo) == holders.end()) continue;
        if (!KeyHeldByOther(int(i), before[i], recNo)) vacated.emplace_back(int(i), before[i]);
    }
    if (vacated.empty()) return;
    // The tag knows no other record with the key: the first one in the table takes it.
    TRecordGuard guard(recordBuffer_, currentRecNo_);
    const int32_t count = GetRecordCount();
    for (int32_t r = 0; r < count && !vacated.empty(); ++r) {
        if (uint32_t(r) + 1 == recNo) continue;
        currentRecNo_ = r;
        if (!ReadRecord()) break;
        for (auto it = vacated.begin(); it != vacated.end();) {
            std::string key;
            if (TagKey(indexFile_->Tag(it->first), tagKeys_[size_t(it->first)], indexFileType_, key) && key == it->second) {
                indexFile_->Add(it->first, uint32_t(r) + 1, key);
                it = vacated.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void TDBFDBase::AddKeys(const std::vector<std::string>& keys, uint32_t recNo) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (!keys[i].empty()) indexFile_->Add(int(i), recNo, keys[i]);
}

void TDBFDBase::RetireKeys(const std::vector<std::string>& before, const std::vector<std::string>& after, uint32_t recNo) {
    for (size_t i = 0; i < before.size(); ++i)
        if (!before[i].empty() && (i >= after.size() || before[i] != after[i]))
            staleKeys_.push_back({int(i), recNo, before[i]});
}

void TDBFDBase::ApplyStaleKeys() {
    if (!indexFile_) {
        staleKeys_.clear();
        return;
    }
    // Taken first: a failure leaves the rest as stale entries, which searches skip.
    std::vector<TStaleKey> keys;
    keys.swap(staleKeys_);
    for (const auto& k : keys) indexFile_->Delete(k.Tag, k.RecNo, k.Key);
}

// ---------------------------------------------------------------------------------------
// Tags, new index files and searches

TDBFTagDef TDBFDBase::MakeTagDef(const std::string& name, const std::string& expression, const std::string& condition,
                                 bool descending, bool unique) {
    const TIndexFileType kind = ProductionIndexKind();
    if (kind == itNDX)
        throw EFormatError(Format("A %s table has no production index: %s", DBFFormatName(dbfFormat_), fileName_.c_str()));
    TDBFTagDef def;
    def.Name = name;
    def.Expression = expression;
    def.Condition = condition;
    def.Descending = descending;
    def.Unique = unique;
    const int fieldNo = FieldOfExpression(expression);
    if (fieldNo >= 0) {
        const char fieldType = GetFieldType(fieldNo);
        def.KeyType = IndexKeyTypeOfField(kind, fieldType, Level7Structure());
        if (def.KeyType == 0)
            throw EFormatError(Format("Unknown index type for field type %c (field %s of %s)", fieldType,
                                      GetFieldName(fieldNo).c_str(), fileName_.c_str()));
        def.KeyLength = IndexKeyLengthOf(kind, def.KeyType, GetFieldLength(fieldNo));
        def.Nullable = kind == itCDX && (GetFieldFlags(fieldNo) & DBFDescriptor::FPFlagNullable) != 0;
        if (def.Nullable) ++def.KeyLength;
    } else {
        const std::unique_ptr<TDBFKeyExpression> compiled = CompileKeyExpression(expression, UpperFieldNames());
        TFieldVariant value;
        {
            TRecordGuard guard(recordBuffer_, currentRecNo_);
            InitRecordBuffer();
            value = compiled->Evaluate([this](int f) { return FieldValueForKey(f); });
        }
        switch (value.Kind()) {
        case TFieldVariant::vkText: {
            std::string bytes;
            TryUtf8ToCodePage(value.AsText(), FileEncoding(), bytes);
            def.KeyType = 'C';
            def.KeyLength = int(bytes.size());
            break;
        }
        case TFieldVariant::vkInteger:
        case TFieldVariant::vkFloat: def.KeyType = 'N'; break;
        case TFieldVariant::vkDate: def.KeyType = 'D'; break;
        case TFieldVariant::vkBoolean:
            if (kind == itCDX) def.KeyType = 'L';
            break;
        default: break;
        }
        if (def.KeyType == 0)
            throw EFormatError(Format("The expression %s gives no value an index key can hold", expression.c_str()));
        if (def.KeyType != 'C') def.KeyLength = IndexKeyLengthOf(kind, def.KeyType, 0);
        if (def.KeyLength < 1)
            throw EFormatError(Format("The expression %s gives an empty key for a blank record", expression.c_str()));
    }
    if (!condition.empty()) CompileKeyExpression(condition, UpperFieldNames());
    return def;
}

void TDBFDBase::CreateProductionIndex(const std::vector<std::pair<int, std::string>>& fields) {
    if (ProductionIndexKind() == itNDX || fields.empty()) return;
    std::vector<TDBFTagDef> defs;
    std::vector<std::string> names;
    for (const auto& [fieldNo, indexName] : fields) {
        // A key of several fields gives each field a tag; the later ones take their field's name.
        std::string name = TagNameOf(indexName.empty() ? GetFieldName(fieldNo) : indexName);
        for (const std::string& candidate : {name, TagNameOf(GetFieldName(fieldNo))}) {
            name = candidate;
            if (std::find(names.begin(), names.end(), name.substr(0, 10)) == names.end()) break;
        }
        for (int n = 2; std::find(names.begin(), names.end(), name.substr(0, 10)) != names.end(); ++n)
            name = name.substr(0, 8) + std::to_string(n);
        names.push_back(name.substr(0, 10));
        defs.push_back(MakeTagDef(name, GetFieldName(fieldNo)));
    }
    const std::string path = CompanionFileName(GetIndexExt(), false);
    try {
        const std::unique_ptr<TDBFIndexFile> file = CreateIndexFileAt(path);
        for (const auto& def : defs) file->AddIndex(def);
        file->Close();
    } catch (...) {
        TDBFFileSystem::Current().Remove(path);
        throw;
    }
}

void TDBFDBase::BuildIndexFile(const std::string& path, const std::vector<TDBFTagDef>& tags, bool liveOnly) {
    if (!stream_) throw EFileError(Format("Table file \"%s\" is not open", fileName_.c_str()));
    const TIndexFileType kind = ProductionIndexKind();
    const std::unique_ptr<TDBFIndexFile> file = CreateIndexFileAt(path);
    for (const auto& def : tags) file->AddIndex(def);
    std::vector<TTagKeys> keys;
    for (int i = 0; i < file->GetIndexCount(); ++i) {
        keys.push_back(CompileTag(file->Tag(i), kind));
        if (!keys.back().Unkept.empty())
            throw EFormatError(Format("Tag %s cannot be built: %s", file->GetIndexName(i).c_str(), keys.back().Unkept.c_str()));
        if (kind == itCDX) file->SetIndexKeyType(i, keys.back().KeyType);
    }
    // Every record's keys, then each tag filled in its own order, so that every node is
    // filled before the next one starts.
    std::vector<std::vector<std::pair<std::string, uint32_t>>> entries(keys.size());
    {
        TRecordGuard guard(recordBuffer_, currentRecNo_);
        const int32_t count = GetRecordCount();
        uint32_t recNo = 0;
        for (int32_t r = 0; r < count; ++r) {
            currentRecNo_ = r;
            if (!ReadRecord()) break;
            if (liveOnly && RecordDeleted()) continue;
            ++recNo;
            for (size_t i = 0; i < keys.size(); ++i) {
                std::string key;
                if (TagKey(file->Tag(int(i)), keys[i], kind, key)) entries[i].emplace_back(std::move(key), recNo);
            }
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& list = entries[i];
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            return file->CompareKeys(int(i), a.first, b.first) < 0;
        });
        const TDBFTagInfo& tag = file->Tag(int(i));
        for (size_t k = 0; k < list.size(); ++k) {
            const bool repeated = k > 0 && file->CompareKeys(int(i), list[k - 1].first, list[k].first) == 0;
            if (repeated && tag.Candidate)
                throw EDBFDataError(Format("Uniqueness of index %s is violated: records %u and %u of %s have the same key",
                                           tag.Name.c_str(), list[k - 1].second, list[k].second, fileName_.c_str()));
            if (repeated && tag.Unique) continue;
            file->Add(int(i), list[k].second, list[k].first);
        }
        list.clear();
        list.shrink_to_fit();
    }
    file->Close();
}

int TDBFDBase::SearchTagOfField(int fieldNo) {
    if (!indexFile_) return -1;
    for (size_t i = 0; i < tagKeys_.size(); ++i)
        if (tagKeys_[i].FieldNo == fieldNo && tagKeys_[i].Unkept.empty() &&
            indexFile_->TagServesSearch(int(i), uint32_t(std::max(GetRecordCount(), 0))))
            return int(i);
    return -1;
}

std::string TDBFDBase::GetIndexKeyData(const TVirtualValue& value, int fieldNo, int idxNo) {
    if (!indexFile_ || idxNo < 0 || size_t(idxNo) >= tagKeys_.size()) return std::string();
    const TTagKeys& keys = tagKeys_[size_t(idxNo)];
    if (keys.FieldNo != fieldNo || !keys.Unkept.empty() || !value.ContainsValue()) return std::string();
    const TFieldVariant& v = value.Value;
    TFieldVariant typed;
    switch (GetFieldType(fieldNo)) {
    case 'C':
    case 'V':
        if (v.Kind() != TFieldVariant::vkText) return std::string();
        typed = v;
        break;
    case 'D':
    case 'T':
    case '@': {
        TDateTime d = 0;
        if (v.Kind() == TFieldVariant::vkDate || v.Kind() == TFieldVariant::vkFloat)
            d = v.AsFloat();
        else if (v.Kind() != TFieldVariant::vkText || !ParseTableDateTime(v.AsText(), d))
            return std::string();
        typed = TFieldVariant::Date(d);
        break;
    }
    default:
        if (v.Kind() == TFieldVariant::vkInteger || v.Kind() == TFieldVariant::vkFloat) {
            typed = v;
        } else if (v.Kind() == TFieldVariant::vkText) {
            double d = 0;
            if (!TryStrToFloat(Trim(v.AsText()), d, Us())) return std::string();
            typed = TFieldVariant::Float(d);
        } else {
            return std::string();
        }
    }
    try {
        const TDBFTagInfo& tag = indexFile_->Tag(idxNo);
        const TIndexKeyValue key = KeyValueOfVariant(typed, keys.KeyType);
        return indexFileType_ == itMDX ? MakeMDXKey(keys.KeyType, tag.KeyLength, key)
                                       : MakeCDXKey(keys.KeyType, tag.KeyLength, keys.Nullable, key);
    } catch (const Exception&) {
        return std::string();
    }
}
