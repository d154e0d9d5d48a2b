// UDBFEngineData.cpp — the DBF table record source.
#include "UDBFEngineData.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "UDBFCodebase.h"
#include "UDBFKeyEngine.h"
#include "UDBFStream.h"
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

// The level a field letter needs; dfdBaseVII and dfVisualFoxPro rank by their position.
TDBFFormat LevelOfLetter(char letter, TDBFFormat current) {
    switch (letter) {
    case 'C': case 'D': case 'L': case 'M': case 'N': return dfdBaseIII;
    case '+': case '@': case 'B': case 'O': return dfdBaseVII;
    case 'F': case 'G': case 'I': return current == dfdBaseVII ? dfdBaseVII : dfVisualFoxPro;
    default: return dfVisualFoxPro;
    }
}

}  // namespace

TDBFData::TDBFData(const std::string& database, const std::string& tableName, const TDBFDataOptions& options)
    : database_(database), tableName_(UnQuoteName(tableName)), options_(options) {
    InstallDBFKeyEngine();
    CheckTableName(tableName_);
    SetUseLocalIndexes(false);
    SetCloseAfterUpdate(options.ConnectMode == cmUnsafe);
    SetCloseOnLastCursor(options.ConnectMode == cmShared || options.ConnectMode == cmUnsafe);
    const TDBFFormat format = GetDBFFormat(options.DBFFormat);
    file_ = TDBFDBase::GetFileClass(format)(database_, tableName_);
    file_->SetCodePage(options.CodePage);
    file_->SetConnectMode(options.ConnectMode);
    file_->SetIndexOnReading(options.IndexOnReading);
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
    TDBFStream s(fileName, faRead, flNone);
    uint8_t header[32] = {};
    const size_t got = s.Read(header, sizeof header);
    if (got < sizeof header) throw EFormatError(Format("Invalid header size (%d): %s", int(got), fileName.c_str()));
    if (format != dfAuto) return format;
    const uint8_t v = header[0];
    // Clipper writes 0x0B, and 0x8B with a memo file whose block size (bytes 20-21) is 0.
    if (v == 0x0B) return dfClipper;
    if (v == 0x8B) {
        const std::string base = fileName.substr(0, fileName.size() - 4);
        for (const char* ext : {".DBT", ".dbt"}) {
            std::error_code e2;
            if (!std::filesystem::is_regular_file(base + ext, e2)) continue;
            TDBFStream memo(base + ext, faRead, flNone);
            uint8_t mh[22] = {};
            if (memo.Read(mh, sizeof mh) == sizeof mh && mh[20] == 0 && mh[21] == 0) return dfClipper;
            break;
        }
    }
    if (v == 0x75) {
        const TDBFFormat f = DetectTableFormat(fileName);
        if (f == dfCodebase) return dfCodebase;
    }
    TDBFFormat result = dfAuto;
    if ((v & 0x7F) == 0x65) result = dfHiPerSix;
    else if ((v & 0x7F) == 0x75) result = dfFoxPro2;
    else if ((v & 0xF0) == 0x30) result = dfVisualFoxPro;
    else if ((v & 0x07) == 0x04) result = dfdBaseVII;
    else if ((v & 0x08) != 0) result = dfdBaseV;
    else if ((v & 0x03) == 0x03) result = dfdBaseIII;
    const bool seven = result == dfdBaseVII;
    const size_t size = seven ? 48 : 32;
    const size_t typeAt = seven ? 32 : 11;
    const size_t headerLength = size_t(header[8]) | (size_t(header[9]) << 8);
    size_t pos = seven ? 68 : 32;
    s.Seek(pos);
    std::vector<uint8_t> d(size);
    while (pos + size <= headerLength) {
        if (s.Read(d.data(), 1) != 1 || d[0] == 0x0D) break;
        if (s.Read(d.data() + 1, size - 1) != size - 1) break;
        const TDBFFormat need = LevelOfLetter(char(d[typeAt]), result);
        // Levels rank by enumeration position; HiPer-Six and later keep their own format.
        if (result <= dfVisualFoxPro && need > result) result = need;
        pos += size;
    }
    // FoxPro and dBase IV both mark a table without memo fields 0x03; the kind of production
    // index beside it tells which of them keeps it, and so which variant keeps it current.
    if (result == dfdBaseIII && (header[DBFHeader::Flags] & DBFHeader::FlagProductionIndex)) {
        const std::string base = fileName.substr(0, fileName.size() - 4);
        std::error_code e2;
        for (const char* ext : {".CDX", ".cdx"})
            if (std::filesystem::is_regular_file(base + ext, e2)) return dfFoxPro2;
        for (const char* ext : {".MDX", ".mdx"})
            if (std::filesystem::is_regular_file(base + ext, e2)) return dfdBaseIV;
    }
    return result;
}

void TDBFData::Prepare() {
    if (GetPrepared()) return;
    file_->Prepare();
    TVirtualData::Prepare();
}

void TDBFData::PrepareConstraints(TVirtualConstraint& filter, double& cost) {
    if (!file_->Active()) file_->Open(true, false);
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
        search_.Used = options_.IndexOnReading != ikLocal && IndexedCandidates(constraint, search_.Records);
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

void TDBFData::GotoBookmark(int64_t bookmark) {
    if (bookmark == -1) return;
    if (!file_->Active()) file_->Open(true, false);
    file_->SetRecno(int32_t(bookmark - 1));
    ReadCurrent();
}

TFieldVariant TDBFData::GetFieldValue(int fieldIndex) {
    TFieldVariant v = file_->GetFieldValue(fieldIndex);
    if (v.IsNullOrEmpty() && !file_->GetFieldNull(fieldIndex)) {
        if (!options_.IgnoreDataErrors && !options_.AllFieldsAsNullable) file_->RaiseDataError(fieldIndex);
        return TFieldVariant::Null();
    }
    return v;
}

void TDBFData::EditRecord(const std::vector<TVirtualValue>& values) {
    // The table file hands generated values back in its argument. The engine passes its own
    // per-table row array, rewritten for every row, so the values are taken as they are.
    file_->EditRecord(const_cast<std::vector<TVirtualValue>&>(values));
}

void TDBFData::InsertRecord(const std::vector<TVirtualValue>& values) {
    // The table file hands generated values back in its argument. The engine passes its own
    // per-table row array, rewritten for every row, so the values are taken as they are.
    file_->InsertRecord(const_cast<std::vector<TVirtualValue>&>(values));
}

void TDBFData::DeleteRecord() {
    file_->SetRecordDeleted(true);
}

void TDBFData::StartTransactionNoSQLite() {
    file_->ClearTransactionData();
    file_->SetInTransaction(true);
}

void TDBFData::CommitNoSQLite() {
    file_->ClearTransactionData();
    file_->SetInTransaction(false);
}

void TDBFData::RollbackNoSQLite() {
    if (file_->InTransaction()) file_->RollbackTransaction();
    file_->ClearTransactionData();
    file_->SetInTransaction(false);
}
