// UMDXFile.h — the dBase production index (".MDX"): a 47-byte file header, a table of up to 48
// tag entries, and per tag a 260-byte index header and a B-tree of fixed-size entries in
// blocks of 1024 bytes. dBase IV and V tables use version 2 (32-byte tag entries, 11-character
// names), dBase VII tables version 3 (43-byte entries, 33-character names).
// Keys: C (blank-padded text), N (12-byte dBase number), D (Julian day as a little-endian
// double), and for dBase VII I and + (sortable integers), O (sortable double), @ (timestamp).
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "UDBFIndexFile.h"

class TMDXFile : public TDBFIndexFile {
public:
    // Opens an existing file. Throws EFileError when it cannot be opened and EFormatError for
    // a header, tag table or index header that does not hold together.
    static std::unique_ptr<TMDXFile> Open(const std::string& fileName, const TDBFIndexFileOptions& options);
    // Creates (or empties) a file without tags.
    static std::unique_ptr<TMDXFile> Create(const std::string& fileName, const TDBFIndexFileOptions& options);

    // Version 2 takes 47 tags (its tag table ends where the first tag's header begins),
    // version 3 takes 48. Names are cut to 11 or 33 characters; keys hold at most 100 bytes;
    // FOR conditions are refused (this program does not write them in MDX files).
    void AddIndex(const TDBFTagDef& def) override;
    void DeleteIndex(const std::string& indexName) override;
    void ZapIndex() override;

    uint8_t Version() const { return header_[0]; }
    uint16_t BlockPages() const { return blockPages_; }

protected:
    TIndexNode ReadNode(int idxNo, uint32_t address) override;
    void WriteNode(int idxNo, uint32_t address, const TIndexNode& node) override;
    bool Fits(int idxNo, const TIndexNode& node) const override;
    uint32_t AllocateNode(int idxNo, TIndexNode& node) override;
    uint64_t NodeOffset(uint32_t address) const override { return uint64_t(address) * 512; }
    void WriteHeaders() override;
    const TDBFTagInfo& TagRef(int idxNo) const override { return Tag(idxNo); }
    void SplitRoot(int idxNo, TDBFIndexPath& path, int cut) override;
    void KeyStored(int idxNo) override;
    bool SeparatorsHoldLastEntry() const override { return false; }
    bool StoresDescendingOrder() const override { return true; }

private:
    explicit TMDXFile(std::string fileName);

    // Per tag: its entry in the tag table and its index header, as stored.
    struct TTagData {
        std::vector<uint8_t> Entry;   // TagSize bytes
        std::vector<uint8_t> Header;  // 260 bytes
        uint16_t MaxKeys = 0;
        uint16_t RecordLength = 0;    // bytes per entry: the key, then the 4-byte number
        bool HeaderDirty = false;
    };

    void ReadTags();
    bool Level3() const { return tagSize_ >= 43; }
    uint32_t FirstDataPage() const { return Level3() ? 6 : 4; }
    size_t TagNameLength() const { return Level3() ? 33 : 11; }
    size_t TagInfoOffset() const { return Level3() ? 37 : 15; }
    uint64_t TagEntryOffset(size_t slot) const { return 512 + uint64_t(slot + 1) * tagSize_; }
    size_t MaxTags() const;
    std::string CutName(const std::string& name) const;
    // The tag-table threads: a search tree of the tag names, as dBase keeps it.
    void LinkTagTree();
    void WriteTagTable();
    void WriteFileHeader();
    uint32_t NextPage() const;
    void StampDate(uint8_t* ymd) const;
    uint32_t HeaderU32(size_t at) const;
    void SetHeaderU32(size_t at, uint32_t value);

    std::array<uint8_t, 47> header_{};
    uint16_t blockPages_ = 2;
    uint8_t tagSize_ = 32;
    uint8_t languageDriver_ = 0;
    bool headerDirty_ = false;
    std::vector<TTagData> data_;
};
