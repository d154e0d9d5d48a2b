// The CDX compound index: file and tag headers, the tag directory, and compressed leaves.
#include "UCDXFile.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "UDBFBinary.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

constexpr size_t kHeaderSize = 1024, kNodeSize = 512;
// Header offsets (file header and tag headers alike).
constexpr size_t hRoot = 0, hKeyLength = 12, hOptions = 14, hSignature = 15, hDescending = 502,
                 hExpressionLength = 504, hConditionLength = 506, hKeyExpressionLength = 510, hPool = 512;
constexpr size_t kPoolSize = 512;
constexpr uint8_t kOptionUnique = 0x01, kOptionCandidate = 0x04, kOptionCondition = 0x08, kOptionTag = 0x60,
                  kOptionDirectory = 0xE0;
// Node offsets.
constexpr size_t nAttributes = 0, nCount = 2, nLeft = 4, nRight = 8, nFree = 12, nRecNoMask = 14, nDupMask = 18,
                 nTrailMask = 19, nRecNoBits = 20, nDupBits = 21, nTrailBits = 22, nBytesPerEntry = 23,
                 nLeafEntries = 24, nInteriorEntries = 12;
constexpr uint16_t kRoot = 1, kLeaf = 2;
constexpr size_t kLeafRoom = kNodeSize - nLeafEntries;        // 488
constexpr size_t kInteriorRoom = kNodeSize - nInteriorEntries;  // 500
constexpr int kMaxKeyLength = 240;
constexpr size_t kNameLength = 10;

int BitsFor(uint64_t value) {
    int bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return std::max(bits, 1);
}

int64_t Link(uint32_t value) {
    return value == 0xFFFFFFFFu ? -1 : int64_t(value);
}

uint32_t LinkBytes(int64_t link) {
    return link < 0 ? 0xFFFFFFFFu : uint32_t(link);
}

bool IsNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The bytes at the end of a key that compression leaves out.
size_t Trailing(const std::string& key, char fill) {
    size_t n = 0;
    while (n < key.size()) {
        const char c = key[key.size() - 1 - n];
        if (c == '\0' || (fill == ' ' && c == ' '))
            ++n;
        else
            break;
    }
    return n;
}

