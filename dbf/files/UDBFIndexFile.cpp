// The B-tree of a production index file: search, walks, insertion with splits, removal,
// whole-tag checks and the node cache with its crash-safe write order.
#include "UDBFIndexFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <unordered_set>

#include "UDBFIndexKey.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

// A B-tree of 4 GB with at least two entries per node is far shallower than this.
constexpr size_t kMaxDepth = 40;
// Nodes kept in memory (some 60 MB at most); past this the cache is written out and the half used
// least recently leaves it.
constexpr size_t kCacheNodes = 16384;

// Search verdicts of the process, so that a tag is walked once per version of its file.
struct TVerdictKey {
    std::string File;
    uint32_t Header;
    bool operator<(const TVerdictKey& o) const { return File != o.File ? File < o.File : Header < o.Header; }
};
struct TVerdict {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t Modified = 0;
    uint32_t RecordCount = 0;
    bool Serves = false;
};
std::mutex verdictLock;
std::map<TVerdictKey, TVerdict>& Verdicts() {
    static std::map<TVerdictKey, TVerdict> verdicts;
    return verdicts;
}

bool StampOf(const std::string& path, TVerdict& v) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    v.Device = st.st_dev;
    v.Inode = st.st_ino;
    v.Size = st.st_size;
    v.Modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

TDBFIndexFile::TDBFIndexFile(TIndexFileType kind, std::string fileName) : kind_(kind), fileName_(std::move(fileName)) {}

TDBFIndexFile::~TDBFIndexFile() = default;

// ---------------------------------------------------------------------------------------
// Tags

const TDBFTagInfo& TDBFIndexFile::Tag(int idxNo) const {
    if (idxNo < 0 || size_t(idxNo) >= tags_.size())
        throw EFormatError(Format("Index tag %d does not exist in %s", idxNo, fileName_.c_str()));
    return tags_[size_t(idxNo)];
}

int TDBFIndexFile::GetIndexNo(const std::string& indexName) const {
    for (size_t i = 0; i < tags_.size(); ++i)
        if (SameText(tags_[i].Name, indexName)) return int(i);
    return -1;
}

void TDBFIndexFile::SetIndexKeyType(int idxNo, char keyType) {
    if (idxNo >= 0 && size_t(idxNo) < tags_.size()) tags_[size_t(idxNo)].KeyType = keyType;
}

