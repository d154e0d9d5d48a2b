// UDBFEngineData.cpp — the DBF table record source.
#include "UDBFEngineData.h"
#include "UVirtualDBFIndex.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "UDBFKeyEngine.h"
#include "UDBFStream.h"
#include "UDBFTableLayout.h"
#include "UDBFTableName.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace T = VirtualDataType;

namespace {

bool HasExtension(const std::string& name) {
    const auto slash = name.find_last_of("/\\");
    const auto dot = name.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string UnQuoteName(const std::string& name) {
    if (name.size() >= 2) {
        const char a = name.front(), b = name.back();
        if ((a == '"' || a == '\'' || a == '[' || a == '`') && (b == '"' || b == '\'' || b == ']' || b == '`'))
            return name.substr(1, name.size() - 2);
    }
    return name;
}

// SQLite folds ASCII letters alone in LIKE, so a prefix with n letters matches keys under 2^n
// spellings; past this many letters the rest of the prefix is left for SQLite to test.
constexpr int kMaxFoldedLetters = 8;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The literal head of a LIKE pattern of the form "head%": printable ASCII without wildcards,
// then a single '%'. Other patterns (and escapes, which SQLite never hands over) give false.
// The head is cut before its letter number kMaxFoldedLetters + 1.
bool LikePrefix(const std::string& pattern, std::string& prefix) {
    if (pattern.size() < 2 || pattern.back() != '%') return false;
    prefix.clear();
    int letters = 0;
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c < 0x20 || c > 0x7E || c == '%' || c == '_') return false;
        if (IsAsciiLetter(c) && ++letters > kMaxFoldedLetters) break;
        prefix += c;
    }
    return true;
}

// Every spelling of `prefix` with its ASCII letters in either case.
std::vector<std::string> CaseVariants(const std::string& prefix) {
    std::vector<std::string> variants{std::string()};
    for (const char c : prefix) {
        const size_t count = variants.size();
        for (size_t i = 0; i < count; ++i) {
            if (IsAsciiLetter(c)) variants.push_back(variants[i] + char(c ^ 0x20));
            variants[i] += c;
        }
    }
    return variants;
}

}  // namespace

TDBFData::TDBFData(const std::string& database, const std::string& tableName, const TDBFDataOptions& options)
    : database_(database), tableName_(UnQuoteName(tableName)), options_(options) {
    InstallDBFKeyEngine();
    CheckTableName(tableName_);
    SetUseLocalIndexes(options.IndexOnReading == ikLocal);
    SetCloseAfterUpdate(options.ConnectMode == cmUnsafe);
    SetCloseOnLastCursor(options.ConnectMode == cmShared || options.ConnectMode == cmUnsafe);
    const TDBFFormat format = GetDBFFormat(options.DBFFormat);
    file_ = TDBFDBase::GetFileClass(format)(database_, tableName_);
    file_->SetCodePage(options.CodePage);
    file_->SetConnectMode(options.ConnectMode);
    file_->SetIgnoreDataErrors(options.IgnoreDataErrors);
    file_->SetIgnoreMetadataErrors(options.IgnoreMetadataErrors);
    file_->SetIdentifierCase(options.IdentifierCase);
    file_->SetAllFieldsAsNullable(options.AllFieldsAsNullable);
}

TDBFData::~TDBFData() = default;

TDBFFormat TDBFData::GetDBFFormat(TDBFFormat format) const {
    if (file_ && format == dfAuto) return file_->DBFFormat();
    std::string name = database_;
    if (!name.empty() && name.back() != '/') name += '/';
    name += tableName_;
    if (!HasExtension(tableName_)) name += ".DBF";
    return DetectFormat(name, format);
}

TDBFFormat TDBFData::DetectFormat(const std::string& fileName, TDBFFormat format) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return format;
    const TDBFTableLayout layout = ReadTableLayout(fileName);
    if (format == dfAuto) return DetectVariant(layout);
    const std::string mismatch = LayoutMismatch(layout, format);
    if (!mismatch.empty())
        throw EFormatError(Format("Table %s was written as %s and cannot be read as %s: %s", fileName.c_str(),
                                  DBFFormatName(DetectVariant(layout)), DBFFormatName(format), mismatch.c_str()));
    return format;
}