size_t Shared(const std::string& a, const std::string& b, size_t limit) {
    size_t n = 0;
    while (n < limit && n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

TCDXLeafLayout TCDXLeafLayout::For(int keyLength, uint32_t maxRecNo) {
    TCDXLeafLayout l;
    l.DupBits = l.TrailBits = BitsFor(uint64_t(keyLength));
    l.RecNoBits = std::max(BitsFor(maxRecNo), 16);
    l.BytesPerEntry = (l.RecNoBits + l.DupBits + l.TrailBits + 7) / 8;
    // The record-number field takes every bit the counts leave.
    l.RecNoBits = l.BytesPerEntry * 8 - l.DupBits - l.TrailBits;
    l.RecNoMask = l.RecNoBits >= 32 ? 0xFFFFFFFFu : uint32_t((uint64_t(1) << l.RecNoBits) - 1);
    l.DupMask = uint8_t((1u << l.DupBits) - 1);
    l.TrailMask = uint8_t((1u << l.TrailBits) - 1);
    return l;
}

TCDXFile::TCDXFile(std::string fileName) : TDBFIndexFile(itCDX, std::move(fileName)) {
    nodeSize_ = kNodeSize;
}

// ---------------------------------------------------------------------------------------
// Leaves

namespace {

// The bytes a leaf stores of a key after `previous` (null for its first key).
size_t StoredKeyBytes(const std::string* previous, const std::string& key, int keyLength, char fill) {
    const size_t trail = Trailing(key, fill);
    const size_t dup = previous ? Shared(*previous, key, size_t(keyLength) - trail) : 0;
    return size_t(keyLength) - trail - dup;
}

}  // namespace

size_t TCDXFile::LeafBytes(const std::vector<TIndexEntry>& entries, int keyLength, char fill) {
    uint32_t maxRecNo = 0;
    size_t stored = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        maxRecNo = std::max(maxRecNo, entries[i].RecNo);
        stored += StoredKeyBytes(i == 0 ? nullptr : &entries[i - 1].Key, entries[i].Key, keyLength, fill);
    }
    return stored + entries.size() * size_t(TCDXLeafLayout::For(keyLength, maxRecNo).BytesPerEntry);
}

bool TCDXFile::CompressLeaf(const std::vector<TIndexEntry>& entries, int keyLength, char fill, uint8_t* node) {
    uint32_t maxRecNo = 0;
    for (const auto& e : entries) maxRecNo = std::max(maxRecNo, e.RecNo);
    const TCDXLeafLayout l = TCDXLeafLayout::For(keyLength, maxRecNo);
    size_t keysAt = kNodeSize;
    const size_t infoEnd = nLeafEntries + entries.size() * size_t(l.BytesPerEntry);
    if (infoEnd > kNodeSize) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& key = entries[i].Key;
        if (key.size() != size_t(keyLength)) return false;
        const size_t trail = std::min(Trailing(key, fill), size_t(keyLength));
        const size_t dup = i == 0 ? 0 : Shared(entries[i - 1].Key, key, size_t(keyLength) - trail);
        const size_t stored = size_t(keyLength) - trail - dup;
        if (keysAt < infoEnd + stored) return false;
        keysAt -= stored;
        std::memcpy(node + keysAt, key.data() + dup, stored);
        const uint64_t info = uint64_t(entries[i].RecNo & l.RecNoMask) | uint64_t(dup) << l.RecNoBits |
                              uint64_t(trail) << (l.RecNoBits + l.DupBits);
        for (int b = 0; b < l.BytesPerEntry; ++b)
            node[nLeafEntries + i * size_t(l.BytesPerEntry) + size_t(b)] = uint8_t(info >> (8 * b));
    }
    PutU16LE(node + nFree, uint16_t(keysAt - infoEnd));
    PutU32LE(node + nRecNoMask, l.RecNoMask);
    node[nDupMask] = l.DupMask;
    node[nTrailMask] = l.TrailMask;
    node[nRecNoBits] = uint8_t(l.RecNoBits);
    node[nDupBits] = uint8_t(l.DupBits);
    node[nTrailBits] = uint8_t(l.TrailBits);
    node[nBytesPerEntry] = uint8_t(l.BytesPerEntry);
    return true;
}

char TCDXFile::FillOf(int idxNo) const {
    const char type = TagRef(idxNo).KeyType;
    // A tag whose key type is not known yet is read as character keys, the common case of
    // expression tags.
    return type == 'C' || type == 0 ? ' ' : '\0';
}

// ---------------------------------------------------------------------------------------
// Opening and creating

void TCDXFile::ReadHeader() {
    header_.assign(kHeaderSize, 0);
    TDBFStream& s = Stream();
    s.Seek(0);
    if (s.Read(header_.data(), header_.size()) != header_.size()) Damaged("its header is cut short");
    directory_ = TDBFTagInfo();
    directory_.Name = "(tag directory)";
    directory_.KeyType = 'C';
    directory_.Unique = true;
    directory_.Root = GetU32LE(&header_[hRoot]);
    directory_.KeyLength = GetU16LE(&header_[hKeyLength]);
    if (directory_.KeyLength < 1 || directory_.KeyLength > kMaxKeyLength)
        Damaged(Format("its tag names are %d bytes long", directory_.KeyLength));
}

