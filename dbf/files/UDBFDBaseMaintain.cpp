// UDBFDBaseMaintain.cpp — operations of TDBFDBase that rewrite a whole table. The new files are
// built beside the old ones and renamed in through TDBFRewrite, while the table's exclusive
// lock is held: a failure or a kill leaves the old set or the new one, never a mix.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "UCDXFile.h"
#include "UDBFBinary.h"
#include "UDBFConsts.h"
#include "UDBFDBase.h"
#include "UDBFIndexFile.h"
#include "UDBFMemoFile.h"
#include "UDBFRewrite.h"
#include "UDBFStream.h"
#include "UException.h"
#include "UFormat.h"
#include "UMDXFile.h"
#include "UStrUtils.h"

namespace {

// A memo file's header lies within its first block; no block is larger than this.
constexpr uint64_t kMaxMemoHead = 64 * 1024;

uint64_t SizeOf(const std::string& path) { return path.empty() ? 0 : TDBFStream(path, faRead, flNone).Size(); }

// Copies the first `count` bytes of `from` (all of it when shorter) into the new file `to`.
void CopyHead(const std::string& from, const std::string& to, uint64_t count) {
    TDBFStream in(from, faRead, flNone);
    TDBFStream out(to, faReadWrite, flNone, true);
    std::vector<uint8_t> chunk(size_t(1) << 20);
    const uint64_t total = std::min(count, in.Size());
    for (uint64_t done = 0; done < total;) {
        const size_t n = size_t(std::min<uint64_t>(chunk.size(), total - done));
        in.Seek(done);
        if (in.Read(chunk.data(), n) != n)
            throw EInOutError(Format("Cannot read \"%s\": it ended at byte %llu", from.c_str(), (unsigned long long)done), EIO);
        out.Write(chunk.data(), n);
        done += n;
    }
    out.Close();
}

}  // namespace

std::unique_ptr<TDBFMemoFile> TDBFDBase::EmptyMemoBeside(const std::string& memoName) {
    const std::string newMemo = TDBFRewrite::NewPath(memoName);
    CopyHead(memoName, newMemo, kMaxMemoHead);
    std::unique_ptr<TDBFMemoFile> memo = GetMemoClass()(this, newMemo, false);
    memo->Open();
    memo->ZapMemo();
    return memo;
}

void TDBFDBase::OpenForRewrite() {
    if (Active()) Close();
    if (!Open(false, true)) throw EFileError(Format("Cannot open %s", fileName_.c_str()));
}

void TDBFDBase::ReopenAfterRewrite() {
    // The old files are gone: nothing buffered for them may be written.
    Release();
    Prepare();
    if (!Open(false, false)) throw EFileError(Format("Cannot open %s", fileName_.c_str()));
}

std::vector<uint8_t> TDBFDBase::ReadHeadBytes() {
    const uint32_t dataOffset = GetU16LE(header_.data() + DBFHeader::DataOffset);
    std::vector<uint8_t> head(dataOffset);
    stream_->Seek(0);
    if (stream_->Read(head.data(), head.size()) != head.size())
        throw EFormatError(Format("error: read %d", int(dataOffset)));
    return head;
}

std::vector<TDBFTagDef> TDBFDBase::IndexTags() const {
    std::vector<TDBFTagDef> tags;
    if (indexFile_)
        for (int i = 0; i < indexFile_->GetIndexCount(); ++i) tags.push_back(indexFile_->Tag(i));
    return tags;
}

void TDBFDBase::ZapTable() {
    OpenForRewrite();
    TDBFRewrite rewrite(fileName_);
    BuildEmptySet(rewrite);
    rewrite.Commit();
    ReopenAfterRewrite();
}