std::vector<std::string> TDBFIndexFile::GetIndexFields() const {
    std::vector<std::string> list;
    for (const auto& t : tags_) list.push_back(t.Expression);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// ---------------------------------------------------------------------------------------
// Cache

TDBFStream& TDBFIndexFile::Stream() const {
    if (!stream_) throw EFileError(Format("Index file \"%s\" is not open", fileName_.c_str()));
    return *stream_;
}

void TDBFIndexFile::Damaged(const std::string& what) const {
    throw EFormatError(Format("Index file %s is damaged: %s", fileName_.c_str(), what.c_str()));
}

size_t TDBFIndexFile::NodeBudget() const {
    const uint64_t size = stream_ ? stream_->Size() : 0;
    return size_t(size / std::max<size_t>(nodeSize_, 1)) + cache_.size() + 16;
}

TIndexNode& TDBFIndexFile::Node(int idxNo, uint32_t address, int height) {
    auto it = cache_.find(address);
    if (it == cache_.end()) {
        TCachedNode cached;
        cached.Node = ReadNode(idxNo, address);
        cached.Tag = idxNo;
        it = cache_.emplace(address, std::move(cached)).first;
    } else if (it->second.Tag != idxNo) {
        // Keys of one length written into another tag's node would break both.
        Damaged(Format("node %u belongs to two tags", address));
    }
    if (height >= 0) it->second.Height = height;
    it->second.LastUse = ++useClock_;
    return it->second.Node;
}

TIndexNode& TDBFIndexFile::NewNode(int idxNo, uint32_t address, int height, TIndexNode node) {
    TCachedNode& cached = cache_[address];
    cached.Node = std::move(node);
    cached.Tag = idxNo;
    cached.Height = height;
    cached.LastUse = ++useClock_;
    if (!cached.Dirty) ++dirtyCount_;
    cached.Dirty = true;
    cached.Content = true;
    return cached.Node;
}

void TDBFIndexFile::DropNode(uint32_t address) {
    const auto it = cache_.find(address);
    if (it == cache_.end()) return;
    if (it->second.Dirty) --dirtyCount_;
    cache_.erase(it);
}

bool TDBFIndexFile::IsNewNode(uint32_t address) const {
    return NodeOffset(address) >= flushedSize_;
}

void TDBFIndexFile::MarkDirty(uint32_t address) {
    const auto it = cache_.find(address);
    if (it == cache_.end()) return;
    it->second.Content = true;
    if (it->second.Dirty) return;
    it->second.Dirty = true;
    ++dirtyCount_;
}

void TDBFIndexFile::MarkLinked(uint32_t address) {
    const auto it = cache_.find(address);
    if (it == cache_.end() || it->second.Dirty) return;
    it->second.Dirty = true;
    ++dirtyCount_;
}

int TDBFIndexFile::HeightOf(uint32_t address) const {
    const auto it = cache_.find(address);
    return it == cache_.end() ? -1 : it->second.Height;
}

void TDBFIndexFile::SetHeight(uint32_t address, int height) {
    const auto it = cache_.find(address);
    if (it != cache_.end()) it->second.Height = height;
}

void TDBFIndexFile::ClearCache() {
    cache_.clear();
    dirtyCount_ = 0;
}

void TDBFIndexFile::TrimCache() {
    if (cache_.size() <= kCacheNodes) return;
    Flush();
    // The upper levels, which every descent uses, stay.
    std::vector<uint64_t> uses;
    uses.reserve(cache_.size());
    for (const auto& [address, cached] : cache_) uses.push_back(cached.LastUse);
    const size_t keep = kCacheNodes / 2;
    std::nth_element(uses.begin(), uses.end() - std::ptrdiff_t(keep), uses.end());
    const uint64_t oldestKept = *(uses.end() - std::ptrdiff_t(keep));
    for (auto it = cache_.begin(); it != cache_.end();)
        it = it->second.LastUse < oldestKept ? cache_.erase(it) : std::next(it);
}

void TDBFIndexFile::Flush() {
    if (!stream_) return;
    if (dirtyCount_ > 0) {
        // New nodes are unreachable until a header or a parent points to them, so they go
        // first, then the headers that point to them. Then the nodes whose sibling links alone
        // changed, so that the new nodes stand in the chains of their level before a parent
        // points to them; then the changed nodes from the root down, so that a separator
        // grows before the key above it arrives. A node never gives entries away in place
        // (a split writes both halves anew), so no prefix of these writes hides a key that
        // the file held before.
        struct TWrite {
            int group;  // 0 new, 1 sibling links only, 2 changed entries
            int height;
            uint64_t offset;
            uint32_t address;
        };
        std::vector<TWrite> writes;
        for (const auto& [address, cached] : cache_) {
            if (!cached.Dirty) continue;
            const uint64_t offset = NodeOffset(address);
            const int group = offset >= flushedSize_ ? 0 : (cached.Content ? 2 : 1);
            writes.push_back({group, std::max(cached.Height, 0), offset, address});
        }
        std::sort(writes.begin(), writes.end(), [](const TWrite& a, const TWrite& b) {
            if (a.group != b.group) return a.group < b.group;
            if (a.group == 2 && a.height != b.height) return a.height > b.height;
            return a.offset < b.offset;
        });
        size_t i = 0;
        for (; i < writes.size() && writes[i].group == 0; ++i) {
            TCachedNode& c = cache_[writes[i].address];
            WriteNode(c.Tag, writes[i].address, c.Node);
        }
        WriteHeaders();
        for (; i < writes.size(); ++i) {
            TCachedNode& c = cache_[writes[i].address];
            WriteNode(c.Tag, writes[i].address, c.Node);
        }
        for (auto& [address, cached] : cache_) cached.Dirty = cached.Content = false;
        dirtyCount_ = 0;
    } else {
        WriteHeaders();
    }
    stream_->Flush();
    flushedSize_ = stream_->Size();
}

void TDBFIndexFile::Close() {
    if (!stream_) return;
    try {
        Flush();
    } catch (...) {
        stream_.reset();
        throw;
    }
    const std::unique_ptr<TDBFStream> stream = std::move(stream_);
    stream->Close();
}

// ---------------------------------------------------------------------------------------
// Searching

int TDBFIndexFile::Compare(int idxNo, const std::string& a, const std::string& b) const {
    const TDBFTagInfo& tag = TagRef(idxNo);
    const size_t length = std::min(a.size(), b.size());
    int c = CompareIndexKeys(kind_, tag.KeyType, reinterpret_cast<const uint8_t*>(a.data()),
                             reinterpret_cast<const uint8_t*>(b.data()), length);
    if (c == 0 && a.size() != b.size()) c = a.size() < b.size() ? -1 : 1;
    return tag.Descending && StoresDescendingOrder() ? -c : c;
}

int TDBFIndexFile::ProbeCompare(int idxNo, const TIndexEntry& entry, const TProbe& probe, bool separator) const {
    // The rightmost entry of an MDX interior node has no separator: it bounds everything.
    if (separator && !SeparatorsHoldLastEntry() && entry.Key.empty()) return 1;
    const int c = Compare(idxNo, entry.Key, *probe.Key);
    if (c != 0) return c;
    switch (probe.Mode) {
    case pmLowerKey: return 0;
    case pmUpperKey: return -1;
    case pmExact:
        if (separator && !SeparatorsHoldLastEntry()) return 0;
        return entry.RecNo < probe.RecNo ? -1 : (entry.RecNo > probe.RecNo ? 1 : 0);
    }
    return 0;
}

int TDBFIndexFile::FindInNode(int idxNo, const TIndexNode& node, const TProbe& probe) const {
    const bool separator = !node.Leaf;
    size_t lo = 0, hi = node.Entries.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (ProbeCompare(idxNo, node.Entries[mid], probe, separator) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (separator && lo >= node.Entries.size()) lo = node.Entries.size() - 1;
    return int(lo);
}

TDBFIndexPath TDBFIndexFile::Descend(int idxNo, const TProbe& probe) {
    TDBFIndexPath path;
    uint32_t address = TagRef(idxNo).Root;
    TProbe leafProbe = probe;
    if (probe.Mode == pmUpperKey) leafProbe.Mode = pmExact;
    for (;;) {
        if (path.size() >= kMaxDepth)
            Damaged(Format("tag %s is deeper than %d levels", TagRef(idxNo).Name.c_str(), int(kMaxDepth)));
        const TIndexNode& node = Node(idxNo, address);
        if (node.Leaf) {
            path.push_back({address, FindInNode(idxNo, node, leafProbe)});
            break;
        }
        if (node.Entries.empty()) Damaged(Format("an interior node of tag %s has no entries", TagRef(idxNo).Name.c_str()));
        const int i = FindInNode(idxNo, node, probe);
        path.push_back({address, i});
        address = node.Entries[size_t(i)].Child;
    }
    RecordHeights(path);
    return path;
}

bool TDBFIndexFile::RecordHeights(const TDBFIndexPath& path) {
    for (size_t k = 0; k < path.size(); ++k) SetHeight(path[k].Node, int(path.size() - 1 - k));
    return true;
}

namespace {
// A path step that stands on a child's last entry, whatever their number.
constexpr int kLastEntry = INT_MAX;
}  // namespace

bool TDBFIndexFile::IncEntryNo(TDBFIndexPath& path, int idxNo) {
    if (path.empty()) return false;
    const TDBFIndexPath saved = path;
    ++path.back().Entry;
    size_t budget = NodeBudget();
    while (!path.empty()) {
        TIndexPosition& top = path.back();
        const TIndexNode& node = Node(idxNo, top.Node, -1);
        if (top.Entry >= 0 && size_t(top.Entry) < node.Entries.size()) {
            if (node.Leaf) return RecordHeights(path);
            if (path.size() >= kMaxDepth || --budget == 0)
                Damaged(Format("tag %s loops", TagRef(idxNo).Name.c_str()));
            path.push_back({node.Entries[size_t(top.Entry)].Child, 0});
            continue;
        }
        path.pop_back();
        if (!path.empty()) ++path.back().Entry;
    }
    path = saved;
    return false;
}

bool TDBFIndexFile::DecEntryNo(TDBFIndexPath& path, int idxNo) {
    if (path.empty()) return false;
    const TDBFIndexPath saved = path;
    --path.back().Entry;
    size_t budget = NodeBudget();
    while (!path.empty()) {
        TIndexPosition& top = path.back();
        const TIndexNode& node = Node(idxNo, top.Node, -1);
        if (top.Entry == kLastEntry || (top.Entry >= 0 && size_t(top.Entry) >= node.Entries.size()))
            top.Entry = int(node.Entries.size()) - 1;
        if (top.Entry >= 0) {
            if (node.Leaf) return RecordHeights(path);
            if (path.size() >= kMaxDepth || --budget == 0)
                Damaged(Format("tag %s loops", TagRef(idxNo).Name.c_str()));
            path.push_back({node.Entries[size_t(top.Entry)].Child, kLastEntry});
            continue;
        }
        path.pop_back();
        if (!path.empty()) --path.back().Entry;
    }
    path = saved;
    return false;
}

void TDBFIndexFile::Normalize(int idxNo, TDBFIndexPath& path) {
    const TIndexNode& leaf = Node(idxNo, path.back().Node);
    if (size_t(path.back().Entry) < leaf.Entries.size()) return;
    TDBFIndexPath next = path;
    next.back().Entry = int(leaf.Entries.size()) - 1;
    // From the leaf's last entry (or before its start when it is empty) one step forward.
    if (IncEntryNo(next, idxNo)) path = std::move(next);
}

const TIndexEntry* TDBFIndexFile::EntryAt(const TDBFIndexPath& path, int idxNo) {
    if (path.empty()) return nullptr;
    const TIndexNode& node = Node(idxNo, path.back().Node);
    if (!node.Leaf || path.back().Entry < 0 || size_t(path.back().Entry) >= node.Entries.size()) return nullptr;
    return &node.Entries[size_t(path.back().Entry)];
}

TDBFIndexPath TDBFIndexFile::FindFirstEntry(int idxNo, const std::string& key, bool& found) {
    TrimCache();
    TDBFIndexPath path = Descend(idxNo, {&key, 0, pmLowerKey});
    Normalize(idxNo, path);
    const TIndexEntry* e = EntryAt(path, idxNo);
    found = e && Compare(idxNo, e->Key, key) == 0;
    return path;
}

TDBFIndexPath TDBFIndexFile::GetLeftmostEntry(int idxNo) {
    TrimCache();
    const uint32_t root = TagRef(idxNo).Root;
    TDBFIndexPath path{{root, -1}};
    if (!IncEntryNo(path, idxNo)) path = {{root, 0}};
    return path;
}

TDBFIndexPath TDBFIndexFile::GetRightmostEntry(int idxNo) {
    TrimCache();
    const uint32_t root = TagRef(idxNo).Root;
    const TIndexNode& node = Node(idxNo, root);
    TDBFIndexPath path{{root, int(node.Entries.size())}};
    if (!DecEntryNo(path, idxNo)) path = {{root, 0}};
    return path;
}

std::vector<uint32_t> TDBFIndexFile::FindRecords(int idxNo, const std::string& key) {
    std::vector<uint32_t> records;
    bool found = false;
    TDBFIndexPath path = FindFirstEntry(idxNo, key, found);
    if (!found) return records;
    do {
        const TIndexEntry* e = EntryAt(path, idxNo);
        if (!e || Compare(idxNo, e->Key, key) != 0) break;
        records.push_back(e->RecNo);
    } while (IncEntryNo(path, idxNo));
    return records;
}

std::vector<uint32_t> TDBFIndexFile::CollectRecords(int idxNo, const std::string* low, bool lowInclusive,
                                                    const std::string* high, bool highInclusive, uint32_t maxRecNo) {
    TrimCache();
    const TDBFTagInfo& tag = TagRef(idxNo);
    const bool reversed = tag.Descending && StoresDescendingOrder();
    // The walk runs in the file's order: from the bound that comes first to the other one.
    const std::string* first = reversed ? high : low;
    const std::string* last = reversed ? low : high;
    TDBFIndexPath path;
    if (first) {
        bool found = false;
        path = FindFirstEntry(idxNo, *first, found);
    } else {
        path = GetLeftmostEntry(idxNo);
    }
    auto ascending = [&](const std::string& a, const std::string& b) { return reversed ? -Compare(idxNo, a, b) : Compare(idxNo, a, b); };
    std::vector<uint32_t> records;
    for (const TIndexEntry* e = EntryAt(path, idxNo); e; e = IncEntryNo(path, idxNo) ? EntryAt(path, idxNo) : nullptr) {
        if (last && Compare(idxNo, e->Key, *last) > 0) break;
        if (low) {
            const int c = ascending(e->Key, *low);
            if (c < 0 || (c == 0 && !lowInclusive)) continue;
        }
        if (high) {
            const int c = ascending(e->Key, *high);
            if (c > 0 || (c == 0 && !highInclusive)) continue;
        }
        if (e->RecNo >= 1 && e->RecNo <= maxRecNo) records.push_back(e->RecNo);
    }
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    return records;
}

// ---------------------------------------------------------------------------------------
// Adding and removing keys

TDBFIndexPath TDBFIndexFile::InsertPosition(int idxNo, uint32_t recNo, const std::string& key) {
    // Equal keys stay in record-number order. The separators of a CDX tag carry record numbers,
    // so the descent finds the place; MDX separators do not, so the descent lands after the
    // last equal key (where an appended record belongs) and steps back when it must.
    const TProbe exact{&key, recNo, pmExact};
    TDBFIndexPath path = Descend(idxNo, {&key, recNo, SeparatorsHoldLastEntry() ? pmExact : pmUpperKey});
    while (path.back().Entry == 0) {
        TDBFIndexPath before = path;
        if (!DecEntryNo(before, idxNo)) break;
        const TIndexEntry* e = EntryAt(before, idxNo);
        if (!e || ProbeCompare(idxNo, *e, exact, false) <= 0) break;
        path = before;
        path.back().Entry = FindInNode(idxNo, Node(idxNo, path.back().Node), exact);
    }
    return path;
}

void TDBFIndexFile::Add(int idxNo, uint32_t recNo, const std::string& key) {
    TrimCache();
    const TDBFTagInfo& tag = TagRef(idxNo);
    if (key.size() != size_t(tag.KeyLength))
        throw EFormatError(Format("A key of %d bytes does not fit tag %s (keys of %d bytes)", int(key.size()),
                                  tag.Name.c_str(), tag.KeyLength));
    TDBFIndexPath path = InsertPosition(idxNo, recNo, key);
    InsertAt(idxNo, path, TIndexEntry{key, recNo, 0});
    KeyStored(idxNo);
}

bool TDBFIndexFile::PartFits(int idxNo, const TIndexNode& node, size_t from, size_t to) const {
    TIndexNode part;
    part.Leaf = node.Leaf;
    part.Entries.assign(node.Entries.begin() + std::ptrdiff_t(from), node.Entries.begin() + std::ptrdiff_t(to));
    return Fits(idxNo, part);
}

int TDBFIndexFile::SplitPoint(int idxNo, const TIndexNode& node, int inserted) const {
    const int n = int(node.Entries.size());
    // An MDX interior node keeps a keyed entry on each side besides its rightmost child.
    const bool keyedEnds = !node.Leaf && !SeparatorsHoldLastEntry();
    const int lowest = keyedEnds ? 2 : 1;
    const int highest = keyedEnds ? n - 2 : n - 1;
    // Appending: the full node stays as it is and the new entry starts a node of its own, so
    // that keys added in order fill every node.
    if (inserted == n - 1 && highest >= n - 1 && PartFits(idxNo, node, 0, size_t(n - 1))) return n - 1;
    for (int d = 0; d <= n; ++d)
        for (const int c : {n / 2 - d, n / 2 + d + 1}) {
            if (c < lowest || c > highest) continue;
            if (PartFits(idxNo, node, 0, size_t(c)) && PartFits(idxNo, node, size_t(c), size_t(n))) return c;
        }
    throw EFormatError(Format("Index file %s: the entries of a node of tag %s cannot be split", fileName_.c_str(),
                              TagRef(idxNo).Name.c_str()));
}

void TDBFIndexFile::InsertAt(int idxNo, TDBFIndexPath& path, TIndexEntry entry) {
    size_t level = path.size() - 1;
    for (;;) {
        const uint32_t address = path[level].Node;
        TIndexNode& node = Node(idxNo, address);
        const int pos = std::min(path[level].Entry, int(node.Entries.size()));
        node.Entries.insert(node.Entries.begin() + pos, std::move(entry));
        if (FitsAfterInsert(idxNo, node, pos)) {
            MarkDirty(address);
            // A new last entry becomes its node's separator; a split below may have raised it.
            if (SeparatorsHoldLastEntry()) UpdateSeparators(idxNo, path, level, pos + 1 == int(node.Entries.size()));
            return;
        }
        const int cut = SplitPoint(idxNo, node, pos);
        if (level == 0) {
            path[0].Entry = pos;
            SplitRoot(idxNo, path, cut);
            return;
        }
        const int height = std::max(HeightOf(address), 0);
        // A node that gives entries away on disk is written anew, and the old one stays as it
        // was until its parent points to the two new halves: a process that dies in between
        // leaves every key where the parent on disk looks for it. A node that keeps all its
        // entries (a split by appending) or that no parent on disk knows yet stays in place.
        const bool inPlace = (cut + 1 == int(node.Entries.size()) && pos == cut) || IsNewNode(address);
        const int64_t oldLeft = node.Left, oldRight = node.Right;
        TIndexNode right;
        TIndexEntry separator = SplitEntries(node, cut, right);
        uint32_t leftAddress = address;
        TIndexNode left;
        if (!inPlace) {
            left.Leaf = node.Leaf;
            left.Entries = std::move(node.Entries);
            leftAddress = AllocateNode(idxNo, left);
        }
        separator.Child = leftAddress;
        const uint32_t rightAddress = AllocateNode(idxNo, right);
        const TIndexEntry rightLast{right.Entries.back().Key, right.Entries.back().RecNo, rightAddress};
        if (SeparatorsHoldLastEntry()) {
            right.Left = leftAddress;
            right.Right = oldRight;
            if (oldRight >= 0) {
                Node(idxNo, uint32_t(oldRight), height).Left = rightAddress;
                MarkLinked(uint32_t(oldRight));
            }
            if (inPlace) {
                node.Right = rightAddress;
            } else {
                left.Left = oldLeft;
                left.Right = rightAddress;
                if (oldLeft >= 0) {
                    Node(idxNo, uint32_t(oldLeft), height).Right = leftAddress;
                    MarkLinked(uint32_t(oldLeft));
                }
            }
        }
        // An appending split leaves the node's entries as they were: only its link changed.
        if (inPlace && !IsNewNode(address)) MarkLinked(address);
        if (inPlace && IsNewNode(address)) MarkDirty(address);
        NewNode(idxNo, rightAddress, height, std::move(right));
        if (!inPlace) {
            NewNode(idxNo, leftAddress, height, std::move(left));
            DropNode(address);
        }
        --level;
        TIndexNode& parent = Node(idxNo, path[level].Node);
        TIndexEntry& own = parent.Entries.at(size_t(path[level].Entry));
        own.Child = rightAddress;
        if (SeparatorsHoldLastEntry()) {
            own.Key = rightLast.Key;
            own.RecNo = rightLast.RecNo;
        }
        MarkDirty(path[level].Node);
        entry = std::move(separator);
    }
}

TIndexEntry TDBFIndexFile::SplitEntries(TIndexNode& node, int cut, TIndexNode& right) const {
    right.Leaf = node.Leaf;
    right.Entries.assign(std::make_move_iterator(node.Entries.begin() + cut), std::make_move_iterator(node.Entries.end()));
    node.Entries.erase(node.Entries.begin() + cut, node.Entries.end());
    TIndexEntry separator;
    if (!node.Leaf && !SeparatorsHoldLastEntry()) {
        separator.Key = std::move(node.Entries.back().Key);
        node.Entries.back().Key.clear();
        node.Entries.back().RecNo = 0;
    } else {
        separator.Key = node.Entries.back().Key;
        separator.RecNo = SeparatorsHoldLastEntry() ? node.Entries.back().RecNo : 0;
    }
    return separator;
}

void TDBFIndexFile::UpdateSeparators(int idxNo, const TDBFIndexPath& path, size_t level, bool exact) {
    for (size_t l = level; l > 0; --l) {
        const TIndexNode& child = Node(idxNo, path[l].Node);
        if (child.Entries.empty()) return;
        const TIndexEntry& last = child.Entries.back();
        TIndexNode& parent = Node(idxNo, path[l - 1].Node);
        const size_t at = size_t(path[l - 1].Entry);
        TIndexEntry& separator = parent.Entries.at(at);
        if (separator.Child != path[l].Node) return;
        const int c = Compare(idxNo, separator.Key, last.Key);
        const bool same = c == 0 && separator.RecNo == last.RecNo;
        const bool below = c < 0 || (c == 0 && separator.RecNo < last.RecNo);
        if (same || (!exact && !below)) return;
        separator.Key = last.Key;
        separator.RecNo = last.RecNo;
        MarkDirty(path[l - 1].Node);
        if (at + 1 != parent.Entries.size()) return;
    }
}

void TDBFIndexFile::RemoveAt(int idxNo, TDBFIndexPath& path) {
    size_t level = path.size() - 1;
    for (;;) {
        const uint32_t address = path[level].Node;
        TIndexNode& node = Node(idxNo, address);
        node.Entries.erase(node.Entries.begin() + path[level].Entry);
        MarkDirty(address);
        if (!node.Entries.empty()) return;
        if (level == 0) {
            node.Leaf = true;  // an emptied root is an empty leaf
            return;
        }
        // MDX leaves stay in the tree when they empty; an empty CDX node leaves its level.
        if (!SeparatorsHoldLastEntry()) return;
        const int height = std::max(HeightOf(address), 0);
        if (node.Left >= 0) {
            Node(idxNo, uint32_t(node.Left), height).Right = node.Right;
            MarkLinked(uint32_t(node.Left));
        }
        if (node.Right >= 0) {
            Node(idxNo, uint32_t(node.Right), height).Left = node.Left;
            MarkLinked(uint32_t(node.Right));
        }
        --level;
    }
}

bool TDBFIndexFile::Delete(int idxNo, uint32_t recNo, const std::string& key) {
    TrimCache();
    if (key.size() != size_t(TagRef(idxNo).KeyLength)) return false;
    // Straight to the entry when equal keys are in record order, as this program keeps them;
    // otherwise along every equal key.
    for (const TProbeMode mode : {pmExact, pmLowerKey}) {
        TDBFIndexPath path = Descend(idxNo, {&key, recNo, mode});
        Normalize(idxNo, path);
        for (const TIndexEntry* e = EntryAt(path, idxNo); e && Compare(idxNo, e->Key, key) == 0;
             e = IncEntryNo(path, idxNo) ? EntryAt(path, idxNo) : nullptr) {
            if (e->RecNo == recNo) {
                RemoveAt(idxNo, path);
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Whole-tag walks

void TDBFIndexFile::CollectEntries(int idxNo, uint32_t address, size_t depth, TIndexTagCheck& check) {
    TrimCache();
    const TIndexNode& node = Node(idxNo, address);
    if (node.Leaf) {
        for (const auto& e : node.Entries) check.Entries.emplace_back(e.RecNo, e.Key);
        return;
    }
    if (depth >= kMaxDepth) return;
    // A copy: reading the children brings more nodes into the cache.
    const std::vector<TIndexEntry> entries = node.Entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t before = check.Entries.size();
        CollectEntries(idxNo, entries[i].Child, depth + 1, check);
        if (!SeparatorsHoldLastEntry() && i + 1 == entries.size()) continue;
        for (size_t k = before; k < check.Entries.size(); ++k)
            if (Compare(idxNo, check.Entries[k].second, entries[i].Key) > 0) {
                check.Problems.push_back(Format("node %u: a key of child %zu lies above its separator %s", address, i,
                                                Hex(entries[i].Key).c_str()));
                break;
            }
    }
}

TIndexTagCheck TDBFIndexFile::CheckTag(int idxNo, int64_t recordCount) {
    TrimCache();
    TIndexTagCheck check;
    int leafDepth = -1;
    // A loop in the tree would make the walk endless: every node is visited once at most.
    std::unordered_set<uint32_t> visited;
    const size_t budget = NodeBudget();
    // Walk level by level: the children of every node, checking each node once.
    std::vector<std::pair<uint32_t, int>> level{{TagRef(idxNo).Root, 0}};
    std::vector<std::vector<uint32_t>> rows;
    while (!level.empty()) {
        std::vector<std::pair<uint32_t, int>> next;
        rows.emplace_back();
        for (const auto& [address, depth] : level) {
            TrimCache();
            if (!visited.insert(address).second || visited.size() > budget) {
                check.Problems.push_back(Format("node %u is reached twice (a loop or a shared node)", address));
                continue;
            }
            rows.back().push_back(address);
            const TIndexNode* node = nullptr;
            try {
                node = &Node(idxNo, address, -1);
            } catch (const Exception& e) {
                check.Problems.push_back(e.Message());
                continue;
            }
            if (node->Leaf) {
                if (leafDepth < 0) leafDepth = depth;
                if (depth != leafDepth)
                    check.Problems.push_back(Format("leaf %u lies at depth %d, the first leaf at %d", address, depth, leafDepth));
                continue;
            }
            if (node->Entries.empty()) check.Problems.push_back(Format("interior node %u has no entries", address));
            if (size_t(depth) + 1 >= kMaxDepth) {
                check.Problems.push_back("the tree is deeper than the depth limit");
                continue;
            }
            for (const auto& e : node->Entries) next.emplace_back(e.Child, depth + 1);
        }
        level = std::move(next);
    }
    if (!check.Problems.empty()) return check;
    // Entries in order, each interior separator bounding its child's keys.
    CollectEntries(idxNo, TagRef(idxNo).Root, 0, check);
    for (size_t k = 1; k < check.Entries.size(); ++k) {
        const int c = Compare(idxNo, check.Entries[k - 1].second, check.Entries[k].second);
        if (c > 0)
            check.Problems.push_back(Format("entry %zu (record %u) sorts before the entry ahead of it", k,
                                            check.Entries[k].first));
        else if (c == 0 && check.Entries[k - 1].first > check.Entries[k].first)
            check.Problems.push_back(Format("equal keys out of record order at entry %zu (record %u)", k,
                                            check.Entries[k].first));
    }
    // Sibling links: each level's nodes, left to right, point to their neighbours.
    if (SeparatorsHoldLastEntry())
        for (const auto& row : rows)
            for (size_t i = 0; i < row.size(); ++i) {
                const TIndexNode& n = Node(idxNo, row[i]);
                const int64_t left = i == 0 ? -1 : int64_t(row[i - 1]);
                const int64_t right = i + 1 == row.size() ? -1 : int64_t(row[i + 1]);
                if (n.Left != left || n.Right != right)
                    check.Problems.push_back(Format("node %u links to %lld and %lld instead of %lld and %lld", row[i],
                                                    (long long)n.Left, (long long)n.Right, (long long)left,
                                                    (long long)right));
            }
    if (recordCount >= 0) {
        std::vector<uint32_t> keyed(size_t(recordCount) + 1, 0);
        for (const auto& [recNo, key] : check.Entries) {
            if (recNo < 1 || recNo > uint64_t(recordCount))
                check.Problems.push_back(Format("an entry names record %u, past the %lld records", recNo,
                                                (long long)recordCount));
            else
                ++keyed[recNo];
        }
        for (size_t r = 1; r < keyed.size(); ++r)
            if (keyed[r] != 1)
                check.Problems.push_back(Format("record %zu has %d entries", r, keyed[r]));
    }
    return check;
}

bool TDBFIndexFile::ServesSearch(int idxNo, uint32_t recordCount) {
    std::vector<uint8_t> keyed(size_t(recordCount) + 1, 0);
    uint32_t covered = 0;
    // Entries per node are far below this; more steps than the file can hold mean a loop.
    const size_t limit = NodeBudget() * 512;
    size_t steps = 0;
    std::string previous;
    TDBFIndexPath path = GetLeftmostEntry(idxNo);
    for (const TIndexEntry* e = EntryAt(path, idxNo); e; e = IncEntryNo(path, idxNo) ? EntryAt(path, idxNo) : nullptr) {
        if (++steps > limit) return false;
        if (steps > 1 && Compare(idxNo, previous, e->Key) > 0) return false;
        // Every separator above the entry must bound it, or a descent would miss it.
        for (size_t l = 0; l + 1 < path.size(); ++l) {
            const TIndexNode& parent = Node(idxNo, path[l].Node);
            const bool keyed = SeparatorsHoldLastEntry() || size_t(path[l].Entry) + 1 < parent.Entries.size();
            if (keyed && Compare(idxNo, e->Key, parent.Entries[size_t(path[l].Entry)].Key) > 0) return false;
        }
        previous = e->Key;
        if (e->RecNo >= 1 && e->RecNo <= recordCount && !keyed[e->RecNo]) {
            keyed[e->RecNo] = 1;
            ++covered;
        }
        if (steps % 4096 == 0) TrimCache();
    }
    return covered == recordCount;
}

bool TDBFIndexFile::TagServesSearch(int idxNo, uint32_t recordCount) {
    const TDBFTagInfo& tag = TagRef(idxNo);
    // A FOR or unique tag leaves records out.
    if (!tag.Condition.empty() || !tag.ConditionKnown || tag.Unique || tag.KeyType == 0) return false;
    Flush();
    TVerdict stamp;
    const bool stamped = StampOf(fileName_, stamp);
    const TVerdictKey key{fileName_, tag.Header};
    if (stamped) {
        std::lock_guard<std::mutex> guard(verdictLock);
        const auto it = Verdicts().find(key);
        if (it != Verdicts().end() && it->second.Device == stamp.Device && it->second.Inode == stamp.Inode &&
            it->second.Size == stamp.Size && it->second.Modified == stamp.Modified &&
            it->second.RecordCount == recordCount)
            return it->second.Serves;
    }
    // Keys out of this program's order (another program's collation), records without an
    // entry (an empty or stale tag) or a broken tree: the tag cannot say which records match.
    bool serves = false;
    try {
        serves = ServesSearch(idxNo, recordCount);
    } catch (const EFormatError&) {
        serves = false;
    }
    if (stamped) {
        stamp.RecordCount = recordCount;
        stamp.Serves = serves;
        std::lock_guard<std::mutex> guard(verdictLock);
        Verdicts()[key] = stamp;
    }
    return serves;
}
