// Structure, open, create and drop of a table file. Records and field values are in
// UDBFDBaseRecords.cpp.
#include "UDBFDBase.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "UCodePage.h"
#include "UDBFBinary.h"
#include "UDBFClipper.h"
#include "UDBFCodebase.h"
#include "UDBFDBaseIV.h"
#include "UDBFDBaseVII.h"
#include "UDBFFoxPro.h"
#include "UDBFHiPerSix.h"
#include "UDBFRewrite.h"
#include "UDBFTableHead.h"
#include "UDBFTableName.h"
#include "UDBFVisualFoxPro.h"
#include "UDateTime.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace fs = std::filesystem;

namespace {

std::map<TDBFFormat, TDBFTableClass>& TableClasses() {
    static std::map<TDBFFormat, TDBFTableClass> classes = {
        {dfdBaseIII, &TDBFDBase::MakeTable<TDBFDBase>},
        {dfdBaseIV, &TDBFDBase::MakeTable<TDBFDBaseV>},
        {dfdBaseV, &TDBFDBase::MakeTable<TDBFDBaseV>},
        {dfdBaseVII, &TDBFDBase::MakeTable<TDBFDBaseVII>},
        {dfFoxPro2, &TDBFDBase::MakeTable<TDBFFoxPro>},
        {dfVisualFoxPro, &TDBFDBase::MakeTable<TDBFVisualFoxPro>},
        {dfHiPerSix, &TDBFDBase::MakeTable<TDBFHiPerSix>},
        {dfCodebase, &TDBFDBase::MakeTable<TDBFCodebase>},
        {dfClipper, &TDBFDBase::MakeTable<TDBFClipper>}};
    return classes;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool HasExtension(const std::string& name) {
    return fs::path(name).has_extension();
}

// The name of an existing file in the folder of `path` whose name equals it, the extension
// compared without regard to case (and with `anyStemCase` the rest of the name too, as the
// Windows programs that write companion files do); empty when there is none. An exact
// match wins, then one that differs in the extension's case only.
std::string FindIgnoringExtensionCase(const std::string& path, bool anyStemCase = false) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path p(path);
    const std::string stem = p.stem().string();
    const std::string ext = p.extension().string();
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::vector<std::string> found, looser;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (!SameText(name.extension().string(), ext)) continue;
        const std::string full = p.has_parent_path() ? it->path().string() : name.string();
        if (name.stem().string() == stem)
            found.push_back(full);
        else if (anyStemCase && SameText(name.stem().string(), stem))
            looser.push_back(full);
    }
    std::sort(found.begin(), found.end());
    std::sort(looser.begin(), looser.end());
    if (!found.empty()) return found.front();
    return looser.empty() ? std::string() : looser.front();
}

bool IsAsciiLower(const std::string& s) {
    bool lower = false;
    for (char c : s) {
        if (c >= 'A' && c <= 'Z') return false;
        if (c >= 'a' && c <= 'z') lower = true;
    }
    return lower;
}

}  // namespace

TDBFDBase::TDBFDBase(const std::string& database, const std::string& tableName) {
    dateTimeFormatSettings_ = TFormatSettings::UsEnglish();
    dateTimeFormatSettings_.DateSeparator = '-';
    dateTimeFormatSettings_.ShortDateFormat = "yyyy-mm-dd";
    dateTimeFormatSettings_.TimeSeparator = ':';
    dateTimeFormatSettings_.LongTimeFormat = "hh:mm:ss";
    if (!tableName.empty()) CheckTableName(tableName);
    fileName_ = JoinPath(database, tableName);
    if (!tableName.empty() && !HasExtension(tableName)) fileName_ += ".DBF";
    header_.assign(DBFHeader::Size7, 0);
}

TDBFDBase::~TDBFDBase() {
    // Reached without an explicit Close only on a path that already failed: what is buffered
    // is still written in order, and a failure here has nobody left to report to.
    try {
        Close();
    } catch (...) {
    }
}

TDBFTableClass TDBFDBase::GetFileClass(TDBFFormat format) {
    const auto& classes = TableClasses();
    const auto it = classes.find(format);
    if (format == dfAuto || it == classes.end())
        throw EFormatError(Format("Unknown DBFFormat %s", DBFFormatName(format)));
    return it->second;
}

void TDBFDBase::RegisterFileClass(TDBFFormat format, TDBFTableClass tableClass) {
    TableClasses()[format] = tableClass;
}

TDBFFormat TDBFDBase::FormatOfVersionByte(uint8_t version) {
    switch (version) {
    case 0x03:
    case 0x83: return dfdBaseIII;
    case 0x8B:
    case 0x7B: return dfdBaseIV;
    case 0x04:
    case 0x8C: return dfdBaseVII;
    case 0x30:
    case 0x31:
    case 0x32: return dfVisualFoxPro;
    case 0x75:
    case 0xF5:
    case 0xFB: return dfFoxPro2;
    case 0x65:
    case 0xE5: return dfHiPerSix;
    case 0x0B: return dfClipper;
    default: return dfAuto;
    }
}

// ---------------------------------------------------------------------------------------
// Options and slots