TDBFTagInfo TCDXFile::ReadTagHeader(const std::string& name, uint32_t offset) {
    std::vector<uint8_t> h(kHeaderSize);
    TDBFStream& s = Stream();
    s.Seek(offset);
    if (s.Read(h.data(), h.size()) != h.size()) Damaged(Format("the header of tag %s lies past the end", name.c_str()));
    TDBFTagInfo tag;
    tag.Name = name;
    tag.Header = offset;
    tag.Root = GetU32LE(&h[hRoot]);
    tag.KeyLength = GetU16LE(&h[hKeyLength]);
    if (tag.KeyLength < 1 || tag.KeyLength > kMaxKeyLength)
        Damaged(Format("tag %s has keys of %d bytes", name.c_str(), tag.KeyLength));
    const uint8_t options = h[hOptions];
    tag.Unique = (options & kOptionUnique) != 0;
    tag.Candidate = (options & kOptionCandidate) != 0;
    tag.Descending = GetU16LE(&h[hDescending]) != 0;
    const size_t expressionLength = GetU16LE(&h[hExpressionLength]);
    const size_t conditionLength = GetU16LE(&h[hConditionLength]);
    const char* pool = reinterpret_cast<const char*>(&h[hPool]);
    auto text = [&](size_t at, size_t length) {
        if (at >= kPoolSize || length == 0) return std::string();
        length = std::min(length, kPoolSize - at);
        return std::string(pool + at, strnlen(pool + at, length));
    };
    tag.Expression = text(0, expressionLength);
    if ((options & kOptionCondition) && conditionLength > 1) tag.Condition = text(expressionLength, conditionLength);
    return tag;
}

void TCDXFile::ReadDirectory() {
    ClearCache();
    tags_.clear();
    TDBFIndexPath path = GetLeftmostEntry(-1);
    for (const TIndexEntry* e = EntryAt(path, -1); e; e = IncEntryNo(path, -1) ? EntryAt(path, -1) : nullptr) {
        std::string name = e->Key;
        while (!name.empty() && uint8_t(name.back()) <= ' ') name.pop_back();
        while (!name.empty() && uint8_t(name.front()) <= ' ') name.erase(name.begin());
        const uint32_t offset = e->RecNo;
        tags_.push_back(ReadTagHeader(name, offset));
        if (tags_.size() > Stream().Size() / kHeaderSize) Damaged("its tag directory lists more tags than it can hold");
    }
}

std::unique_ptr<TCDXFile> TCDXFile::Open(const std::string& fileName, const TDBFIndexFileOptions& options) {
    std::unique_ptr<TCDXFile> f(new TCDXFile(fileName));
    f->stream_ = std::make_unique<TDBFStream>(fileName, options.Access, options.Lock);
    f->ReadHeader();
    f->end_ = (f->stream_->Size() + kNodeSize - 1) / kNodeSize * kNodeSize;
    f->flushedSize_ = f->stream_->Size();
    f->ReadDirectory();
    return f;
}

std::unique_ptr<TCDXFile> TCDXFile::Create(const std::string& fileName, const TDBFIndexFileOptions& options) {
    std::unique_ptr<TCDXFile> f(new TCDXFile(fileName));
    f->stream_ = std::make_unique<TDBFStream>(fileName, faReadWrite, options.Lock, true);
    f->header_.assign(kHeaderSize, 0);
    uint8_t* h = f->header_.data();
    PutU32LE(h + hRoot, uint32_t(kHeaderSize));
    PutU16LE(h + hKeyLength, uint16_t(kNameLength));
    h[hOptions] = kOptionDirectory;
    h[hSignature] = 1;
    PutU16LE(h + hExpressionLength, 1);
    PutU16LE(h + hConditionLength, 1);
    PutU16LE(h + hKeyExpressionLength, 1);
    TDBFStream& s = *f->stream_;
    s.Seek(0);
    s.Write(h, kHeaderSize);
    f->WriteEmptyLeaf(kHeaderSize, int(kNameLength));
    s.Flush();
    f->ReadHeader();
    f->end_ = kHeaderSize + kNodeSize;
    f->flushedSize_ = s.Size();
    return f;
}

