// UXc12DataSST.h — the workbook's shared-string table: every text cell stores an index into
// it. Readers append the file's strings in order (no lookups); texts stored cell by cell go
// through AddString, which finds an equal plain text first. Texts are held whole, whatever
// their length, in chunks that never move, so views of them stay valid until Clear. Once its
// part is read, the table's strings are frozen, so that a second model of the same file, read
// on another thread, can share them instead of a copy.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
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

// The strings a workbook's shared-string part loaded, never changed again: the tables of two
// models of one file may share them, each model on its own thread. A frozen table of TXc12DataSST.
class TXc12LoadedStrings {
public:
    int Count() const { return int(items_.size()); }
    std::string_view ItemText(int index) const { return items_[size_t(index)].View(); }
    // Starts fetching the item into the cache, for a reader that asks for its text soon.
    void Prefetch(int index) const { __builtin_prefetch(&items_[size_t(index)]); }
    // The font runs of an item, or null for a plain one.
    const TXc12DynFontRunArray* FontRuns(int index) const;
    bool HasFormatted() const { return !runs_.empty(); }
    // The highest index of an equal plain text, or -1. The first call, on whatever thread, makes
    // the hash (once).
    int Find(std::string_view text) const;

private:
    friend class TXc12DataSST;
    struct TItem {
        const char* Text;
        uint32_t Length;
        int32_t Runs;  // index into runs_, -1 for a plain text
        std::string_view View() const { return std::string_view(Text, Length); }
    };
    std::vector<TItem> items_;
    std::vector<TXc12DynFontRunArray> runs_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    mutable std::once_flag hashOnce_;
    mutable TStringHash hash_;
};

// Indexes below the loaded strings' count (if the table has them) are theirs; the table's own
// items follow. Texts appended go to the table's own items.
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
    // Starts fetching item `index` (within the table) into the cache: a reader that has the
    // indexes of a row's texts before it needs the texts overlaps their memory reads.
    void Prefetch(int index) const {
        if (index < loadedCount_) loaded_->Prefetch(index);
        else __builtin_prefetch(&items_[size_t(index - loadedCount_)]);
    }
    // The font runs of an item, or null for a plain one.
    const TXc12DynFontRunArray* FontRuns(int index) const;
    int Count() const { return loadedCount_ + int(items_.size()); }

    // Makes every item so far the table's loaded strings (an empty table gets none); the
    // items keep their indexes. A table that has loaded strings keeps them.
    void Freeze();
    // The loaded strings, or null.
    std::shared_ptr<const TXc12LoadedStrings> Loaded() const { return loaded_; }
    // Makes an empty table start with `loaded`, which holds no formatted text (their fonts
    // belong to another style sheet).
    void Share(std::shared_ptr<const TXc12LoadedStrings> loaded);

    // Enters every plain item of the table's own, from the first up, into a fresh hash. Not
    // needed after a load: the first lookup enters the items loaded (a workbook that is only
    // read never pays for it).
    void RebuildHash();
    // Releases the fonts of formatted items and empties the table and the hash.
    void Clear();

private:
    using TItem = TXc12LoadedStrings::TItem;
    const char* Store(std::string_view text);
    int Append(std::string_view text, int32_t runs);
    void CheckIndex(int index) const;
    // Enters the own items appended since the last lookup into the hash.
    void HashPending();
    std::string_view OwnText(int32_t i) const { return items_[size_t(i)].View(); }

    TXc12DataStyleSheet* styleSheet_;
    std::shared_ptr<const TXc12LoadedStrings> loaded_;
    int loadedCount_ = 0;
    // The table's own items (index - loadedCount_), their runs and their texts' storage.
    std::vector<TItem> items_;
    std::vector<TXc12DynFontRunArray> runs_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkUsed_ = 0;
    size_t chunkSize_ = 0;
    // Uses of each item, by index; items past the end have none.
    std::vector<int32_t> refs_;
    // The own items, by own index; those below hashed_ are in it.
    TStringHash hash_;
    int hashed_ = 0;
};