void TDBFDBase::BuildEmptySet(TDBFRewrite& rewrite) {
    if (!stream_) throw EFileError(Format("Table file \"%s\" is not open", fileName_.c_str()));
    const std::string memoName = memo_ ? memo_->FileName() : std::string();
    const std::string indexName = indexFile_ ? CompanionFileName(GetIndexExt(), true) : std::string();
    const uint32_t dataOffset = GetU16LE(header_.data() + DBFHeader::DataOffset);

    rewrite.CheckFreeSpace(dataOffset + 1 + std::min(SizeOf(memoName), kMaxMemoHead) + SizeOf(indexName));
    // The header and descriptors as they stand on disk (every byte this program does not
    // interpret is kept), counting no record. The table's new file comes first: see TDBFRewrite.
    std::vector<uint8_t> head = ReadHeadBytes();
    std::memset(head.data() + DBFHeader::NumRecs, 0, 4);
    {
        TDBFStream table(TDBFRewrite::NewPath(fileName_), faReadWrite, flNone, true);
        table.Write(head.data(), head.size());
        if (EndMarkerWithoutRecords()) table.Write(&EndOfFileMarker, 1);
        table.Close();
    }
    if (!indexName.empty()) {
        const std::string newIndex = TDBFRewrite::NewPath(indexName);
        CopyHead(indexName, newIndex, UINT64_MAX);
        TDBFIndexFileOptions o = IndexFileOptions();
        o.Access = faReadWrite;
        o.Lock = flNone;
        std::unique_ptr<TDBFIndexFile> index;
        if (indexFileType_ == itMDX) index = TMDXFile::Open(newIndex, o);
        else index = TCDXFile::Open(newIndex, o);
        index->ZapIndex();
        index->Close();
        rewrite.Replace(indexName);
    }
    if (!memoName.empty()) {
        EmptyMemoBeside(memoName)->Close();
        rewrite.Replace(memoName);
    }
    rewrite.Replace(fileName_);
}

void TDBFDBase::ReindexTable() {
    OpenForRewrite();
    if (!indexFile_) return;
    const std::string indexName = CompanionFileName(GetIndexExt(), true);
    TDBFRewrite rewrite(fileName_);
    rewrite.CheckFreeSpace(SizeOf(indexName));
    rewrite.Replace(indexName);
    BuildIndexFile(TDBFRewrite::NewPath(indexName), IndexTags());
    rewrite.Commit();
    ReopenAfterRewrite();
}

void TDBFDBase::PackTable(bool packMemo, bool packDbf) {
    if (!packMemo && !packDbf) packMemo = packDbf = true;
    OpenForRewrite();
    const std::string memoName = packMemo && memo_ ? memo_->FileName() : std::string();
    if (!packDbf && memoName.empty()) return;
    const std::string indexName = packDbf && indexFile_ ? CompanionFileName(GetIndexExt(), true) : std::string();

    TDBFRewrite rewrite(fileName_);
    rewrite.CheckFreeSpace(SizeOf(fileName_) + SizeOf(memoName) + SizeOf(indexName));
    // The index first and the table last: the order of the renames.
    if (!indexName.empty()) rewrite.Replace(indexName);
    if (!memoName.empty()) rewrite.Replace(memoName);
    rewrite.Replace(fileName_);

    std::vector<uint8_t> head = ReadHeadBytes();
    TDBFStream table(TDBFRewrite::NewPath(fileName_), faReadWrite, flNone, true);
    table.Write(head.data(), head.size());
    const std::unique_ptr<TDBFMemoFile> memo = memoName.empty() ? nullptr : EmptyMemoBeside(memoName);
    int32_t kept = 0;
    for (int32_t r = 0; r < GetRecordCount(); ++r) {
        currentRecNo_ = r;
        if (!ReadRecord()) break;
        if (packDbf && RecordDeleted()) continue;
        // Deleted records a pack keeps may be recalled: their memo values move too.
        if (memo) CopyMemoValues(*memo, r);
        table.Write(recordBuffer_.data(), recordBuffer_.size());
        ++kept;
    }
    if (kept > 0 || EndMarkerWithoutRecords()) table.Write(&EndOfFileMarker, 1);
    PutU32LE(head.data() + DBFHeader::NumRecs, uint32_t(kept));
    table.Seek(0);
    table.Write(head.data(), head.size());
    table.Close();
    if (memo) memo->Close();
    if (!indexName.empty()) BuildIndexFile(TDBFRewrite::NewPath(indexName), IndexTags(), true);
    rewrite.Commit();
    ReopenAfterRewrite();
}

void TDBFDBase::CopyMemoValues(TDBFMemoFile& target, int32_t recNo) {
    for (int f = 0; f < fieldCount_; ++f) {
        uint32_t block = 0, length = 0;
        if (!FieldUsesMemo(f) || !GetMemoBlockNo(f, block, length)) continue;
        try {
            const uint32_t copied = target.CopyValue(*memo_, block, length);
            SetMemoBlockNo(f, copied, target.LastWriteLength());
        } catch (const EInOutError&) {
            throw;
        } catch (const Exception& e) {
            throw EFormatError(Format("Record %d, field %s of table %s: %s", int(recNo + 1), GetFieldName(f).c_str(),
                                      fileName_.c_str(), e.Message().c_str()));
        }
    }
}