void TCDXFile::WriteEmptyLeaf(uint64_t offset, int keyLength) {
    std::vector<uint8_t> node(kNodeSize, 0);
    PutU16LE(&node[nAttributes], kRoot | kLeaf);
    PutU32LE(&node[nLeft], 0xFFFFFFFFu);
    PutU32LE(&node[nRight], 0xFFFFFFFFu);
    CompressLeaf({}, keyLength, ' ', node.data());
    Stream().Seek(offset);
    Stream().Write(node.data(), node.size());
}

// ---------------------------------------------------------------------------------------
// Tags

std::string TCDXFile::CutName(const std::string& name) const {
    std::string upper = UpperCase(Trim(name));
    if (upper.size() > size_t(directory_.KeyLength)) upper.resize(size_t(directory_.KeyLength));
    return upper;
}

std::string TCDXFile::DirectoryKey(const std::string& name) const {
    std::string key = CutName(name);
    key.resize(size_t(directory_.KeyLength), ' ');
    return key;
}

void TCDXFile::AddIndex(const TDBFTagDef& def) {
    const std::string name = CutName(def.Name.empty() ? def.Expression : def.Name);
    if (name.empty()) throw EFormatError(Format("A tag of %s needs a name", fileName_.c_str()));
    for (unsigned char c : name)
        if (!IsNameByte(c))
            throw EFormatError(Format("Tag name %s may hold only letters A to Z, digits and \"_\"", def.Name.c_str()));
    for (const auto& t : tags_)
        if (SameText(t.Name, name)) throw EFormatError(Format("Index %s already exists", def.Name.c_str()));
    const std::string keyTypes = "CVQNFBDTIYL";
    if (def.KeyType == 0 || keyTypes.find(def.KeyType) == std::string::npos)
        throw EFormatError(Format("Unknown index type %c for tag %s", def.KeyType ? def.KeyType : '?', def.Name.c_str()));
    if (def.KeyLength < 1 || def.KeyLength > kMaxKeyLength || (def.Nullable && def.KeyLength < 2))
        throw EFormatError(Format("The key of tag %s is %d bytes long; CDX keys hold 1 to %d", def.Name.c_str(),
                                  def.KeyLength, kMaxKeyLength));
    if (def.Expression.empty() || def.Expression.size() + def.Condition.size() + 2 > kPoolSize)
        throw EFormatError(Format("The key expression and FOR condition of tag %s must hold 1 to %d characters",
                                  def.Name.c_str(), int(kPoolSize) - 2));
    Flush();
    const uint32_t at = uint32_t(end_);
    end_ += kHeaderSize + kNodeSize;
    std::vector<uint8_t> h(kHeaderSize, 0);
    PutU32LE(&h[hRoot], at + uint32_t(kHeaderSize));
    PutU16LE(&h[hKeyLength], uint16_t(def.KeyLength));
    h[hOptions] = uint8_t(kOptionTag | (def.Unique ? kOptionUnique : 0) | (def.Candidate ? kOptionCandidate : 0) |
                          (def.Condition.empty() ? 0 : kOptionCondition));
    h[hSignature] = 1;
    PutU16LE(&h[hDescending], def.Descending ? 1 : 0);
    PutU16LE(&h[hExpressionLength], uint16_t(def.Expression.size() + 1));
    PutU16LE(&h[hConditionLength], uint16_t(def.Condition.empty() ? 1 : def.Condition.size() + 1));
    PutU16LE(&h[hKeyExpressionLength], uint16_t(def.Expression.size() + 1));
    std::memcpy(&h[hPool], def.Expression.data(), def.Expression.size());
    if (!def.Condition.empty()) std::memcpy(&h[hPool + def.Expression.size() + 1], def.Condition.data(), def.Condition.size());
    Stream().Seek(at);
    Stream().Write(h.data(), h.size());
    WriteEmptyLeaf(at + kHeaderSize, def.KeyLength);
    Flush();
    // The directory points to the tag once its header and root are in the file.
    Add(-1, at, DirectoryKey(name));
    Flush();
    const std::vector<TDBFTagInfo> known = tags_;
    ReadDirectory();
    // Key types the table set stay; the new tag takes the one it was made with.
    for (auto& t : tags_) {
        if (t.Header == at) {
            t.KeyType = def.KeyType;
            t.Nullable = def.Nullable;
        }
        for (const auto& k : known)
            if (k.Header == t.Header) {
                t.KeyType = k.KeyType;
                t.Nullable = k.Nullable;
            }
    }
}

