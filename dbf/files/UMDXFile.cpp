// The MDX production index: header, tag table, index headers and fixed-size nodes.
#include "UMDXFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "UDBFBinary.h"
#include "UDateTime.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

// File header offsets.
constexpr size_t hVersion = 0, hDate = 1, hFileName = 4, hBlockPages = 20, hBlockAdder = 22, hProdFlag = 24,
                 hNumTags = 25, hTagSize = 26, hTagsUsed = 28, hLanguage = 31, hNumPages = 32, hUpdated = 44;
// Index header offsets.
constexpr size_t xRoot = 0, xPages = 4, xKeyFormat = 8, xKeyType = 9, xLanguage = 10, xKeyLength = 12,
                 xMaxKeys = 14, xRecordLength = 18, xVersion = 20, xExpression = 24, xExpressionLength = 220,
                 xForExist = 245, xKeyExist = 246, xFirstBlock = 248, xLastBlock = 252, xUpdated = 257;
constexpr size_t kIndexHeaderSize = 260;
// Tag entry: the header page at 0, the name at 4, then the tag info (key format, three
// threads, a reserved byte, the key type).
constexpr size_t tHeaderPage = 0, tName = 4;
constexpr uint8_t kFormatField = 0x10, kFormatDescending = 0x08, kFormatUnique = 0x40;
constexpr int kMaxKeyLength = 100;

bool IsNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

TMDXFile::TMDXFile(std::string fileName) : TDBFIndexFile(itMDX, std::move(fileName)) {}

// ---------------------------------------------------------------------------------------
// Opening and creating

std::unique_ptr<TMDXFile> TMDXFile::Open(const std::string& fileName, const TDBFIndexFileOptions& options) {
    std::unique_ptr<TMDXFile> f(new TMDXFile(fileName));
    f->stream_ = std::make_unique<TDBFStream>(fileName, options.Access, options.Lock);
    TDBFStream& s = *f->stream_;
    s.Seek(0);
    if (s.Read(f->header_.data(), f->header_.size()) != f->header_.size())
        f->Damaged("its header is cut short");
    f->blockPages_ = GetU16LE(&f->header_[hBlockPages]);
    f->tagSize_ = f->header_[hTagSize];
    f->languageDriver_ = f->header_[hLanguage];
    if (f->blockPages_ < 1 || f->blockPages_ > 64) f->Damaged(Format("blocks of %d pages", int(f->blockPages_)));
    if (f->tagSize_ < 22 || f->tagSize_ > 64) f->Damaged(Format("tag entries of %d bytes", int(f->tagSize_)));
    f->nodeSize_ = size_t(f->blockPages_) * 512;
    f->ReadTags();
    f->flushedSize_ = s.Size();
    return f;
}