void TDBFData::Prepare() {
    if (GetPrepared()) return;
    file_->Prepare();
    TVirtualData::Prepare();
}

void TDBFData::PrepareConstraints(TVirtualConstraint& filter, double& cost) {
    // A plan needs only the fields. A table that cannot be opened now (another program holds
    // it) is reported when the statement runs, where its refusal keeps its own code instead of
    // becoming an error of the statement's text.
    try {
        if (!file_->Active()) file_->Open(true, false);
    } catch (const EInOutError&) {
    }
    TVirtualData::PrepareConstraints(filter, cost);
}

void TDBFData::DescribeFields(const std::vector<std::string>&) {
    const int count = file_->GetFieldCount();
    fields_.assign(size_t(count), TVirtualFieldDesc());
    int counter = 1;
    for (int i = 0; i < count; ++i) file_->DescribeField(i, counter, fields_[size_t(i)]);
}

std::string TDBFData::GetSQLTypeName(const TVirtualFieldDesc& field) const {
    if (field.DataType == T::Float) {
        if (field.DBType == 2513) return "DOUBLE";
        if (field.DBType != 2512 && field.Scale != 0) return "NUMERIC";
        return "FLOAT";
    }
    return TVirtualData::GetSQLTypeName(field);
}

std::string TDBFData::GetFieldTypeDefinition(const TVirtualFieldDesc& field) const {
    if (field.DataType == T::Float) {
        std::string s = GetSQLTypeName(field);
        if (field.DBType == 2515) s += Format("(%d, %d)", int(field.Length), int(field.Scale));
        return s;
    }
    return TVirtualData::GetFieldTypeDefinition(field);
}

bool TDBFData::ReadCurrent() { return file_->ReadRecord(); }

int64_t TDBFData::Open(TVirtualConstraint* filter) {
    if (!file_->Active()) file_->Open(true, false);
    else if (GetPrepared()) file_->ReadHeader();
    file_->SetRecno(-1);
    search_ = TIndexedSearch();
    return TVirtualData::Open(filter);
}

bool TDBFData::MoveNext(TVirtualConstraint& constraint) {
    if (!search_.Built) {
        search_.Built = true;
        search_.Used = options_.IndexOnReading == ikLocal ? LocalCandidates(constraint, search_.Records)
                                                         : IndexedCandidates(constraint, search_.Records);
    }
    return search_.Used ? MoveNextIndexed(constraint) : MoveNextScanned(constraint);
}

bool TDBFData::MoveNextScanned(TVirtualConstraint& constraint) {
    const int32_t count = file_->GetRecordCount();
    for (;;) {
        int32_t next = file_->RecNo() + 1;
        if (next < 0) next = 0;
        if (next >= count) {
            file_->SetRecno(count);
            return false;
        }
        file_->SetRecno(next);
        if (!ReadCurrent()) return false;
        if (file_->RecordDeleted()) continue;
        if (!OmitRecord(constraint, -1)) {
            AfterMove();
            return true;
        }
    }
}

bool TDBFData::LocalCandidates(TVirtualConstraint& constraint, std::vector<uint32_t>& records) {
    if (constraint.LocalIndex < 0 || size_t(constraint.LocalIndex) >= LocalIndexes().size()) return false;
    auto& index = static_cast<TVirtualDBFIndex&>(*LocalIndexes()[size_t(constraint.LocalIndex)].second);
    for (int position = index.FindFirst(constraint); position >= 0; position = index.FindNext(position + 1, constraint))
        records.push_back(uint32_t(index.RecNoAt(position)));
    // Rows come in the table's order, as a scan and the production index give them.
    std::sort(records.begin(), records.end());
    return true;
}