void TCDXFile::DeleteIndex(const std::string& indexName) {
    const std::string name = CutName(indexName);
    const int idx = GetIndexNo(name);
    if (idx < 0) throw EFormatError(Format("Index %s not found", indexName.c_str()));
    const uint32_t header = tags_[size_t(idx)].Header;
    if (!Delete(-1, header, DirectoryKey(name))) Damaged(Format("tag %s is missing from its directory", name.c_str()));
    Flush();
    const std::vector<TDBFTagInfo> known = tags_;
    ReadDirectory();
    for (auto& t : tags_)
        for (const auto& k : known)
            if (k.Header == t.Header) {
                t.KeyType = k.KeyType;
                t.Nullable = k.Nullable;
            }
}

std::vector<uint32_t> TCDXFile::TreeNodes(int idxNo) {
    std::vector<uint32_t> nodes;
    std::unordered_set<uint32_t> seen;
    std::vector<uint32_t> pending{TagRef(idxNo).Root};
    const size_t budget = NodeBudget();
    while (!pending.empty()) {
        const uint32_t address = pending.back();
        pending.pop_back();
        if (!seen.insert(address).second) continue;
        if (seen.size() > budget) Damaged(Format("tag %s loops", TagRef(idxNo).Name.c_str()));
        nodes.push_back(address);
        const TIndexNode& node = Node(idxNo, address);
        if (!node.Leaf)
            for (const auto& e : node.Entries) pending.push_back(e.Child);
    }
    return nodes;
}

void TCDXFile::ZapIndex() {
    Flush();
    ReadHeader();
    ClearCache();
    uint64_t used = kHeaderSize;
    for (const uint32_t node : TreeNodes(-1)) used = std::max<uint64_t>(used, uint64_t(node) + kNodeSize);
    for (const auto& t : tags_) {
        WriteEmptyLeaf(t.Root, t.KeyLength);
        used = std::max<uint64_t>(used, uint64_t(t.Header) + kHeaderSize);
        used = std::max<uint64_t>(used, uint64_t(t.Root) + kNodeSize);
    }
    Stream().Truncate(used);
    Stream().Flush();
    ClearCache();
    end_ = (used + kNodeSize - 1) / kNodeSize * kNodeSize;
    flushedSize_ = Stream().Size();
}

// ---------------------------------------------------------------------------------------
// Nodes