void TMDXFile::ReadTags() {
    TDBFStream& s = Stream();
    const uint16_t used = GetU16LE(&header_[hTagsUsed]);
    if (used > 48) Damaged(Format("%d tags in use (48 at most)", int(used)));
    if (TagEntryOffset(used) > uint64_t(FirstDataPage()) * 512) Damaged(Format("%d tags do not fit its tag table", int(used)));
    tags_.clear();
    data_.clear();
    for (size_t i = 0; i < used; ++i) {
        TTagData d;
        d.Entry.assign(tagSize_, 0);
        s.Seek(TagEntryOffset(i));
        if (s.Read(d.Entry.data(), d.Entry.size()) != d.Entry.size()) Damaged(Format("tag entry %zu is cut short", i));
        TDBFTagInfo tag;
        tag.Header = GetU32LE(&d.Entry[tHeaderPage]);
        tag.Name = Level3() ? TagName33(d.Entry.data()) : TagName11(d.Entry.data());
        if (tag.Header < FirstDataPage()) Damaged(Format("tag %s has its header on page %u", tag.Name.c_str(), tag.Header));
        d.Header.assign(kIndexHeaderSize, 0);
        s.Seek(uint64_t(tag.Header) * 512);
        if (s.Read(d.Header.data(), d.Header.size()) != d.Header.size())
            Damaged(Format("the header of tag %s lies past the end of the file", tag.Name.c_str()));
        const uint8_t* h = d.Header.data();
        tag.Root = GetU32LE(h + xRoot);
        tag.KeyType = char(h[xKeyType] ? h[xKeyType] : d.Entry[TagInfoOffset() + 5]);
        tag.KeyLength = GetU16LE(h + xKeyLength);
        d.RecordLength = GetU16LE(h + xRecordLength);
        if (tag.KeyLength < 1 || d.RecordLength < tag.KeyLength + 4 || 12 + size_t(d.RecordLength) > nodeSize_)
            Damaged(Format("tag %s has keys of %d bytes in entries of %d", tag.Name.c_str(), tag.KeyLength,
                           int(d.RecordLength)));
        // Room for the count, the link and the number after the last entry.
        d.MaxKeys = uint16_t(std::min<size_t>(GetU16LE(h + xMaxKeys), (nodeSize_ - 12) / d.RecordLength));
        if (d.MaxKeys < 1) Damaged(Format("tag %s holds no keys per block", tag.Name.c_str()));
        tag.Descending = (h[xKeyFormat] & kFormatDescending) != 0;
        tag.Unique = (h[xKeyFormat] & kFormatUnique) != 0;
        tag.ConditionKnown = h[xForExist] == 0;
        const char* expression = reinterpret_cast<const char*>(h + xExpression);
        tag.Expression = std::string(expression, strnlen(expression, xExpressionLength));
        tags_.push_back(std::move(tag));
        data_.push_back(std::move(d));
    }
}

std::unique_ptr<TMDXFile> TMDXFile::Create(const std::string& fileName, const TDBFIndexFileOptions& options) {
    std::unique_ptr<TMDXFile> f(new TMDXFile(fileName));
    f->stream_ = std::make_unique<TDBFStream>(fileName, faReadWrite, options.Lock, true);
    f->tagSize_ = options.Level7 ? 43 : 32;
    f->blockPages_ = 2;
    f->nodeSize_ = 1024;
    f->languageDriver_ = options.LanguageDriver;
    auto& h = f->header_;
    h.fill(0);
    h[hVersion] = options.Level7 ? 3 : 2;
    f->StampDate(&h[hDate]);
    std::string stem = std::filesystem::path(options.TableName.empty() ? fileName : options.TableName).stem().string();
    stem = UpperCase(stem.substr(0, 8));
    std::memcpy(&h[hFileName], stem.data(), stem.size());
    PutU16LE(&h[hBlockPages], 2);
    PutU16LE(&h[hBlockAdder], 1024);
    h[hProdFlag] = 1;
    h[hNumTags] = 48;
    h[hTagSize] = f->tagSize_;
    h[hLanguage] = options.LanguageDriver;
    PutU32LE(&h[hNumPages], f->FirstDataPage());
    f->StampDate(&h[hUpdated]);
    std::vector<uint8_t> head(512, 0);
    std::memcpy(head.data(), h.data(), h.size());
    TDBFStream& s = *f->stream_;
    s.Seek(0);
    s.Write(head.data(), head.size());
    std::vector<uint8_t> tagArea(size_t(f->FirstDataPage() - 1) * 512, 0);
    tagArea[options.Level7 ? 39 : 17] = 1;
    s.Write(tagArea.data(), tagArea.size());
    f->flushedSize_ = 0;
    return f;
}

// ---------------------------------------------------------------------------------------
// Header helpers

void TMDXFile::StampDate(uint8_t* ymd) const {
    const TDateParts today = DecodeDateTime(Now());
    ymd[0] = uint8_t((today.Year - 1900) & 0xFF);
    ymd[1] = uint8_t(today.Month);
    ymd[2] = uint8_t(today.Day);
}

