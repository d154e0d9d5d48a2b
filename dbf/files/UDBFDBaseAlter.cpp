// UDBFDBaseAlter.cpp — ALTER TABLE on TDBFDBase: one column added, dropped or changed. The new
// table is written beside the old one in the new layout (kept fields byte for byte, memo values
// copied, a changed field's values converted), with its memo file and its index rebuilt, and
// the set is renamed in through TDBFRewrite; a value that does not convert stops the statement
// before anything is replaced.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "UDBFBinary.h"
#include "UDBFConsts.h"
#include "UDBFDBase.h"
#include "UDBFMemoFile.h"
#include "UDBFRewrite.h"
#include "UDBFStream.h"
#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

uint64_t SizeOf(const std::string& path) { return path.empty() ? 0 : TDBFStream(path, faRead, flNone).Size(); }

std::string NameOf(const std::vector<uint8_t>& descriptor) {
    return UpperCase(DescriptorFieldName(descriptor.data() + DBFDescriptor::Name));
}

// A DEFAULT as written: a text in apostrophes loses them (and its doubled ones).
std::string DefaultText(const std::string& written) {
    const std::string t = Trim(written);
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') return ReplaceAll(t.substr(1, t.size() - 2), "''", "'");
    return t;
}

}  // namespace

std::vector<TDBFDBase::TAlterField> TDBFDBase::AlterLayout(TAlterOperation operation, const TColumnInfo& column) {
    std::vector<TAlterField> layout;
    for (int f = 0; f < fieldCount_; ++f)
        if (!IsNullFlagsField(f))
            layout.push_back({std::vector<uint8_t>(GetField(f), GetField(f) + fieldSize_), f, false, FieldLength(f)});
    const std::string wanted = UpperCase(Trim(column.Name));
    auto found = std::find_if(layout.begin(), layout.end(), [&](const TAlterField& a) { return NameOf(a.Descriptor) == wanted; });
    auto fill = [&](TAlterField& field) {
        field.Descriptor.assign(size_t(fieldSize_), 0);
        int length = 0;
        FillFieldDescriptor(field.Descriptor.data(), column, length);
        field.Length = length;
        field.Converted = true;
    };
    switch (operation) {
    case aoAddField: {
        TAlterField added{{}, -1, true, 0};
        fill(added);
        for (const TAlterField& a : layout)
            if (NameOf(a.Descriptor) == NameOf(added.Descriptor))
                throw EFormatError(Format("Field %s already exists in table %s", NameOf(added.Descriptor).c_str(),
                                          fileName_.c_str()));
        layout.push_back(std::move(added));
        break;
    }
    case aoDropField:
        if (found == layout.end()) throw EFormatError(Format("Field %s not found", column.Name.c_str()));
        if (layout.size() == 1)
            throw EFormatError(Format("Field %s is the only field of table %s: drop the table instead",
                                      column.Name.c_str(), fileName_.c_str()));
        layout.erase(found);
        break;
    case aoAlterField:
        if (found == layout.end()) throw EFormatError(Format("Field %s not found", column.Name.c_str()));
        fill(*found);
        break;
    default: throw EFormatError("Unknown ALTER TABLE operation");
    }
    CompleteAlterLayout(layout);
    if (int(layout.size()) > MaxFieldCount())
        throw EFormatError(Format("Table %s would have %d fields; a %s table holds at most %d", fileName_.c_str(),
                                  int(layout.size()), DBFFormatName(dbfFormat_), MaxFieldCount()));
    int recordLength = 1;
    for (const TAlterField& a : layout) recordLength += a.Length;
    if (recordLength > MaxRecordLength())
        throw EFormatError(Format("Records of table %s would be %d bytes long; a %s table allows at most %d",
                                  fileName_.c_str(), recordLength, DBFFormatName(dbfFormat_), MaxRecordLength()));
    return layout;
}