TIndexNode TCDXFile::ReadNode(int idxNo, uint32_t address) {
    const TDBFTagInfo& tag = TagRef(idxNo);
    uint8_t raw[kNodeSize];
    TDBFStream& s = Stream();
    if (s.ReadBlock(raw, kNodeSize, address) != kNodeSize)
        Damaged(Format("node %u of tag %s lies past the end of the file", address, tag.Name.c_str()));
    TIndexNode node;
    node.Attributes = GetU16LE(raw + nAttributes);
    node.Leaf = (node.Attributes & kLeaf) != 0;
    node.Left = Link(GetU32LE(raw + nLeft));
    node.Right = Link(GetU32LE(raw + nRight));
    const size_t count = GetU16LE(raw + nCount);
    const size_t keyLength = size_t(tag.KeyLength);
    if (!node.Leaf) {
        const size_t entryLength = keyLength + 8;
        if (count * entryLength > kInteriorRoom)
            Damaged(Format("interior node %u of tag %s counts %zu entries", address, tag.Name.c_str(), count));
        node.Entries.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = raw + nInteriorEntries + i * entryLength;
            node.Entries[i].Key.assign(reinterpret_cast<const char*>(e), keyLength);
            node.Entries[i].RecNo = GetU32BE(e + keyLength);
            node.Entries[i].Child = GetU32BE(e + keyLength + 4);
        }
        return node;
    }
    const int recNoBits = raw[nRecNoBits], dupBits = raw[nDupBits], trailBits = raw[nTrailBits];
    const size_t bytesPerEntry = raw[nBytesPerEntry];
    if (bytesPerEntry < 1 || bytesPerEntry > 8 || recNoBits + dupBits + trailBits > int(bytesPerEntry) * 8 ||
        nLeafEntries + count * bytesPerEntry > kNodeSize)
        Damaged(Format("leaf %u of tag %s has entries that do not fit it", address, tag.Name.c_str()));
    const uint32_t recNoMask = GetU32LE(raw + nRecNoMask);
    const uint8_t dupMask = raw[nDupMask], trailMask = raw[nTrailMask];
    const char fill = FillOf(idxNo);
    const size_t infoEnd = nLeafEntries + count * bytesPerEntry;
    size_t keysAt = kNodeSize;
    node.Entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        uint64_t info = 0;
        for (size_t b = 0; b < bytesPerEntry; ++b) info |= uint64_t(raw[nLeafEntries + i * bytesPerEntry + b]) << (8 * b);
        const size_t dup = size_t((info >> recNoBits) & dupMask);
        const size_t trail = size_t((info >> (recNoBits + dupBits)) & trailMask);
        if (dup + trail > keyLength || (i == 0 && dup > 0))
            Damaged(Format("leaf %u of tag %s: entry %zu shares %zu and drops %zu of %zu bytes", address,
                           tag.Name.c_str(), i, dup, trail, keyLength));
        const size_t stored = keyLength - dup - trail;
        if (keysAt < infoEnd + stored)
            Damaged(Format("leaf %u of tag %s: the keys run into the entry table", address, tag.Name.c_str()));
        keysAt -= stored;
        std::string& key = node.Entries[i].Key;
        key.reserve(keyLength);
        if (dup > 0) key.assign(node.Entries[i - 1].Key, 0, dup);
        key.append(reinterpret_cast<const char*>(raw + keysAt), stored);
        key.append(trail, fill);
        node.Entries[i].RecNo = uint32_t(info & recNoMask);
    }
    return node;
}

void TCDXFile::WriteNode(int idxNo, uint32_t address, const TIndexNode& node) {
    const TDBFTagInfo& tag = TagRef(idxNo);
    uint8_t raw[kNodeSize] = {};
    const bool root = address == tag.Root;
    PutU16LE(raw + nAttributes, uint16_t((root ? kRoot : 0) | (node.Leaf ? kLeaf : 0)));
    PutU16LE(raw + nCount, uint16_t(node.Entries.size()));
    PutU32LE(raw + nLeft, LinkBytes(root ? -1 : node.Left));
    PutU32LE(raw + nRight, LinkBytes(root ? -1 : node.Right));
    const size_t keyLength = size_t(tag.KeyLength);
    if (node.Leaf) {
        if (!CompressLeaf(node.Entries, tag.KeyLength, FillOf(idxNo), raw))
            throw EFormatError(Format("Error compressing node %u of tag %s in %s", address, tag.Name.c_str(),
                                      fileName_.c_str()));
    } else {
        for (size_t i = 0; i < node.Entries.size(); ++i) {
            uint8_t* e = raw + nInteriorEntries + i * (keyLength + 8);
            std::memcpy(e, node.Entries[i].Key.data(), std::min(keyLength, node.Entries[i].Key.size()));
            PutU32BE(e + keyLength, node.Entries[i].RecNo);
            PutU32BE(e + keyLength + 4, node.Entries[i].Child);
        }
    }
    Stream().Seek(address);
    Stream().Write(raw, kNodeSize);
}