uint32_t TMDXFile::HeaderU32(size_t at) const {
    return GetU32LE(&header_[at]);
}

void TMDXFile::SetHeaderU32(size_t at, uint32_t value) {
    PutU32LE(&header_[at], value);
    headerDirty_ = true;
}

size_t TMDXFile::MaxTags() const {
    // The tag table ends where the first data page begins.
    const size_t room = (size_t(FirstDataPage()) * 512 - 512) / tagSize_ - 1;
    return std::min<size_t>(48, room);
}

std::string TMDXFile::CutName(const std::string& name) const {
    std::string upper = UpperCase(Trim(name));
    if (upper.size() > TagNameLength()) upper.resize(TagNameLength());
    return upper;
}

uint32_t TMDXFile::NextPage() const {
    // Never below what the file already holds: a header left behind by an interrupted writer
    // must not lead to blocks being written over.
    const uint64_t pages = (Stream().Size() + 511) / 512;
    const uint32_t counted = HeaderU32(hNumPages);
    return uint32_t(std::max<uint64_t>(counted, pages));
}

void TMDXFile::WriteFileHeader() {
    TDBFStream& s = Stream();
    s.Seek(0);
    s.Write(header_.data(), header_.size());
    headerDirty_ = false;
}

void TMDXFile::WriteHeaders() {
    TDBFStream& s = Stream();
    for (size_t i = 0; i < data_.size(); ++i) {
        if (!data_[i].HeaderDirty) continue;
        s.Seek(uint64_t(tags_[i].Header) * 512);
        s.Write(data_[i].Header.data(), data_[i].Header.size());
        data_[i].HeaderDirty = false;
    }
    if (headerDirty_) WriteFileHeader();
}

void TMDXFile::LinkTagTree() {
    const size_t info = TagInfoOffset();
    for (auto& d : data_) d.Entry[info + 1] = d.Entry[info + 2] = d.Entry[info + 3] = 0;
    // A search tree over the names in tag order, numbered from 1: each tag hangs below the
    // one it compares to, on the "less" or the "more" side.
    for (size_t t = 1; t < data_.size(); ++t) {
        size_t at = 0;
        for (size_t guard = 0; guard <= data_.size(); ++guard) {
            const bool less = tags_[t].Name < tags_[at].Name;
            uint8_t& link = data_[at].Entry[info + (less ? 1 : 2)];
            if (link == 0) {
                link = uint8_t(t + 1);
                data_[t].Entry[info + 3] = uint8_t(at + 1);
                break;
            }
            at = size_t(link - 1);
        }
    }
}

void TMDXFile::WriteTagTable() {
    LinkTagTree();
    TDBFStream& s = Stream();
    for (size_t i = 0; i < data_.size(); ++i) {
        s.Seek(TagEntryOffset(i));
        s.Write(data_[i].Entry.data(), data_[i].Entry.size());
    }
}

// ---------------------------------------------------------------------------------------
// Tags