std::vector<uint8_t> TDBFDBase::AlterHead(const std::vector<uint8_t>& oldHead, const std::vector<TAlterField>& layout,
                                          bool hasMemo, bool indexed) {
    std::vector<uint8_t> block;
    int recordLength = 1;
    for (const TAlterField& a : layout) {
        block.insert(block.end(), a.Descriptor.begin(), a.Descriptor.end());
        recordLength += a.Length;
    }
    block.push_back(DBFDescriptor::Terminator);
    // What follows the old terminator (the FoxPro database backlink) is kept as it was.
    const size_t oldTerminator = size_t(headerSize_) + size_t(fieldCount_) * size_t(fieldSize_);
    const std::vector<uint8_t> tail(oldHead.begin() + std::min(oldHead.size(), oldTerminator + 1), oldHead.end());
    const size_t terminated = block.size();
    block.resize(std::max(DescriptorBlockLength(terminated), terminated + tail.size()), 0);
    std::copy(tail.begin(), tail.end(), block.begin() + std::ptrdiff_t(terminated));
    const size_t dataOffset = size_t(headerSize_) + block.size();
    if (dataOffset > 0xFFFF)
        throw EFormatError(Format("The structure of table %s is too large for its header", fileName_.c_str()));

    // The variant marks its memo file in the version byte or the flags: the mark is worked out
    // on this object's header and put back.
    const std::vector<uint8_t> saved = header_;
    SetHeaderMemoFlag(hasMemo);
    std::vector<uint8_t> head(oldHead.begin(), oldHead.begin() + headerSize_);
    head[DBFHeader::Version] = header_[DBFHeader::Version];
    head[DBFHeader::Flags] = header_[DBFHeader::Flags];
    header_ = saved;
    if (indexed) head[DBFHeader::Flags] |= DBFHeader::FlagProductionIndex;
    else head[DBFHeader::Flags] &= uint8_t(~DBFHeader::FlagProductionIndex);
    std::memset(head.data() + DBFHeader::NumRecs, 0, 4);
    PutU16LE(head.data() + DBFHeader::DataOffset, uint16_t(dataOffset));
    PutU16LE(head.data() + DBFHeader::RecLen, uint16_t(recordLength));
    head.insert(head.end(), block.begin(), block.end());
    return head;
}

std::vector<TDBFTagDef> TDBFDBase::AlterTags(TDBFDBase& altered, TAlterOperation operation, const TTableMembers& members,
                                             int newFieldNo) {
    std::vector<TDBFTagDef> tags;
    for (const TDBFTagDef& old : IndexTags()) {
        try {
            TDBFTagDef def = altered.MakeTagDef(old.Name, old.Expression, old.Condition, old.Descending, old.Unique);
            def.Candidate = old.Candidate;
            tags.push_back(def);
        } catch (const Exception& e) {
            // A tag on a dropped field goes with it; one the changed field can no longer key
            // stops the statement.
            if (operation == aoDropField) continue;
            throw EFormatError(Format("Tag %s of table %s cannot be kept: %s", old.Name.c_str(), fileName_.c_str(),
                                      e.Message().c_str()));
        }
    }
    for (const TConstraintInfo& constraint : members.Constraints) {
        if (constraint.Kind != ckIndex || operation == aoDropField) continue;
        if (ProductionIndexKind() == itNDX)
            throw EFormatError(Format("A %s table has no production index: the key of field %s cannot be kept (%s)",
                                      DBFFormatName(dbfFormat_), members.Columns[0].Name.c_str(), fileName_.c_str()));
        std::string name = TagNameOf(constraint.Name.empty() ? members.Columns[0].Name : constraint.Name).substr(0, 10);
        for (int n = 2; std::any_of(tags.begin(), tags.end(), [&](const TDBFTagDef& t) { return SameText(t.Name, name); }); ++n)
            name = name.substr(0, 8) + std::to_string(n);
        tags.push_back(altered.MakeTagDef(name, altered.GetFieldName(newFieldNo)));
    }
    return tags;
}