TDBFFileMode TDBFDBase::GetFileMode(bool forceReadOnly, bool forceExclusive) const {
    (void)forceExclusive;  // the sharing follows the connect mode alone
    TDBFFileMode mode;
    mode.Access = forceReadOnly && connectMode_ != cmExclusive ? faRead : faReadWrite;
    mode.Lock = LockOfConnectMode(connectMode_, mode.Access);
    return mode;
}

int TDBFDBase::FileEncoding() const {
    return textCodePage_ > 0 ? textCodePage_ : (encoding_ > 0 ? encoding_ : SystemAnsiCodePage());
}

bool TDBFDBase::IsNullFlagsField(int) const {
    return false;
}

bool TDBFDBase::IsSupportedFieldType(char letter) const {
    return letter == 'C' || letter == 'D' || letter == 'L' || letter == 'M' || letter == 'N';
}

bool TDBFDBase::FlagsAllowNull(char, uint8_t) const {
    return true;
}

bool TDBFDBase::IsIndexableFieldType(char letter) const {
    return letter == 'C' || letter == 'D' || letter == 'N';
}

TDBFMemoClass TDBFDBase::GetMemoClass() const {
    return &TDBFMemoFile::Make<TDBFMemoFile>;
}

std::string TDBFDBase::GetMemoExt() const {
    return ".DBT";
}

std::string TDBFDBase::GetIndexExt() const {
    return std::string();
}

const uint8_t* TDBFDBase::GetField(int fieldNo) const {
    CheckFieldNo(fieldNo);
    return fields_.data() + size_t(fieldNo) * size_t(fieldSize_);
}

void TDBFDBase::CheckFieldNo(int fieldNo) const {
    if (fieldNo < 0 || fieldNo >= fieldCount_)
        throw EFormatError(Format("Field number %d out of range (%d fields): %s", fieldNo, fieldCount_,
                                  fileName_.c_str()));
}

char TDBFDBase::GetFieldType(int fieldNo) const {
    return char(GetField(fieldNo)[DBFDescriptor::Type]);
}

uint8_t TDBFDBase::GetFieldLength(int fieldNo) const {
    return GetField(fieldNo)[DBFDescriptor::Length];
}

uint8_t TDBFDBase::GetFieldNumDecimal(int fieldNo) const {
    return GetField(fieldNo)[DBFDescriptor::Decimals];
}

uint8_t TDBFDBase::GetFieldFlags(int) const {
    return 0;
}

bool TDBFDBase::GetFieldNullable(int) const {
    return allFieldsAsNullable_;
}

bool TDBFDBase::GetFieldTypeIsMemo(char letter) const {
    return letter == 'G' || letter == 'M';
}

bool TDBFDBase::FieldStoredInMemo(char letter) const {
    return GetFieldTypeIsMemo(letter) || letter == 'G' || letter == 'M' || letter == 'B';
}

uint8_t TDBFDBase::BaseVersionByte() const {
    return 0x03;
}

int TDBFDBase::HeaderYear(int year) const {
    return year - 1900;
}

size_t TDBFDBase::DescriptorBlockLength(size_t terminatedLength) const {
    return terminatedLength;
}

bool TDBFDBase::HeaderMarksMemo() const {
    return (header_[DBFHeader::Version] & 0x80) != 0;
}

int TDBFDBase::HeaderCodePage() const {
    return LanguageDriverCodePages[size_t(CodePageOfLanguageDriver(header_[DBFHeader::LangDrv]))];
}

TDBFCodePage TDBFDBase::NewTableCodePage() const {
    return codePage_ != dpDefault ? codePage_ : CodePageOfWindowsCodePage(SystemAnsiCodePage());
}

void TDBFDBase::PutHeaderCodePage(TDBFCodePage codePage) {
    header_[DBFHeader::LangDrv] = LanguageDriverBytes[size_t(codePage)];
}