void TMDXFile::AddIndex(const TDBFTagDef& def) {
    const std::string name = CutName(def.Name.empty() ? def.Expression : def.Name);
    if (name.empty()) throw EFormatError(Format("A tag of %s needs a name", fileName_.c_str()));
    for (unsigned char c : name)
        if (!IsNameByte(c))
            throw EFormatError(Format("Tag name %s may hold only letters A to Z, digits and \"_\"", def.Name.c_str()));
    for (const auto& t : tags_)
        if (t.Name == name) throw EFormatError(Format("Index %s already exists", def.Name.c_str()));
    if (tags_.size() >= MaxTags()) throw EFormatError("Too much indexes");
    if (!def.Condition.empty())
        throw EFormatError(Format("Tag %s: FOR conditions are not written into MDX files", def.Name.c_str()));
    if (def.Expression.empty() || def.Expression.size() >= xExpressionLength)
        throw EFormatError(Format("The key expression of tag %s must hold 1 to %d characters", def.Name.c_str(),
                                  int(xExpressionLength) - 1));
    const std::string keyTypes = Level3() ? "CNDI+O@" : "CND";
    if (def.KeyType == 0 || keyTypes.find(def.KeyType) == std::string::npos)
        throw EFormatError(Format("Unknown index type %c for tag %s", def.KeyType ? def.KeyType : '?', def.Name.c_str()));
    if (def.KeyLength < 1 || def.KeyLength > kMaxKeyLength)
        throw EFormatError(Format("The key of tag %s is %d bytes long; MDX keys hold 1 to %d", def.Name.c_str(),
                                  def.KeyLength, kMaxKeyLength));
    Flush();
    TDBFStream& s = Stream();
    const uint32_t headerPage = NextPage();
    const uint32_t rootPage = headerPage + blockPages_;
    SetHeaderU32(hNumPages, rootPage + blockPages_);
    const uint8_t format = uint8_t(kFormatField | (def.Descending ? kFormatDescending : 0) | (def.Unique ? kFormatUnique : 0));

    TTagData d;
    d.Entry.assign(tagSize_, 0);
    PutU32LE(&d.Entry[tHeaderPage], headerPage);
    std::memcpy(&d.Entry[tName], name.data(), name.size());
    const size_t info = TagInfoOffset();
    d.Entry[info] = format;
    d.Entry[info + 4] = 2;
    d.Entry[info + 5] = uint8_t(def.KeyType);

    d.RecordLength = uint16_t(def.KeyLength + 4);
    d.MaxKeys = uint16_t((nodeSize_ - 12) / d.RecordLength);
    d.Header.assign(kIndexHeaderSize, 0);
    uint8_t* h = d.Header.data();
    PutU32LE(h + xRoot, rootPage);
    PutU32LE(h + xPages, blockPages_);
    h[xKeyFormat] = format;
    h[xKeyType] = uint8_t(def.KeyType);
    if (!Level3()) h[xLanguage] = languageDriver_;
    PutU16LE(h + xKeyLength, uint16_t(def.KeyLength));
    PutU16LE(h + xMaxKeys, d.MaxKeys);
    PutU16LE(h + xRecordLength, d.RecordLength);
    h[xVersion] = 1;
    std::memcpy(h + xExpression, def.Expression.data(), def.Expression.size());
    PutU32LE(h + xFirstBlock, rootPage);
    PutU32LE(h + xLastBlock, rootPage);
    StampDate(h + xUpdated);

    TDBFTagInfo tag;
    static_cast<TDBFTagDef&>(tag) = def;
    tag.Name = name;
    tag.Candidate = false;
    tag.Nullable = false;
    tag.Header = headerPage;
    tag.Root = rootPage;
    tags_.push_back(tag);
    data_.push_back(std::move(d));
    PutU16LE(&header_[hTagsUsed], uint16_t(tags_.size()));
    StampDate(&header_[hUpdated]);

    std::vector<uint8_t> block(nodeSize_, 0);
    std::memcpy(block.data(), data_.back().Header.data(), kIndexHeaderSize);
    s.Seek(uint64_t(headerPage) * 512);
    s.Write(block.data(), block.size());
    std::fill(block.begin(), block.end(), 0);
    s.Write(block.data(), block.size());  // the empty root leaf follows the header block
    WriteTagTable();
    WriteFileHeader();
    s.Flush();
    flushedSize_ = s.Size();
}

void TMDXFile::DeleteIndex(const std::string& indexName) {
    const std::string name = CutName(indexName);
    size_t found = tags_.size();
    for (size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i].Name == name) found = i;
    if (found == tags_.size()) throw EFormatError(Format("Index %s not found", indexName.c_str()));
    Flush();
    ClearCache();
    tags_.erase(tags_.begin() + std::ptrdiff_t(found));
    data_.erase(data_.begin() + std::ptrdiff_t(found));
    WriteTagTable();
    const std::vector<uint8_t> empty(tagSize_, 0);
    Stream().Seek(TagEntryOffset(tags_.size()));
    Stream().Write(empty.data(), empty.size());
    PutU16LE(&header_[hTagsUsed], uint16_t(tags_.size()));
    WriteFileHeader();
    Stream().Flush();
}