void TDBFDBase::AlterRecord(TDBFDBase& altered, const std::vector<TAlterField>& layout, TDBFMemoFile* memo,
                            const TColumnInfo& column) {
    altered.InitRecordBuffer();
    altered.recordBuffer_[0] = recordBuffer_[0];
    for (int to = 0; to < int(layout.size()); ++to) {
        const TAlterField& a = layout[size_t(to)];
        if (altered.IsNullFlagsField(to)) continue;
        if (a.Source < 0) {
            // A new field: its default, or nothing; an auto-increment field numbers the records.
            TVirtualValue value;
            if (!column.DefaultValue.empty() && !SameText(column.DefaultValue, "NULL"))
                value = TVirtualValue::MakeText(DefaultText(column.DefaultValue));
            altered.SetFieldValue(to, value, true);
            continue;
        }
        const bool memoField = FieldUsesMemo(a.Source) && altered.FieldUsesMemo(to);
        if (!a.Converted || (memoField && GetFieldType(a.Source) == altered.GetFieldType(to))) {
            if (memoField) {
                uint32_t block = 0, length = 0;
                if (GetMemoBlockNo(a.Source, block, length)) {
                    const uint32_t copied = memo->CopyValue(*memo_, block, length);
                    altered.SetMemoBlockNo(to, copied, memo->LastWriteLength());
                } else {
                    altered.SetMemoBlockNo(to, 0, 0);
                }
            } else {
                std::memcpy(altered.FieldBytes(to), FieldBytes(a.Source), size_t(a.Length));
            }
            altered.CopyFieldFlags(*this, a.Source, to);
            continue;
        }
        TVirtualValue value;
        if (!GetFieldNull(a.Source)) {
            TFieldVariant v = GetFieldValue(a.Source);
            // Memo text reads as a blob of UTF-8: it is text to the new field.
            if (v.Kind() == TFieldVariant::vkBlob && GetFieldType(a.Source) == 'M' && v.AsBlob())
                v = TFieldVariant::Text(v.AsBlob()->Bytes());
            value.Value = v;
            value.ValueType = ValueTypeOfVariant(v);
        }
        altered.SetFieldValue(to, value, false);
    }
}