std::string TDBFDBase::GetFieldName(int fieldNo) const {
    const std::string raw = DescriptorFieldName(GetField(fieldNo) + DBFDescriptor::Name);
    return DecodeText(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

int TDBFDBase::GetFieldCount() const {
    return fieldSize_ > 0 ? int(fields_.size() / size_t(fieldSize_)) : 0;
}

int TDBFDBase::GetFieldNo(const std::string& name) const {
    for (int i = 0; i < fieldCount_; ++i)
        if (SameText(GetFieldName(i), name)) return i;
    return -1;
}

bool TDBFDBase::GetFieldIsKey(int fieldNo) const {
    return fieldNo >= 0 && size_t(fieldNo) < keyFields_.size() && keyFields_[size_t(fieldNo)];
}

int TDBFDBase::GetNullableFieldCount() const {
    return 0;
}

int TDBFDBase::GetNullFlagsLength(int) const {
    return 0;
}

// ---------------------------------------------------------------------------------------
// Reading the structure

void TDBFDBase::ReadHeader() {
    if (!stream_) throw EFileError(Format("Table file \"%s\" is not open", fileName_.c_str()));
    TDBFStream& s = *stream_;
    std::fill(header_.begin(), header_.end(), 0);
    s.Seek(0);
    const size_t got = s.Read(header_.data(), size_t(headerSize_));
    fileSize_ = s.Size();
    if (got < DBFHeader::Size || got < size_t(headerSize_))
        throw EFormatError(Format("Error reading file header: %s\r\nFile size: %d, readed: %d", fileName_.c_str(),
                                  int(fileSize_), int(got)));
    // The field descriptors of dBase VII and of the other layouts differ in size: a table of
    // the one cannot be read as the other.
    const bool level7 = (header_[DBFHeader::Version] & 0x07) == 0x04;
    if (level7 != Level7Structure())
        throw EFormatError(Format("\"%s\" is %s dBase VII table and cannot be opened as %s", fileName_.c_str(),
                                  level7 ? "a" : "not a", DBFFormatName(dbfFormat_)));
    recordsOnDisk_ = GetU32LE(header_.data() + DBFHeader::NumRecs);
    const TDBFHeadCounts counts = ReadHeadCounts(header_.data(), size_t(headerSize_), fileSize_, fileName_);
    // A file shorter than its count lost records it had counted (another program cut it, or
    // wrote its header first). Only its whole records are read, and only when data errors are
    // ignored; it is never written, so that nothing lands behind the hole.
    torn_ = false;
    if (counts.WholeRecords < counts.RecordCount) {
        if (!ignoreDataErrors_) throw EFormatError(TornMessage(counts.RecordCount, counts.WholeRecords));
        torn_ = true;
        tornCount_ = counts.RecordCount;
        SetRecordCount(counts.WholeRecords);
    }

    encoding_ = codePage_ != dpDefault ? LanguageDriverCodePages[size_t(codePage_)] : HeaderCodePage();
    textCodePage_ = encoding_ > 0 ? encoding_ : SystemAnsiCodePage();
    hasDbtMemoFiles_ = HeaderMarksMemo();
}

void TDBFDBase::CheckFieldSize(int fieldNo, char letter, int length) {
    const bool lax = ignoreMetadataErrors_;
    bool ok = true;
    switch (letter) {
    case 'C':
    case 'Q':
    case 'V': ok = lax || (length >= 1 && length <= 254); break;
    case 'F':
    case 'N': ok = lax || (length >= 1 && length <= 32); break;
    case 'D':
    case 'T':
    case '@':
    case 'Y': ok = lax ? length >= 8 : length == 8; break;
    case 'B':
    case 'G':
    case 'M':
    case 'O':
    case 'W': ok = length >= 1; break;
    case 'I':
    case '+': ok = lax ? length >= 4 : length == 4; break;
    case 'L': ok = lax ? length >= 1 : length == 1; break;
    case '0': ok = length >= 1; break;
    case 'P':
        throw EFormatError(Format("Type %c not implemented yet\r\n%s", letter, fileName_.c_str()));
    default:
        throw EFormatError(Format("Unknown type %c\r\n%s", letter, fileName_.c_str()));
    }
    if (!ok) RaiseWrongFieldSize(fieldNo, letter, length);
}

void TDBFDBase::RaiseWrongFieldSize(int fieldNo, char letter, int length) const {
    throw EFormatError(Format("Field \"%s\" of type \"%c\" has a wrong size %d (%s).", GetFieldName(fieldNo).c_str(),
                              letter, length, fileName_.c_str()));
}

void TDBFDBase::Prepare() {
    savedPosition_ = 0;
    // An open table is read through its own stream. Otherwise the structure is read without a
    // lock: a writer never changes it while it appends, and a lock would make this program's
    // own writer of the table refuse its structure reads.
    const bool ownStream = !stream_;
    if (ownStream) {
        // The new set of a rewrite is its writer's own: no other opening finishes it.
        if (!IsNewSet()) {
            const std::string existing = FindIgnoringExtensionCase(fileName_);
            if (!existing.empty()) fileName_ = existing;
            // A rewrite of the table's files that a stopped process left half done is completed
            // (or undone) before anything is read: this program never sees a mixed set.
            TDBFRewrite::Recover(fileName_);
        }
        stream_ = std::make_unique<TDBFStream>(fileName_, faRead, flNone);
    }
    struct TCloser {
        TDBFDBase* self;
        bool own;
        ~TCloser() {
            if (own) self->stream_.reset();
        }
    } closer{this, ownStream};
    ReadHeader();

    const uint16_t recLen = GetU16LE(header_.data() + DBFHeader::RecLen);
    const uint16_t dataOffset = GetU16LE(header_.data() + DBFHeader::DataOffset);
    if (recLen == 0) throw EFormatError(Format("Invalid record size (%d): %s", 0, fileName_.c_str()));
    recordBuffer_.assign(recLen, ' ');
    fields_.clear();
    TDBFStream& s = *stream_;
    fields_ = ReadDescriptorBlock(s, size_t(headerSize_), size_t(fieldSize_), dataOffset);
    fieldCount_ = GetFieldCount();

    layout_.Reset(size_t(fieldCount_));
    keyFields_.assign(size_t(fieldCount_), false);
    int offset = hasDeletedFlag_ ? 1 : 0;
    for (int i = 0; i < fieldCount_; ++i) {
        layout_.SetOffset(size_t(i), offset);
        layout_.SetLength(size_t(i), GetFieldLength(i));
        offset += layout_.Length(i);
    }
    for (int i = 0; i < fieldCount_; ++i) {
        const char letter = GetFieldType(i);
        if (letter == 0 || (!IsSupportedFieldType(letter) && !ignoreMetadataErrors_))
            throw EFormatError(Format("Type \"%s\" of the field \"%s\" is not allowed for a table of type %s (%s).",
                                      letter == 0 ? "0" : std::string(1, letter).c_str(), GetFieldName(i).c_str(),
                                      DBFFormatName(dbfFormat_), fileName_.c_str()));
        CheckFieldSize(i, letter, layout_.Length(i));
    }
    if (offset > recLen)
        throw EFormatError(Format("Record length %d is shorter than the fields need (%d): %s", int(recLen), offset,
                                  fileName_.c_str()));
    savedPosition_ = int64_t(s.Position());
    structureRead_ = true;
}

bool TDBFDBase::Open(bool forceReadOnly, bool forceExclusive) {
    if (stream_ && connectMode_ != cmExclusive) {
        if (forceReadOnly == forceReadOnly_ && forceExclusive == forceExclusive_) return true;
        // Opening again in another mode keeps the transaction list.
        std::vector<TDBFTransactionBuffer> transaction = std::move(transactionData_);
        Close();
        transactionData_ = std::move(transaction);
    }
    if (!structureRead_) Prepare();
    forceReadOnly_ = forceReadOnly;
    forceExclusive_ = forceExclusive;
    if (!stream_) {
        const TDBFFileMode mode = GetFileMode(forceReadOnly, forceExclusive);
        stream_ = std::make_unique<TDBFStream>(fileName_, mode.Access, mode.Lock);
        stream_->SetFlushFirst([this] { FlushCompanions(); });
        stream_->SetFlushAfter([this] { ApplyStaleKeys(); });
        try {
            ReadHeader();
            if (mode.Access == faReadWrite) PrepareForWriting();
        } catch (...) {
            stream_.reset();
            throw;
        }
    }
    if (recordBuffer_.size() != GetU16LE(header_.data() + DBFHeader::RecLen))
        recordBuffer_.assign(GetU16LE(header_.data() + DBFHeader::RecLen), ' ');
    try {
        OpenMemoFile();
        OpenIndexFile();
    } catch (...) {
        // A table whose companion files fail to open is not left half open.
        Release();
        throw;
    }
    return true;
}

std::string TDBFDBase::TornMessage(int32_t counted, int32_t whole) const {
    return Format("Table %s is damaged: its header counts %d records, but the file holds only %d whole records. "
                  "It can be read (its whole records) with IgnoreDataErrors, and it cannot be written.",
                  fileName_.c_str(), counted, whole);
}

void TDBFDBase::PrepareForWriting() {
    // No write can succeed: the refusal stops a run instead of failing its rows one by one.
    if (torn_) throw EInOutError(TornMessage(tornCount_, GetRecordCount()), EROFS);
    // Records past the count are the remains of a writer that stopped before it counted them:
    // they are dropped, so that appends continue from the counted end.
    const uint64_t end = uint64_t(GetU16LE(header_.data() + DBFHeader::DataOffset)) +
                         uint64_t(GetRecordCount()) * GetU16LE(header_.data() + DBFHeader::RecLen);
    if (stream_->Size() > end + 1) {
        stream_->Truncate(end);
        const uint8_t eof = EndOfFileMarker;
        stream_->Seek(end);
        stream_->Write(&eof, 1);
    }
}

namespace {

// The companion of `table` with extension `ext`: an existing file whose name differs only in
// case, else the name a new one takes (empty with `mustExist`).
std::string CompanionOf(const std::string& table, const std::string& ext, bool mustExist) {
    std::string wanted = ext;
    if (IsAsciiLower(fs::path(table).extension().string())) wanted = LowerCase(ext);
    const std::string candidate = fs::path(table).replace_extension(wanted).string();
    const std::string found = FindIgnoringExtensionCase(candidate, true);
    if (!found.empty()) return found;
    return mustExist ? std::string() : candidate;
}

}  // namespace

std::string TDBFDBase::CompanionFileName(const std::string& ext, bool mustExist) const {
    if (!IsNewSet()) return CompanionOf(fileName_, ext, mustExist);
    // The new set's companion is named after the one it replaces, in that one's case.
    const std::string name = TDBFRewrite::NewPath(CompanionOf(ownFileName_, ext, false));
    std::error_code ec;
    return !mustExist || fs::exists(name, ec) ? name : std::string();
}

void TDBFDBase::UseNewSet() {
    if (IsNewSet()) return;
    const std::string existing = FindIgnoringExtensionCase(fileName_);
    ownFileName_ = existing.empty() ? fileName_ : existing;
    fileName_ = TDBFRewrite::NewPath(ownFileName_);
    structureRead_ = false;
}

void TDBFDBase::OpenMemoFile() {
    if (memo_) return;
    bool memoField = false;
    for (int i = 0; i < fieldCount_ && !memoField; ++i) memoField = FieldUsesMemo(i);
    if (!hasDbtMemoFiles_ && !memoField) return;
    const std::string name = CompanionFileName(GetMemoExt(), true);
    if (name.empty()) {
        // A table that marks a memo file cannot be read without it; one whose memo fields
        // are all empty references opens, and reading a reference then fails.
        if (hasDbtMemoFiles_)
            throw EFileError(Format("Memo file %s of table %s not found",
                                    fs::path(fileName_).replace_extension(GetMemoExt()).filename().c_str(),
                                    fileName_.c_str()));
        return;
    }
    memo_ = GetMemoClass()(this, name, false);
    memo_->Open();
}

void TDBFDBase::OpenIndexFile() {
    keyFields_.resize(size_t(fieldCount_), false);
    if (indexFile_ || !indexRefusal_.empty()) {
        if (!forceReadOnly_ && !indexRefusal_.empty() && !IgnoreIndexErrors) throw EFormatError(WriteRefusal());
        return;
    }
    OpenProductionIndex();
    // The table is read whatever its index; it is written only with an index kept current,
    // unless the user lets the index go stale.
    if (!forceReadOnly_ && !indexRefusal_.empty() && !IgnoreIndexErrors) throw EFormatError(WriteRefusal());
}

std::string TDBFDBase::WriteRefusal() const {
    return indexRefusal_ + ". The table can be read; it is written only with IgnoreIndexErrors set, and what "
                           "this program cannot keep of its index then goes stale.";
}

void TDBFDBase::FlushCompanions() {
    if (memo_) memo_->Flush();
    if (indexFile_) indexFile_->Flush();
}

void TDBFDBase::Flush() {
    try {
        FlushCompanions();
        if (stream_) stream_->Flush();
        if (indexFile_) indexFile_->Flush();
    } catch (const EInOutError& e) {
        throw WithRecordsKept(e);
    }
}

void TDBFDBase::Close() {
    transactionData_.clear();
    indexFileType_ = itNDX;
    std::exception_ptr failure;
    auto attempt = [&failure](auto&& step) {
        try {
            step();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    // The table's close writes the memo and index files first (its flush-first hook), then the
    // records, then the header that counts them; after a failure nothing further is written.
    if (stream_) attempt([this] { stream_->Close(); });
    if (memo_) attempt([this] { memo_->Close(); });
    // The records are on disk now: the keys of their old values can go.
    if (indexFile_ && !failure) attempt([this] { ApplyStaleKeys(); });
    if (indexFile_) attempt([this] { indexFile_->Close(); });
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EInOutError& e) {
            failure = std::make_exception_ptr(WithRecordsKept(e));
        } catch (...) {
        }
    }
    Release();
    if (failure) std::rethrow_exception(failure);
}

void TDBFDBase::Release() {
    stream_.reset();
    memo_.reset();
    indexFile_.reset();
    indexFileType_ = itNDX;
    tagKeys_.clear();
    staleKeys_.clear();
    indexRefusal_.clear();
    transactionData_.clear();
}

EInOutError TDBFDBase::WithRecordsKept(const EInOutError& e) const {
    if (e.ErrorCode() == EWOULDBLOCK || e.ErrorCode() == EROFS) return e;  // refused before any write
    // The count the header holds on disk: the records a reader finds after this failure.
    uint32_t kept = recordsOnDisk_;
    if (stream_ && stream_->HeadOnDisk().size() >= DBFHeader::NumRecs + 4)
        kept = GetU32LE(stream_->HeadOnDisk().data() + DBFHeader::NumRecs);
    return EInOutError(Format("%s\r\nTable %s keeps the %u records written before the failure.", e.Message().c_str(),
                              fileName_.c_str(), kept),
                       e.ErrorCode());
}

void TDBFDBase::WriteHeader() {
    if (!stream_) return;
    stream_->SetDeferredHead(header_.data(), size_t(headerSize_));
}

void TDBFDBase::WriteFieldDescriptor(int fieldNo) {
    if (!stream_) return;
    Flush();
    stream_->Seek(uint64_t(headerSize_) + uint64_t(fieldNo) * uint64_t(fieldSize_));
    stream_->Write(GetField(fieldNo), size_t(fieldSize_));
    Flush();
}

// ---------------------------------------------------------------------------------------
// Creating

char TDBFDBase::FieldTypeByName(const std::string& typeName, const std::string& fieldName) const {
    const char letter = DBFFieldTypeByName(UpperCase(typeName));
    if (letter == 0)
        throw EFormatError(Format("Unknown field type \"%s\". %s", typeName.c_str(), fileName_.c_str()));
    if (!IsSupportedFieldType(letter))
        throw EFormatError(Format("Type \"%c\" of the field \"%s\" is not allowed for a table of type %s. %s", letter,
                                  fieldName.c_str(), DBFFormatName(dbfFormat_), fileName_.c_str()));
    return letter;
}

bool TDBFDBase::SplitColumnType(const TColumnInfo& column, std::string& name, int& length, int& scale) {
    const std::string t = Trim(column.TypeName);
    length = column.Length;
    scale = column.Scale;
    const size_t open = t.find('(');
    if (open == std::string::npos) {
        name = UpperCase(t);
        return !name.empty();
    }
    if (t.back() != ')') return false;
    name = UpperCase(Trim(t.substr(0, open)));
    const auto parts = SplitByChar(t.substr(open + 1, t.size() - open - 2), ',');
    if (name.empty() || parts.size() > 2 || !TryStrToInt(parts[0], length)) return false;
    scale = -1;
    return parts.size() < 2 || TryStrToInt(parts[1], scale);
}

void TDBFDBase::SplitColumnTypeOrFail(const TColumnInfo& column, std::string& name, int& length, int& scale) const {
    if (!SplitColumnType(column, name, length, scale))
        throw EFormatError(Format("Invalid field type \"%s\" of the field \"%s\". %s", column.TypeName.c_str(),
                                  column.Name.c_str(), fileName_.c_str()));
}

void TDBFDBase::FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) {
    std::string typeName;
    int length = 0, scale = -1;
    SplitColumnTypeOrFail(column, typeName, length, scale);

    // Name: upper case, in the table's code page, cut to the variant's length.
    const std::string upper = AnsiUpperCase(Trim(column.Name));
    if (upper.empty()) throw EFormatError(Format("A field without a name cannot be created. %s", fileName_.c_str()));
    std::string encoded;
    if (!TryUtf8ToCodePage(upper, FileEncoding(), encoded))
        throw EFormatError(Format("Field name \"%s\" cannot be written in code page %d. %s", column.Name.c_str(),
                                  FileEncoding(), fileName_.c_str()));
    size_t keep = Utf8Length(upper);
    while (encoded.size() > size_t(MaxFieldNameLength()) && keep > 0) {
        --keep;
        TryUtf8ToCodePage(upper.substr(0, Utf8Offset(upper, keep)), FileEncoding(), encoded);
    }
    std::memcpy(descriptor + DBFDescriptor::Name, encoded.data(), std::min<size_t>(encoded.size(), 11));

    const char letter = FieldTypeByName(typeName, column.Name);
    descriptor[DBFDescriptor::Type] = uint8_t(letter);

    if (length <= 0) {
        length = DBFFieldWidths[uint8_t(letter)];
        if (length <= 0)
            throw EFormatError(Format("Unknown field length for field %s of type %s. %s", column.Name.c_str(),
                                      column.TypeName.c_str(), fileName_.c_str()));
    }
    if (scale < 0) scale = 0;

    // The limits other programs hold a table to.
    if ((letter == 'C' && (length < 1 || length > 254)))
        throw EFormatError(Format("Field \"%s\" of type \"C\" has a wrong size %d; 1 to 254 are allowed. %s",
                                  column.Name.c_str(), length, fileName_.c_str()));
    if (letter == 'N' || letter == 'F') {
        if (length < 1 || length > 20)
            throw EFormatError(Format("Field \"%s\" of type \"%c\" has a wrong size %d; 1 to 20 are allowed. %s",
                                      column.Name.c_str(), letter, length, fileName_.c_str()));
        if (scale > 0 && scale > length - 2)
            throw EFormatError(Format("Field \"%s\" of type \"%c\" has %d decimals, which leave no room in its "
                                      "width %d. %s",
                                      column.Name.c_str(), letter, scale, length, fileName_.c_str()));
    } else {
        scale = 0;
    }
    const int fixed = letter == 'D' ? 8 : letter == 'L' ? 1 : 0;
    if ((fixed > 0 && length != fixed) || (FieldStoredInMemo(letter) && (length < 1 || length > 10)))
        throw EFormatError(Format("Field \"%s\" of type \"%c\" has a wrong size %d. %s", column.Name.c_str(), letter,
                                  length, fileName_.c_str()));
    if (length > 255)
        throw EFormatError(Format("Field \"%s\" of type \"%c\" has a wrong size %d. %s", column.Name.c_str(), letter,
                                  length, fileName_.c_str()));
    descriptor[DBFDescriptor::Length] = uint8_t(length);
    descriptor[DBFDescriptor::Decimals] = uint8_t(scale);
    recordLength += length;
}

void TDBFDBase::SetFieldIndexFlag(uint8_t* descriptor, const TConstraintInfo* constraint) {
    descriptor[DBFDescriptor::FlagMDX] = constraint && constraint->Kind == ckIndex && MarksKeyedFields() ? 1 : 0;
}

void TDBFDBase::SetHeaderMemoFlag(bool hasMemo) {
    if (hasMemo)
        header_[DBFHeader::Version] |= 0x80;
    else
        header_[DBFHeader::Version] &= 0x7F;
}

void TDBFDBase::AddIndexField(std::vector<std::pair<int, std::string>>& list, int fieldNo,
                              const std::string& indexName) {
    for (const auto& entry : list)
        if (entry.first == fieldNo) return;
    list.emplace_back(fieldNo, UpperCase(indexName));
}

void TDBFDBase::CreateTable(const std::string& database, const std::string& tableName, const TTableMembers& members) {
    CheckTableName(tableName);
    Close();
    std::fill(header_.begin(), header_.end(), 0);
    header_[DBFHeader::Version] = BaseVersionByte();
    const TDateParts today = DecodeDateTime(Now());
    header_[DBFHeader::Year] = uint8_t(HeaderYear(today.Year) & 0xFF);
    header_[DBFHeader::Month] = uint8_t(today.Month);
    header_[DBFHeader::Day] = uint8_t(today.Day);
    // Without a chosen code page the text is written in the system's ANSI code page: the
    // header says so, so that other programs decode it alike.
    const TDBFCodePage codePage = NewTableCodePage();
    PutHeaderCodePage(codePage);
    encoding_ = codePage != dpDefault ? LanguageDriverCodePages[size_t(codePage)] : 0;
    textCodePage_ = encoding_ > 0 ? encoding_ : SystemAnsiCodePage();

    std::string name = tableName;
    if (identifierCase_ == icLower) name = AnsiLowerCase(name);
    if (identifierCase_ == icUpper) name = AnsiUpperCase(name);
    fileName_ = JoinPath(database, name);
    if (!HasExtension(name)) fileName_ += ".DBF";

    const int count = int(members.Columns.size());
    if (count == 0) throw EFormatError(Format("A table needs at least one field: %s", fileName_.c_str()));
    if (count > MaxFieldCount())
        throw EFormatError(Format("Table %s has %d fields; a %s table holds at most %d", fileName_.c_str(), count,
                                  DBFFormatName(dbfFormat_), MaxFieldCount()));
    fieldCount_ = count;
    layout_.Reset(size_t(count));
    constraints_.clear();
    keyFields_.assign(size_t(count), false);
    fields_.assign(size_t(count) * size_t(fieldSize_), 0);
    int recordLength = 1;
    bool hasMemo = false;

    std::vector<std::pair<int, std::string>> indexFields;
    for (const auto& constraint : members.Constraints) {
        for (const auto& column : constraint.Columns) {
            if (column.FieldNo < 0 || column.FieldNo >= count)
                throw EFormatError(Format("Constraint %s names field number %d of %d: %s", constraint.Name.c_str(),
                                          column.FieldNo, count, fileName_.c_str()));
            SetFieldIndexFlag(fields_.data() + size_t(column.FieldNo) * size_t(fieldSize_), &constraint);
            if (constraint.Kind == ckIndex && ProductionIndexKind() != itNDX) {
                header_[DBFHeader::Flags] |= DBFHeader::FlagProductionIndex;
                AddIndexField(indexFields, column.FieldNo, constraint.Name);
            }
        }
    }

    const size_t flagMDXAt = Level7Structure() ? DBFDescriptor::FlagMDX7 : DBFDescriptor::FlagMDX;
    const size_t nameArea = Level7Structure() ? DBFDescriptor::NameLength7 : DBFDescriptor::NameLength;
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        uint8_t* d = fields_.data() + size_t(i) * size_t(fieldSize_);
        const uint8_t flagMDX = d[flagMDXAt];
        std::fill(d, d + fieldSize_, 0);
        d[flagMDXAt] = flagMDX;
        layout_.SetOffset(size_t(i), recordLength - (hasDeletedFlag_ ? 0 : 1));
        FillFieldDescriptor(d, members.Columns[size_t(i)], recordLength);
        layout_.SetLength(size_t(i), GetFieldLength(i));
        if (FieldStoredInMemo(GetFieldType(i))) hasMemo = true;

        // Names cut to the variant's length may collide: the later one gets a number.
        const size_t maxName = std::min<size_t>(nameArea, size_t(MaxFieldNameLength()));
        std::string fieldName(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), nameArea));
        for (int n = 1; names.count(UpperCase(fieldName)); ++n) {
            std::string suffix(1, '_');
            suffix += std::to_string(n);
            std::string base(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), nameArea));
            if (base.size() + suffix.size() > maxName) base.resize(maxName - suffix.size());
            fieldName = base + suffix;
        }
        std::fill(d, d + nameArea, 0);
        std::memcpy(d, fieldName.data(), fieldName.size());
        names.insert(UpperCase(fieldName));
    }
    // Tables with nullable fields get the hidden null-flags field last.
    if (GetNullableFieldCount() > 0) {
        TColumnInfo nullFlags;
        nullFlags.Name = "_NullFlags";
        nullFlags.TypeName = "NULLFLAGS";
        nullFlags.NotNull = true;
        fields_.resize(fields_.size() + size_t(fieldSize_), 0);
        const int i = fieldCount_++;
        layout_.Add(recordLength - (hasDeletedFlag_ ? 0 : 1), 0);
        keyFields_.push_back(false);
        FillFieldDescriptor(fields_.data() + size_t(i) * size_t(fieldSize_), nullFlags, recordLength);
        layout_.SetLength(size_t(i), GetFieldLength(i));
    }
    if (recordLength > MaxRecordLength())
        throw EFormatError(Format("Records of table %s would be %d bytes long; a %s table allows at most %d",
                                  fileName_.c_str(), recordLength, DBFFormatName(dbfFormat_), MaxRecordLength()));
    PutU16LE(header_.data() + DBFHeader::RecLen, uint16_t(recordLength));

    std::vector<uint8_t> block(fields_);
    block.push_back(DBFDescriptor::Terminator);
    block.resize(DescriptorBlockLength(block.size()), 0);
    const size_t dataOffset = size_t(headerSize_) + block.size();
    if (dataOffset > 0xFFFF)
        throw EFormatError(Format("The structure of table %s is too large for its header", fileName_.c_str()));
    propDataOffs_ = int64_t(dataOffset);
    PutU16LE(header_.data() + DBFHeader::DataOffset, uint16_t(dataOffset));
    recordBuffer_.assign(size_t(recordLength), ' ');

    // The index first, so that the table never appears without it.
    const bool indexed = (header_[DBFHeader::Flags] & DBFHeader::FlagProductionIndex) != 0;
    if (indexed) CreateProductionIndex(indexFields);
    SetHeaderMemoFlag(hasMemo);
    hasDbtMemoFiles_ = hasMemo;
    if (hasMemo) memo_ = GetMemoClass()(this, CompanionFileName(GetMemoExt(), false), true);

    // The table appears whole or not at all: it is written under a name of its own and renamed
    // into place once its memo file is complete.
    const std::string building = fileName_ + "." + std::to_string(::getpid()) + ".new";
    TDBFFileSystem& fs = TDBFFileSystem::Current();
    try {
        stream_ = std::make_unique<TDBFStream>(building, faReadWrite, flNone, true);
        stream_->SetFlushFirst([this] { FlushCompanions(); });
        stream_->Write(header_.data(), size_t(headerSize_));
        stream_->Write(block.data(), block.size());
        const uint8_t eof = EndOfFileMarker;
        stream_->Write(&eof, 1);
        fileSize_ = stream_->Size();
        stream_->Close();  // the memo file first (the flush-first hook), then the table
        if (memo_) memo_->Close();
        Release();
        if (const int error = fs.Rename(building, fileName_))
            throw EInOutError(Format("Cannot rename \"%s\" to \"%s\": %s", building.c_str(), fileName_.c_str(),
                                     std::strerror(error)),
                              error);
    } catch (...) {
        Release();
        fs.Remove(building);
        if (indexed) fs.Remove(CompanionFileName(GetIndexExt(), false));
        throw;
    }
    structureRead_ = true;
    savedPosition_ = int64_t(headerSize_) + int64_t(fields_.size()) + 1;
}