void TMDXFile::ZapIndex() {
    Flush();
    ClearCache();
    const uint32_t base = FirstDataPage();
    const uint32_t count = uint32_t(tags_.size());
    PutU32LE(&header_[hNumPages], blockPages_ * count * 2 + base);
    PutU32LE(&header_[36], 0);
    PutU32LE(&header_[40], 0);
    StampDate(&header_[hUpdated]);
    TDBFStream& s = Stream();
    std::vector<uint8_t> block(nodeSize_, 0);
    for (uint32_t i = 0; i < count; ++i) {
        TTagData& d = data_[i];
        tags_[i].Header = base + i * blockPages_;
        tags_[i].Root = base + (count + i) * blockPages_;
        PutU32LE(&d.Entry[tHeaderPage], tags_[i].Header);
        uint8_t* h = d.Header.data();
        PutU32LE(h + xRoot, tags_[i].Root);
        PutU32LE(h + xPages, blockPages_);
        h[xVersion] = 1;
        PutU32LE(h + xFirstBlock, tags_[i].Root);
        PutU32LE(h + xLastBlock, tags_[i].Root);
        StampDate(h + xUpdated);
        std::fill(block.begin(), block.end(), 0);
        std::memcpy(block.data(), h, kIndexHeaderSize);
        s.Seek(uint64_t(tags_[i].Header) * 512);
        s.Write(block.data(), block.size());
        d.HeaderDirty = false;
    }
    std::fill(block.begin(), block.end(), 0);
    for (uint32_t i = 0; i < count; ++i) {
        s.Seek(uint64_t(tags_[i].Root) * 512);
        s.Write(block.data(), block.size());
    }
    WriteTagTable();
    WriteFileHeader();
    s.Truncate(uint64_t(HeaderU32(hNumPages)) * 512);
    s.Flush();
    flushedSize_ = s.Size();
}

// ---------------------------------------------------------------------------------------
// Nodes

TIndexNode TMDXFile::ReadNode(int idxNo, uint32_t address) {
    const TDBFTagInfo& tag = Tag(idxNo);
    const TTagData& d = data_[size_t(idxNo)];
    if (address < FirstDataPage()) Damaged(Format("tag %s points to block %u", tag.Name.c_str(), address));
    std::vector<uint8_t> block(nodeSize_);
    TDBFStream& s = Stream();
    if (s.ReadBlock(block.data(), block.size(), uint64_t(address) * 512) != block.size())
        Damaged(Format("block %u of tag %s lies past the end of the file", address, tag.Name.c_str()));
    const uint32_t count = GetU32LE(block.data());
    // The number after the last entry must lie inside the block.
    if (count > (nodeSize_ - 12) / d.RecordLength)
        Damaged(Format("block %u of tag %s counts %u keys", address, tag.Name.c_str(), count));
    TIndexNode node;
    node.Extra = GetU32LE(block.data() + 4);
    const uint8_t* entry = block.data() + 8;
    const uint32_t after = GetU32LE(entry + size_t(count) * d.RecordLength);
    node.Leaf = after == 0;
    node.Entries.resize(count + (node.Leaf ? 0 : 1));
    for (uint32_t i = 0; i < count; ++i, entry += d.RecordLength) {
        TIndexEntry& e = node.Entries[i];
        const uint32_t number = GetU32LE(entry);
        e.Key.assign(reinterpret_cast<const char*>(entry + 4), size_t(tag.KeyLength));
        if (node.Leaf)
            e.RecNo = number;
        else
            e.Child = number;
    }
    if (!node.Leaf) node.Entries.back().Child = after;
    return node;
}