int TDBFData::GetLocalIndex(TVirtualConstraint& constraint) {
    if (options_.IndexOnReading != ikLocal || constraint.SortItem < 0 ||
        size_t(constraint.SortItem) >= constraint.Items.size())
        return -1;
    const int fieldIndex = constraint.Items[size_t(constraint.SortItem)].FieldIndex;
    if (TVirtualDBFIndex::KeyKindOf(*this, fieldIndex) == TVirtualDBFIndex::kkNone) return -1;
    // An index is sorted on one field: filters sorted on the same field share it.
    const std::string key = Fields()[size_t(fieldIndex)].Name + ";";
    auto& indexes = LocalIndexes();
    for (size_t i = 0; i < indexes.size(); ++i)
        if (indexes[i].first == key) return int(i);
    if (!file_->Active()) file_->Open(true, false);
    auto index = std::make_unique<TVirtualDBFIndex>(this);
    index->Sort(fieldIndex);
    indexes.emplace_back(key, std::move(index));
    return int(indexes.size() - 1);
}

const TFieldAccessor& TDBFData::FieldAccessor() const {
    static const TDBFFieldAccessor accessor;
    return accessor;
}

bool TDBFData::MoveNextIndexed(TVirtualConstraint& constraint) {
    while (search_.Next < search_.Records.size()) {
        const uint32_t recNo = search_.Records[search_.Next++];
        // Entries of records past the count are left by a writer that died before counting them.
        if (recNo > uint32_t(std::max(file_->GetRecordCount(), 0))) break;
        file_->SetRecno(int32_t(recNo) - 1);
        if (!ReadCurrent()) break;
        if (file_->RecordDeleted()) continue;
        if (!OmitRecord(constraint, -1)) {
            AfterMove();
            return true;
        }
    }
    file_->SetRecno(file_->GetRecordCount());
    return false;
}

bool TDBFData::IndexedCandidates(const TVirtualConstraint& constraint, std::vector<uint32_t>& records) {
    bool served = false;
    for (const auto& item : constraint.Items) {
        std::vector<uint32_t> found;
        if (!ConditionCandidates(item, found)) continue;
        if (served) {
            std::vector<uint32_t> both;
            std::set_intersection(records.begin(), records.end(), found.begin(), found.end(), std::back_inserter(both));
            records.swap(both);
        } else {
            records.swap(found);
            served = true;
        }
    }
    return served;
}

bool TDBFData::ConditionCandidates(const TVirtualConstraintItem& item, std::vector<uint32_t>& records) {
    if (item.Operation == voLike) return PrefixCandidates(item, records);
    // Only conditions the engine leaves to this table are narrowed by a key range, and only
    // where the key order is the order SQLite compares in: numeric fields against numbers by
    // any comparison (SQLite orders a number below every text), text fields against texts by
    // equality (a text's key is in the table's code page, padded with blanks).
    if (item.FieldIndex < 0 || !item.Exact || item.Operation > voLessEqual || !item.Value.ContainsValue()) return false;
    const int fieldNo = item.FieldIndex;
    const char type = file_->GetFieldType(fieldNo);
    const uint8_t valueType = item.Value.ValueType;
    const bool number = IsNumericField(fieldNo) && type != 'L' && (valueType == vvInteger || valueType == vvFloat);
    const bool text = (type == 'C' || type == 'V') && item.Operation == voEqual &&
                      (valueType == vvText || valueType == vvAnsiText || valueType == vvWideText);
    if (!number && !text) return false;
    const int tag = file_->SearchTagOfField(fieldNo);
    if (tag < 0) return false;
    const std::string key = file_->GetIndexKeyData(item.Value, fieldNo, tag);
    if (key.empty()) return false;
    const bool low = item.Operation == voEqual || item.Operation == voGreater || item.Operation == voGreaterEqual;
    const bool high = item.Operation == voEqual || item.Operation == voLess || item.Operation == voLessEqual;
    const bool inclusive = item.Operation != voGreater && item.Operation != voLess;
    records = file_->IndexFile()->CollectRecords(tag, low ? &key : nullptr, inclusive, high ? &key : nullptr, inclusive,
                                                 uint32_t(std::max(file_->GetRecordCount(), 0)));
    return true;
}