void TDBFDBase::AlterTable(TAlterOperation operation, const TTableMembers& members) {
    if (members.Columns.size() != 1)
        throw EFormatError(Format("Error: Members.Columns length %d isntead of 1", int(members.Columns.size())));
    const TColumnInfo& column = members.Columns[0];
    OpenForRewrite();
    const std::vector<TAlterField> layout = AlterLayout(operation, column);

    // The new table's structure, read by a table object of the same class over the new file.
    // That object is given its files here and never opens any by itself.
    std::unique_ptr<TDBFDBase> altered = GetFileClass(dbfFormat_)(std::string(), std::string());
    if (typeid(*altered) != typeid(*this))
        throw EFormatError(Format("ALTER TABLE is not supported for tables of this kind (%s)", fileName_.c_str()));
    altered->fileName_ = fileName_;
    altered->codePage_ = codePage_;
    altered->encoding_ = encoding_;
    altered->textCodePage_ = textCodePage_;
    altered->identifierCase_ = identifierCase_;
    altered->ignoreDataErrors_ = false;

    const std::vector<uint8_t> oldHead = ReadHeadBytes();
    bool hasMemo = false;
    for (const TAlterField& a : layout) hasMemo = hasMemo || FieldStoredInMemo(char(a.Descriptor[DBFDescriptor::Type]));
    const std::string oldMemo = memo_ ? memo_->FileName() : std::string();
    const std::string oldIndex = indexFile_ ? CompanionFileName(GetIndexExt(), true) : std::string();
    const std::string newTable = TDBFRewrite::NewPath(fileName_);

    TDBFRewrite rewrite(fileName_);
    rewrite.CheckFreeSpace(SizeOf(fileName_) * 2 + uint64_t(std::max(GetRecordCount(), 0)) * uint64_t(column.Length + 8) +
                           SizeOf(oldMemo) + SizeOf(oldIndex));
    // The table's new file first: its presence tells a later opening to clear an unfinished set.
    std::vector<uint8_t> head = AlterHead(oldHead, layout, hasMemo, !oldIndex.empty());
    altered->stream_ = std::make_unique<TDBFStream>(newTable, faReadWrite, flNone, true);
    altered->stream_->Write(head.data(), head.size());
    altered->stream_->Flush();
    altered->Prepare();
    altered->fileName_ = fileName_;
    // The new layout is the altered table's field order: an added field is the one without a source.
    int newFieldNo = -1;
    for (size_t f = 0; f < layout.size(); ++f)
        if (layout[f].Source < 0 && layout[f].Converted) newFieldNo = int(f);

    const std::vector<TDBFTagDef> tags = AlterTags(*altered, operation, members, newFieldNo);
    const std::string indexName = tags.empty() ? std::string() : CompanionFileName(GetIndexExt(), false);
    const std::string memoName = hasMemo ? (oldMemo.empty() ? CompanionFileName(GetMemoExt(), false) : oldMemo) : std::string();
    if (!tags.empty()) rewrite.Replace(indexName);
    else if (!oldIndex.empty()) rewrite.Remove(oldIndex);
    if (hasMemo) rewrite.Replace(memoName);
    else if (!oldMemo.empty()) rewrite.Remove(oldMemo);
    rewrite.Replace(fileName_);
    if (tags.empty() != oldIndex.empty()) {
        head = AlterHead(oldHead, layout, hasMemo, !tags.empty());
        altered->header_[DBFHeader::Flags] = head[DBFHeader::Flags];
    }

    std::unique_ptr<TDBFMemoFile> memo;
    if (hasMemo) {
        if (oldMemo.empty()) memo = altered->GetMemoClass()(altered.get(), TDBFRewrite::NewPath(memoName), true);
        else memo = altered->EmptyMemoBeside(oldMemo);
    }
    altered->memo_ = std::move(memo);
    TDBFStream& out = *altered->stream_;
    out.Truncate(head.size());
    out.Seek(head.size());
    int32_t count = 0;
    for (int32_t r = 0; r < GetRecordCount(); ++r) {
        currentRecNo_ = r;
        if (!ReadRecord()) break;
        try {
            AlterRecord(*altered, layout, altered->memo_.get(), column);
        } catch (const EInOutError&) {
            throw;
        } catch (const Exception& e) {
            throw EFormatError(Format("ALTER TABLE stopped at record %d of table %s; the table is unchanged:\n%s",
                                      int(r + 1), fileName_.c_str(), e.Message().c_str()));
        }
        out.Write(altered->recordBuffer_.data(), altered->recordBuffer_.size());
        ++count;
    }
    if (count > 0 || EndMarkerWithoutRecords()) out.Write(&EndOfFileMarker, 1);
    // The descriptors as the records left them (an added auto-increment field's next value).
    PutU32LE(head.data() + DBFHeader::NumRecs, uint32_t(count));
    PutU32LE(altered->header_.data() + DBFHeader::NumRecs, uint32_t(count));
    std::memcpy(head.data() + headerSize_, altered->fields_.data(), altered->fields_.size());
    out.Seek(0);
    out.Write(head.data(), head.size());
    out.Flush();
    if (!tags.empty()) altered->BuildIndexFile(TDBFRewrite::NewPath(indexName), tags);
    out.Close();
    altered->stream_.reset();
    if (altered->memo_) altered->memo_->Close();
    altered->memo_.reset();
    altered.reset();
    rewrite.Commit();
    ReopenAfterRewrite();
    MarkProductionIndex(!tags.empty(), tags);
}