void TMDXFile::WriteNode(int idxNo, uint32_t address, const TIndexNode& node) {
    const TDBFTagInfo& tag = Tag(idxNo);
    const TTagData& d = data_[size_t(idxNo)];
    std::vector<uint8_t> block(nodeSize_, 0);
    const size_t keys = node.Leaf ? node.Entries.size() : node.Entries.size() - 1;
    PutU32LE(block.data(), uint32_t(keys));
    PutU32LE(block.data() + 4, node.Extra);
    uint8_t* entry = block.data() + 8;
    for (size_t i = 0; i < keys; ++i, entry += d.RecordLength) {
        const TIndexEntry& e = node.Entries[i];
        PutU32LE(entry, node.Leaf ? e.RecNo : e.Child);
        std::memcpy(entry + 4, e.Key.data(), std::min(e.Key.size(), size_t(tag.KeyLength)));
    }
    if (!node.Leaf) PutU32LE(entry, node.Entries.back().Child);
    TDBFStream& s = Stream();
    s.Seek(uint64_t(address) * 512);
    s.Write(block.data(), block.size());
}

bool TMDXFile::Fits(int idxNo, const TIndexNode& node) const {
    const size_t keys = node.Leaf ? node.Entries.size() : node.Entries.size() - 1;
    return keys <= data_[size_t(idxNo)].MaxKeys;
}

uint32_t TMDXFile::AllocateNode(int idxNo, TIndexNode& node) {
    TTagData& d = data_[size_t(idxNo)];
    const uint32_t page = NextPage();
    SetHeaderU32(hNumPages, page + blockPages_);
    // A new block remembers the block the tag allocated before it.
    node.Extra = GetU32LE(&d.Header[xLastBlock]);
    PutU32LE(&d.Header[xPages], GetU32LE(&d.Header[xPages]) + blockPages_);
    PutU32LE(&d.Header[xLastBlock], page);
    d.HeaderDirty = true;
    return page;
}

void TMDXFile::SplitRoot(int idxNo, TDBFIndexPath& path, int cut) {
    // Both halves go to new blocks below a new root, and the tag header switches to that root:
    // until then the old root stands whole.
    const uint32_t rootAddress = path[0].Node;
    TIndexNode& root = Node(idxNo, rootAddress);
    const int height = std::max(HeightOf(rootAddress), 0);
    TIndexNode right;
    TIndexEntry separator = SplitEntries(root, cut, right);
    const bool inPlace = IsNewNode(rootAddress);
    uint32_t leftAddress = rootAddress;
    TIndexNode left;
    if (!inPlace) {
        left.Leaf = root.Leaf;
        left.Entries = std::move(root.Entries);
        leftAddress = AllocateNode(idxNo, left);
    }
    separator.Child = leftAddress;
    const uint32_t rightAddress = AllocateNode(idxNo, right);
    TIndexNode top;
    top.Leaf = false;
    top.Entries.push_back(std::move(separator));
    top.Entries.push_back(TIndexEntry{std::string(), 0, rightAddress});
    const uint32_t topAddress = AllocateNode(idxNo, top);
    NewNode(idxNo, rightAddress, height, std::move(right));
    NewNode(idxNo, topAddress, height + 1, std::move(top));
    if (inPlace) {
        MarkDirty(rootAddress);
    } else {
        NewNode(idxNo, leftAddress, height, std::move(left));
        DropNode(rootAddress);
    }
    tags_[size_t(idxNo)].Root = topAddress;
    PutU32LE(&data_[size_t(idxNo)].Header[xRoot], topAddress);
    data_[size_t(idxNo)].HeaderDirty = true;
}

void TMDXFile::KeyStored(int idxNo) {
    uint8_t* h = data_[size_t(idxNo)].Header.data();
    if (h[xKeyExist]) return;
    h[xVersion] = 2;
    h[xKeyExist] = 1;
    data_[size_t(idxNo)].HeaderDirty = true;
}