bool TCDXFile::Fits(int idxNo, const TIndexNode& node) const {
    const TDBFTagInfo& tag = TagRef(idxNo);
    if (!node.Leaf) return node.Entries.size() * (size_t(tag.KeyLength) + 8) <= kInteriorRoom;
    return LeafBytes(node.Entries, tag.KeyLength, FillOf(idxNo)) <= kLeafRoom;
}

bool TCDXFile::FitsAfterInsert(int idxNo, TIndexNode& node, int inserted) {
    if (!node.Leaf) return Fits(idxNo, node);
    const int keyLength = TagRef(idxNo).KeyLength;
    const char fill = FillOf(idxNo);
    const std::vector<TIndexEntry>& e = node.Entries;
    const size_t n = e.size(), at = size_t(inserted);
    size_t bytes = 0;
    uint32_t maxRecNo = 0;
    if (node.SizedCount != SIZE_MAX && node.SizedCount + 1 == n && at < n) {
        // Only the new entry and the one after it (which now follows the new one) changed.
        const std::string* before = at == 0 ? nullptr : &e[at - 1].Key;
        bytes = node.SizedBytes + StoredKeyBytes(before, e[at].Key, keyLength, fill);
        if (at + 1 < n)
            bytes = bytes - StoredKeyBytes(before, e[at + 1].Key, keyLength, fill) +
                    StoredKeyBytes(&e[at].Key, e[at + 1].Key, keyLength, fill);
        maxRecNo = std::max(node.SizedMaxRecNo, e[at].RecNo);
    } else {
        for (size_t i = 0; i < n; ++i) {
            maxRecNo = std::max(maxRecNo, e[i].RecNo);
            bytes += StoredKeyBytes(i == 0 ? nullptr : &e[i - 1].Key, e[i].Key, keyLength, fill);
        }
    }
    node.SizedCount = n;
    node.SizedBytes = bytes;
    node.SizedMaxRecNo = maxRecNo;
    return bytes + n * size_t(TCDXLeafLayout::For(keyLength, maxRecNo).BytesPerEntry) <= kLeafRoom;
}

uint32_t TCDXFile::AllocateNode(int idxNo, TIndexNode& node) {
    (void)idxNo;
    (void)node;
    if (end_ + kNodeSize > 0xFFFFFFFFull) throw EFormatError(Format("Index file %s is full (4 GB)", fileName_.c_str()));
    const uint32_t at = uint32_t(end_);
    end_ += kNodeSize;
    return at;
}

void TCDXFile::SplitRoot(int idxNo, TDBFIndexPath& path, int cut) {
    // The root keeps its place; both halves move to new nodes below it.
    const uint32_t rootAddress = path[0].Node;
    TIndexNode& root = Node(idxNo, rootAddress);
    const int height = std::max(HeightOf(rootAddress), 0);
    TIndexNode left, right;
    SplitEntries(root, cut, right);
    left.Leaf = root.Leaf;
    left.Entries = std::move(root.Entries);
    const uint32_t leftAddress = AllocateNode(idxNo, left);
    const uint32_t rightAddress = AllocateNode(idxNo, right);
    left.Left = -1;
    left.Right = rightAddress;
    right.Left = leftAddress;
    right.Right = -1;
    root.Leaf = false;
    root.Left = root.Right = -1;
    root.Entries = {TIndexEntry{left.Entries.back().Key, left.Entries.back().RecNo, leftAddress},
                    TIndexEntry{right.Entries.back().Key, right.Entries.back().RecNo, rightAddress}};
    NewNode(idxNo, leftAddress, height, std::move(left));
    NewNode(idxNo, rightAddress, height, std::move(right));
    MarkDirty(rootAddress);
    SetHeight(rootAddress, height + 1);
}
