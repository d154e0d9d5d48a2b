// UStringList.h — an ordered list of texts with the run-time library's name=value view.
// An entry "name=value" has the name before the first "=", matched without regard to case
// (ASCII and Latin-1 folding). Text() joins the entries with CR LF after each.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "UTextFile.h"

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> items) : items_(items) {}

    int Count() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    // Entry by 0-based index; throws Exception "List index out of bounds (i)" when outside.
    const std::string& operator[](int index) const;
    std::string& operator[](int index);
    const std::vector<std::string>& Items() const { return items_; }

    int Add(std::string text);
    void Insert(int index, std::string text);
    void Delete(int index);
    void Clear() { items_.clear(); }
    // Index of the entry equal to `text` (case-insensitive unless CaseSensitive), or -1.
    int IndexOf(std::string_view text) const;
    void Sort();

    // The name=value view: Names(i) is the text before the first "=" (the whole entry when it
    // has none), ValueFromIndex(i) the text after it (empty when none).
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    int IndexOfName(std::string_view name) const;
    // The value of the first entry with that name; empty when none.
    std::string Values(std::string_view name) const;
    // Replaces the value of the first entry with that name, or appends name=value; an empty
    // value deletes the entry, as the run-time library does.
    void SetValue(std::string_view name, std::string_view value);

    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value) { caseSensitive_ = value; }

    // All entries, each followed by CR LF.
    std::string Text() const;
    // Replaces the entries by the lines of `text` (CR LF, LF or CR end a line; a final line
    // break adds no empty entry).
    void SetText(std::string_view text);
    // Entries joined by `delimiter`, with nothing after the last.
    std::string Join(std::string_view delimiter) const;

    // Reads a text file, its encoding found as DecodeText does. Throws EFileError.
    void LoadFromFile(const std::string& path);
    // Writes Text() in `encoding`. Throws EFileError.
    void SaveToFile(const std::string& path, TTextEncoding encoding = TTextEncoding::Utf8) const;

private:
    bool Same(std::string_view a, std::string_view b) const;

    std::vector<std::string> items_;
    bool caseSensitive_ = false;
};
