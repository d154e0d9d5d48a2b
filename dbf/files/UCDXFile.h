// UCDXFile.h — the FoxPro compound index (".CDX"): a 1024-byte file header whose B-tree is
// the tag directory (tag names to tag header offsets), and per tag a 1024-byte header and a
// B-tree of 512-byte nodes with sibling links. Leaves store their keys compressed: each
// key without the leading bytes it shares with the key before it and without its trailing
// blanks (character keys) or zero bytes (others), packed from the node's end downwards.
// The directory is tag number -1 of the tree operations. Descending tags are stored in
// ascending order (the flag only tells readers which way to walk).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UDBFIndexFile.h"

// The compression parameters of a leaf of key length `keyLength` whose greatest record
// number is `maxRecNo`.
struct TCDXLeafLayout {
    int RecNoBits = 0, DupBits = 0, TrailBits = 0, BytesPerEntry = 0;
    uint32_t RecNoMask = 0;
    uint8_t DupMask = 0, TrailMask = 0;
    static TCDXLeafLayout For(int keyLength, uint32_t maxRecNo);
};

class TCDXFile : public TDBFIndexFile {
public:
    // Opens an existing file and reads its tag directory. Throws EFileError when it cannot be
    // opened and EFormatError for a header, directory or tag header that does not hold.
    static std::unique_ptr<TCDXFile> Open(const std::string& fileName, const TDBFIndexFileOptions& options);
    // Creates (or empties) a file without tags.
    static std::unique_ptr<TCDXFile> Create(const std::string& fileName, const TDBFIndexFileOptions& options);

    // Names are cut to 10 characters; keys hold 1 to 240 bytes; the expression and the FOR
    // condition share 510 bytes.
    void AddIndex(const TDBFTagDef& def) override;
    void DeleteIndex(const std::string& indexName) override;
    void ZapIndex() override;

    // The leaf bytes of `entries` (keys of `keyLength`, trailing `fill` bytes dropped), or
    // false when they do not fit one node.
    static bool CompressLeaf(const std::vector<TIndexEntry>& entries, int keyLength, char fill, uint8_t* node);
    // The stored size of a leaf's entries; more than 488 does not fit.
    static size_t LeafBytes(const std::vector<TIndexEntry>& entries, int keyLength, char fill);

protected:
    TIndexNode ReadNode(int idxNo, uint32_t address) override;
    void WriteNode(int idxNo, uint32_t address, const TIndexNode& node) override;
    bool Fits(int idxNo, const TIndexNode& node) const override;
    bool FitsAfterInsert(int idxNo, TIndexNode& node, int inserted) override;
    uint32_t AllocateNode(int idxNo, TIndexNode& node) override;
    uint64_t NodeOffset(uint32_t address) const override { return address; }
    void WriteHeaders() override {}
    const TDBFTagInfo& TagRef(int idxNo) const override { return idxNo == -1 ? directory_ : Tag(idxNo); }
    void SplitRoot(int idxNo, TDBFIndexPath& path, int cut) override;
    bool SeparatorsHoldLastEntry() const override { return true; }
    bool StoresDescendingOrder() const override { return false; }

private:
    explicit TCDXFile(std::string fileName);

    void ReadHeader();
    void ReadDirectory();
    TDBFTagInfo ReadTagHeader(const std::string& name, uint32_t offset);
    // The byte that stands for a leaf key's dropped trailing bytes.
    char FillOf(int idxNo) const;
    std::string DirectoryKey(const std::string& name) const;
    std::string CutName(const std::string& name) const;
    void WriteEmptyLeaf(uint64_t offset, int keyLength);
    // Every node of a tree (a bounded walk).
    std::vector<uint32_t> TreeNodes(int idxNo);

    std::vector<uint8_t> header_;
    TDBFTagInfo directory_;
    uint64_t end_ = 0;  // where the next node goes
};
