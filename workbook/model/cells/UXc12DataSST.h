// UXc12DataSST.h — the workbook's shared-string table: every text cell stores an index into
// it. Readers append the file's strings in order (no lookups); texts stored cell by cell go
// through AddString, which finds an equal plain text first. Texts are held whole, whatever
// their length, in chunks that never move, so views of them stay valid until Clear.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UXc12Fonts.h"

class TXc12DataStyleSheet;

// Open-addressed map from a text to the index of its item (the highest index of equal texts).
class TStringHash {
public:
    void Clear();
    // Enters `index` under `key`; an entry with an equal key is replaced. `textOf` gives the
    // text of an item index.
    template <class F>
    void Add(std::string_view key, int32_t index, const F& textOf);
    // The index entered under `key`, or -1.
    template <class F>
    int32_t ValueOf(std::string_view key, const F& textOf) const;
    size_t Count() const { return count_; }

private:
    template <class F>
    void Grow(const F& textOf);
    std::vector<int32_t> slots_;  // item index + 1; 0 = empty
    size_t count_ = 0;
};

class TXc12DataSST {
public:
    // `styleSheet` receives the font releases of formatted strings on Clear; may be null.
    explicit TXc12DataSST(TXc12DataStyleSheet* styleSheet);
    TXc12DataSST(const TXc12DataSST&) = delete;
    TXc12DataSST& operator=(const TXc12DataSST&) = delete;
    ~TXc12DataSST();

    // Appends without looking for an equal text; returns the new index.
    int AppendString(std::string_view text);
    // Appends a text with its font runs (copied as given); such an item is never found by
    // AddString.
    int AppendFormatted(std::string_view text, const TXc12DynFontRunArray& runs);
    // Appends 8-bit characters, each the character of the same value (.xls SST record).
    int AppendCompressed(std::string_view bytes);
    // Appends UTF-16 characters (.xls SST record).
    int AppendUncompressed(std::u16string_view units);
    // The index of an equal plain text (the highest one), or of the text appended now.
    int AddString(std::string_view text);
    // One use more; throws EXLSError for an index outside the table.
    void AddRef(int index);
    int RefCount(int index) const;

    // The text of an item; throws EXLSError("Index out of range") outside the table.
    std::string GetItemText(int index) const { return std::string(ItemText(index)); }
    std::string_view ItemText(int index) const;
    // The font runs of an item, or null for a plain one.
    const TXc12DynFontRunArray* FontRuns(int index) const;
    int Count() const { return int(items_.size()); }

    // Enters every plain item, from index 0 up, into a fresh hash. Not needed after a load:
    // the first lookup enters the items loaded (a workbook that is only read never pays for it).
    void RebuildHash();
    // Releases the fonts of formatted items and empties the table and the hash.
    void Clear();

private:
    struct TItem {
        const char* Text;
        uint32_t Length;
        int32_t RefCount;
        int32_t Runs;  // index into runs_, -1 for a plain text
    };
    const char* Store(std::string_view text);
    int Append(std::string_view text, int32_t runs);
    void CheckIndex(int index) const;
    // Enters the items appended since the last lookup into the hash.
    void HashPending();

    TXc12DataStyleSheet* styleSheet_;
    std::vector<TItem> items_;
    std::vector<TXc12DynFontRunArray> runs_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkUsed_ = 0;
    size_t chunkSize_ = 0;
    TStringHash hash_;
    // Items below this index are in the hash.
    int hashed_ = 0;
};