void TDBFDBase::AlterTableCreateIndex(const std::string& tagName, const std::string& expression, bool descending) {
    if (ProductionIndexKind() == itNDX)
        throw EFormatError(Format("CREAETE INDEX is not supported: a %s table has no production index (%s)",
                                  DBFFormatName(dbfFormat_), fileName_.c_str()));
    const std::string name = UpperCase(Trim(tagName));
    bool valid = !name.empty() && name.size() <= 10 && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (const char c : name) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!valid)
        throw EFormatError(Format("Index name %s cannot name a tag: tags take 1 to 10 letters, digits and "
                                  "underscores, not starting with a digit",
                                  tagName.c_str()));
    OpenForRewrite();
    if (indexFile_ && indexFile_->GetIndexNo(name) >= 0)
        throw EFormatError(Format("Index %s already exists on table %s", name.c_str(), fileName_.c_str()));
    std::vector<TDBFTagDef> tags = IndexTags();
    tags.push_back(MakeTagDef(name, expression, std::string(), descending, false));
    // An index file nobody announces (left by a program that dropped the mark) is replaced.
    const std::string indexName = CompanionFileName(GetIndexExt(), false);
    TDBFRewrite rewrite(fileName_);
    rewrite.CheckFreeSpace(SizeOf(CompanionFileName(GetIndexExt(), true)) +
                           uint64_t(std::max(GetRecordCount(), 0)) * uint64_t(tags.back().KeyLength + 12) * 2 + 65536);
    rewrite.Replace(indexName);
    BuildIndexFile(TDBFRewrite::NewPath(indexName), tags);
    rewrite.Commit();
    ReopenAfterRewrite();
    MarkProductionIndex(true, tags);
}

void TDBFDBase::AlterTableDropIndex(const std::string& tagName) {
    OpenForRewrite();
    const int tagNo = indexFile_ ? indexFile_->GetIndexNo(Trim(tagName)) : -1;
    if (tagNo < 0) throw EFormatError(Format("Index %s not found on table %s", tagName.c_str(), fileName_.c_str()));
    std::vector<TDBFTagDef> tags = IndexTags();
    tags.erase(tags.begin() + tagNo);
    const std::string indexName = CompanionFileName(GetIndexExt(), true);
    TDBFRewrite rewrite(fileName_);
    if (tags.empty()) {
        // The table stops announcing its index before the file goes.
        MarkProductionIndex(false, tags);
        rewrite.Remove(indexName);
    } else {
        rewrite.CheckFreeSpace(SizeOf(indexName));
        rewrite.Replace(indexName);
        BuildIndexFile(TDBFRewrite::NewPath(indexName), tags);
    }
    rewrite.Commit();
    ReopenAfterRewrite();
    if (!tags.empty()) MarkProductionIndex(true, tags);
}

void TDBFDBase::MarkProductionIndex(bool on, const std::vector<TDBFTagDef>& tags) {
    const uint8_t flags = header_[DBFHeader::Flags];
    if (on) header_[DBFHeader::Flags] |= DBFHeader::FlagProductionIndex;
    else header_[DBFHeader::Flags] &= uint8_t(~DBFHeader::FlagProductionIndex);
    bool changed = header_[DBFHeader::Flags] != flags;
    if (changed) WriteHeader();
    if (MarksKeyedFields()) {
        for (int f = 0; f < fieldCount_; ++f) {
            bool keyed = false;
            for (const TDBFTagDef& tag : tags) keyed = keyed || FieldOfExpression(tag.Expression) == f;
            uint8_t& mark = fields_[size_t(f) * size_t(fieldSize_) + DBFDescriptor::FlagMDX];
            if (mark == (keyed ? 1 : 0)) continue;
            mark = keyed ? 1 : 0;
            WriteFieldDescriptor(f);
            changed = true;
        }
    }
    if (!changed) return;
    Close();
    Prepare();
    if (!Open(false, false)) throw EFileError(Format("Cannot open %s", fileName_.c_str()));
}
