/*
 * TStringList over a vector of strings. The lookups in IndexOf, IndexOfName and Sort honour
 * caseSensitive_: they compare bytes exactly when it is set and fold case with SameText or
 * CompareText otherwise. The name=value accessors split each entry at its first '=', and Values
 * and SetValue find their entry through IndexOfName. Text, SetText, LoadFromFile and SaveToFile
 * convert between the entries and CR LF-separated text.
 */
#include "UStringList.h"

#include <algorithm>

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

// The cast after the sign test lets one comparison reject both negative indexes and those at or
// past the end.
void CheckIndex(int index, size_t count) {
    if (index < 0 || size_t(index) >= count)
        throw Exception(Format("List index out of bounds (%d)", index));
}

}  // namespace

bool TStringList::Same(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? a == b : SameText(a, b);
}

const std::string& TStringList::operator[](int index) const {
    CheckIndex(index, items_.size());
    return items_[size_t(index)];
}

std::string& TStringList::operator[](int index) {
    CheckIndex(index, items_.size());
    return items_[size_t(index)];
}

int TStringList::Add(std::string text) {
    items_.push_back(std::move(text));
    return int(items_.size()) - 1;
}

void TStringList::Insert(int index, std::string text) {
    // Unlike CheckIndex, Insert allows index == Count, which appends.
    if (index < 0 || size_t(index) > items_.size())
        throw Exception(Format("List index out of bounds (%d)", index));
    items_.insert(items_.begin() + index, std::move(text));
}

void TStringList::Delete(int index) {
    CheckIndex(index, items_.size());
    items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(std::string_view text) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (Same(items_[i], text)) return int(i);
    return -1;
}

void TStringList::Sort() {
    // The sort is stable, so entries equal under folding, such as "b" then "B", keep their order.
    std::stable_sort(items_.begin(), items_.end(), [this](const std::string& a, const std::string& b) {
        return caseSensitive_ ? a < b : CompareText(a, b) < 0;
    });
}

std::string TStringList::Names(int index) const {
    const std::string& s = (*this)[index];
    // With no '=', find gives npos and substr returns the whole entry.
    return s.substr(0, s.find('='));
}

std::string TStringList::ValueFromIndex(int index) const {
    const std::string& s = (*this)[index];
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const size_t eq = items_[i].find('=');
        // Entries without '=' never match, even when the whole entry equals the name.
        if (eq != std::string::npos && Same(std::string_view(items_[i]).substr(0, eq), name)) return int(i);
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        // An empty value deletes only the first matching entry; an absent name leaves the list
        // unchanged.
        if (i >= 0) Delete(i);
        return;
    }
    // The name is stored as the caller spells it: SetValue("KEY", "2") on "Key=1" gives "KEY=2".
    std::string entry = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        items_[size_t(i)] = std::move(entry);
    else
        items_.push_back(std::move(entry));
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& s : items_) {
        out += s;
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(std::string_view text) {
    items_.clear();
    size_t start = 0;
    while (start < text.size()) {
        // Each CR or LF ends a line, and CR directly followed by LF counts once: "a\r\nb\n\nc"
        // gives "a", "b", "", "c"; an empty text gives no entries.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            items_.emplace_back(text.substr(start));
            break;
        }
        items_.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

std::string TStringList::Join(std::string_view delimiter) const {
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i) out += delimiter;
        out += items_[i];
    }
    return out;
}

void TStringList::LoadFromFile(const std::string& path) { SetText(ReadTextFile(path)); }

void TStringList::SaveToFile(const std::string& path, TTextEncoding encoding) const {
    WriteFileBytes(path, EncodeText(Text(), encoding));
}