// ---------------------------------------------------------------------------------------
// Dropping

void TDBFDBase::DeleteFileChecked(const std::string& name) {
    if (name.empty()) return;
    const int error = TDBFFileSystem::Current().Remove(name);
    if (error != 0 && error != ENOENT)
        throw EFileError(Format("Cannot delete file, error \"%s\"", std::strerror(error)));
}

void TDBFDBase::DropTable() {
    Close();
    const std::string table = FindIgnoringExtensionCase(fileName_);
    if (table.empty()) throw EFileError(Format("Table file %s does not exist", fileName_.c_str()));
    fileName_ = table;
    hasDbtMemoFiles_ = false;
    DeleteFileChecked(CompanionFileName(GetMemoExt(), true));
    if (!GetIndexExt().empty()) DeleteFileChecked(CompanionFileName(GetIndexExt(), true));
    if (const int error = TDBFFileSystem::Current().Remove(table))
        throw EFileError(Format("Cannot delete file, error \"%s\"", std::strerror(error)));
    structureRead_ = false;
}

// ---------------------------------------------------------------------------------------
// Field descriptions

int TDBFDBase::GetFieldDbfType(int fieldNo) const {
    const char letter = GetFieldType(fieldNo);
    switch (letter) {
    case 'C': return 2501;
    case 'V': return 2503;
    case 'M': return 2505;
    case 'I': return 2509;
    case 'O': return 2513;
    case 'B': return 2523;
    case 'F':
    case 'N': return 2515;
    case 'D': return 2517;
    case 'T':
    case '@': return 2518;
    case 'L': return 2520;
    case '0': return 2522;
    case 'G':
    case 'P':
    case 'Q':
    case 'W': return 2523;
    case 'Y': return 551;
    case '+': return 552;
    default: throw EFormatError(Format("Unknown field type %c", letter));
    }
}