bool TDBFData::PrefixCandidates(const TVirtualConstraintItem& item, std::vector<uint32_t>& records) {
    // Only text fields whose character keys compare byte by byte (the tag serves a search only
    // when its keys are in that order) hold the values of one prefix in one key range.
    if (item.FieldIndex < 0 || item.Value.Value.Kind() != TFieldVariant::vkText) return false;
    const int fieldNo = item.FieldIndex;
    const char type = file_->GetFieldType(fieldNo);
    std::string prefix;
    if ((type != 'C' && type != 'V') || !LikePrefix(item.Value.Value.AsText(), prefix)) return false;
    const int tag = file_->SearchTagOfField(fieldNo);
    if (tag < 0) return false;
    const uint32_t count = uint32_t(std::max(file_->GetRecordCount(), 0));
    std::vector<uint32_t> all;
    for (const std::string& variant : CaseVariants(prefix)) {
        std::string low, high;
        if (!PrefixKeyRange(variant, fieldNo, tag, low, high)) return false;
        const std::vector<uint32_t> found = file_->IndexFile()->CollectRecords(tag, &low, true, &high, true, count);
        all.insert(all.end(), found.begin(), found.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    records.swap(all);
    return true;
}

bool TDBFData::PrefixKeyRange(const std::string& prefix, int fieldNo, int tag, std::string& low, std::string& high) {
    const std::string key = file_->GetIndexKeyData(TVirtualValue::MakeText(prefix), fieldNo, tag);
    // The prefix's bytes open the key, after the marker byte of a nullable key. Checking the
    // bytes keeps a code page that writes ASCII otherwise (or a cut key) off the index.
    size_t at = 0;
    if (key.compare(0, prefix.size(), prefix) != 0) {
        if (key.empty() || uint8_t(key[0]) != 0x80 || key.compare(1, prefix.size(), prefix) != 0) return false;
        at = 1;
    }
    // The key pads with blanks; any byte may follow the prefix in a record's key.
    low = key;
    high = key;
    std::fill(low.begin() + std::ptrdiff_t(at + prefix.size()), low.end(), '\0');
    std::fill(high.begin() + std::ptrdiff_t(at + prefix.size()), high.end(), '\xFF');
    return true;
}

void TDBFData::GotoBookmark(int64_t bookmark) {
    if (bookmark == -1) return;
    if (!file_->Active()) file_->Open(true, false);
    file_->SetRecno(int32_t(bookmark - 1));
    ReadCurrent();
}

TFieldVariant TDBFData::GetFieldValue(int fieldIndex) {
    bool fieldNull = false;
    return GetFieldValue(fieldIndex, fieldNull);
}

TFieldVariant TDBFData::GetFieldValue(int fieldIndex, bool& fieldNull) {
    fieldNull = false;
    if (!file_->GetFieldNull(fieldIndex)) {
        TFieldVariant v;
        try {
            v = file_->GetFieldValue(fieldIndex);
        } catch (const EDBFDataError&) {
            if (!options_.AllFieldsAsNullable) throw;
        }
        if (!v.IsNullOrEmpty()) return v;
        // Unassigned: bytes the table could not read.
        if (v.IsEmpty()) {
            if (!options_.IgnoreDataErrors && !options_.AllFieldsAsNullable) file_->RaiseDataError(fieldIndex);
            fieldNull = true;
            return TFieldVariant();
        }
    }
    if (IsRequired(fieldIndex)) return BlankValue(fieldIndex);
    fieldNull = true;
    return TFieldVariant();
}

bool TDBFData::IsRequired(int fieldIndex) const {
    return fieldIndex >= 0 && size_t(fieldIndex) < fields_.size() && fields_[size_t(fieldIndex)].Required;
}

TFieldVariant TDBFData::BlankValue(int fieldIndex) const {
    const uint16_t t = fields_[size_t(fieldIndex)].DataType;
    if ((t >= T::Int8 && t <= T::FMTBCD)) return TFieldVariant::Integer(0);
    if (t == T::Boolean) return TFieldVariant::Boolean(false);
    if (t >= T::Bytes && t <= T::Blob) return TFieldVariant::Bytes(std::string());
    // Texts, memos, and dates, whose empty form SQL has no date for.
    return TFieldVariant::Text(std::string());
}

bool TDBFData::DeclaresNotNull(const TVirtualFieldDesc& field) const {
    return field.Required && !options_.IgnoreDataErrors && !options_.AllFieldsAsNullable;
}

void TDBFData::CheckNotNull(const std::vector<TVirtualValue>& values) const {
    if (nullAsBlank_) return;
    for (size_t i = 0; i < values.size() && i < fields_.size(); ++i) {
        const TVirtualFieldDesc& f = fields_[i];
        if (f.Required && !f.Hidden && !f.IsAutoIncrement && values[i].ValueType == vvNull && !values[i].Unchanged)
            file_->RaiseDataError(int(i), "NULL cannot be stored: the field is NOT NULL");
    }
}

void TDBFData::EditRecord(const std::vector<TVirtualValue>& values) {
    CheckNotNull(values);
    // The table file hands generated values back in its argument. The engine passes its own
    // per-table row array, rewritten for every row, so the values are taken as they are.
    file_->EditRecord(const_cast<std::vector<TVirtualValue>&>(values));
}

void TDBFData::InsertRecord(const std::vector<TVirtualValue>& values) {
    CheckNotNull(values);
    // The table file hands generated values back in its argument. The engine passes its own
    // per-table row array, rewritten for every row, so the values are taken as they are.
    file_->InsertRecord(const_cast<std::vector<TVirtualValue>&>(values));
}

void TDBFData::DeleteRecord() {
    file_->SetRecordDeleted(true);
}

void TDBFData::Close() {
    if (fileTransaction_ || sqliteTransaction_) Flush();
    else file_->Close();
}

void TDBFData::KeepChanges() {
    file_->SetInTransaction(fileTransaction_ || sqliteTransaction_);
    if (!file_->InTransaction()) file_->ClearTransactionData();
}

void TDBFData::StartTransaction() {
    sqliteTransaction_ = true;
    sqliteStart_ = file_->TransactionSize();
    savepoints_.clear();
    KeepChanges();
}

void TDBFData::EndSQLiteTransaction() {
    sqliteTransaction_ = false;
    savepoints_.clear();
    KeepChanges();
    Flush();
}

void TDBFData::Commit() { EndSQLiteTransaction(); }

void TDBFData::Rollback() {
    try {
        if (sqliteTransaction_) file_->RollbackTransactionTo(sqliteStart_);
    } catch (...) {
        // The transaction is over either way.
        sqliteTransaction_ = false;
        savepoints_.clear();
        KeepChanges();
        throw;
    }
    EndSQLiteTransaction();
}

void TDBFData::Savepoint(int level) {
    Release(level);
    savepoints_.emplace_back(level, file_->TransactionSize());
}

void TDBFData::Release(int level) {
    while (!savepoints_.empty() && savepoints_.back().first >= level) savepoints_.pop_back();
}

void TDBFData::RollbackTo(int level) {
    // The last savepoint at or below the level; none when the table joined the transaction
    // after it, and then everything the table changed goes.
    size_t mark = sqliteStart_;
    for (const auto& [l, size] : savepoints_)
        if (l <= level) mark = size;
    while (!savepoints_.empty() && savepoints_.back().first > level) savepoints_.pop_back();
    file_->RollbackTransactionTo(mark);
    Flush();
}

void TDBFData::StartTransactionNoSQLite() {
    fileTransaction_ = true;
    if (!sqliteTransaction_) file_->ClearTransactionData();
    KeepChanges();
}

void TDBFData::CommitNoSQLite() {
    fileTransaction_ = false;
    KeepChanges();
}

void TDBFData::RollbackNoSQLite() {
    fileTransaction_ = false;
    if (file_->InTransaction()) file_->RollbackTransaction();
    sqliteStart_ = 0;
    savepoints_.clear();
    KeepChanges();
}