void TDBFDBase::DescribeField(int fieldNo, int& idx, TVirtualFieldDesc& fieldDesc) const {
    (void)idx;
    const char letter = GetFieldType(fieldNo);
    std::string name = GetFieldName(fieldNo);
    if (identifierCase_ == icLower) name = AnsiLowerCase(name);
    if (identifierCase_ == icUpper) name = AnsiUpperCase(name);
    fieldDesc = TVirtualFieldDesc();
    fieldDesc.Name = name;
    int dbType = GetFieldDbfType(fieldNo);
    // Only Visual FoxPro keeps descriptor flags; the other variants answer 0.
    if (GetFieldFlags(fieldNo) & DBFDescriptor::FPFlagAutoinc) dbType = 552;
    fieldDesc.DBType = int16_t(dbType);
    if (letter == 'C' || letter == 'F' || letter == 'N' || letter == 'Q' || letter == 'V')
        fieldDesc.Length = GetFieldLength(fieldNo);
    fieldDesc.Scale = GetFieldNumDecimal(fieldNo);
    namespace T = VirtualDataType;
    switch (dbType) {
    case 551: fieldDesc.DataType = T::Currency; break;
    case 552: fieldDesc.DataType = T::Int32; break;
    case 2501:
    case 2503: fieldDesc.DataType = T::String; break;
    case 2505: fieldDesc.DataType = T::Memo; break;
    case 2509: fieldDesc.DataType = T::Int32; break;
    case 2513: fieldDesc.DataType = T::Float; break;
    case 2515: fieldDesc.DataType = fieldDesc.Scale > 0 ? T::Float : T::Int64; break;
    case 2517: fieldDesc.DataType = T::Date; break;
    case 2518: fieldDesc.DataType = T::DateTime; break;
    case 2520: fieldDesc.DataType = T::Boolean; break;
    case 2522: fieldDesc.DataType = T::VarBytes; break;
    default: fieldDesc.DataType = T::Blob; break;
    }
    fieldDesc.IsKey = GetFieldIsKey(fieldNo);
    fieldDesc.IsAutoIncrement = dbType == 552;
    fieldDesc.Required = !FlagsAllowNull(letter, GetFieldFlags(fieldNo)) && !allFieldsAsNullable_;
    fieldDesc.Hidden = (GetFieldFlags(fieldNo) & DBFDescriptor::FPFlagSystem) != 0;
    fieldDesc.ActualFieldNo = fieldNo;
}
