#include "UIniFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "UException.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

bool IsComment(const std::string& trimmed) {
    return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#');
}

// The section name of a "[name]" line, trimmed; false for other lines.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    const size_t close = t.find(']');
    name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// Splits a "key=value" line; false for blank, comment and other lines.
bool KeyLine(const std::string& line, std::string& key, std::string& value) {
    const std::string t = Trim(line);
    if (t.empty() || IsComment(t) || t[0] == '[') return false;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(std::string_view(t).substr(0, eq));
    value = Trim(std::string_view(t).substr(eq + 1));
    return true;
}

std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

void CheckOneLine(const std::string& text, const char* what) {
    if (text.find_first_of("\r\n") != std::string::npos)
        throw EConvertError(std::string("An INI ") + what + " cannot hold a line break: " + text.substr(0, 40));
}

bool ParseInteger(const std::string& text, int& value) {
    const std::string t = Trim(text);
    std::string_view digits = t;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    if (!digits.empty() && digits[0] == '$') {
        base = 16;
        digits.remove_prefix(1);
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (base == 10) return TryStrToInt(t, value);
    if (digits.empty() || digits.size() > 8) return false;
    const std::string hex(digits);
    char* end = nullptr;
    const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    if (*end || hex.find_first_of("+- ") != std::string::npos) return false;
    value = negative ? -int(uint32_t(v)) : int(uint32_t(v));
    return true;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::TStamp TIniFile::CurrentStamp() const {
    TStamp now;
    struct stat st;
    if (::stat(fileName_.c_str(), &st) == 0) {
        now.exists = true;
        now.inode = st.st_ino;
        now.size = uint64_t(st.st_size);
        now.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return now;
}

void TIniFile::Refresh() {
    const TStamp now = CurrentStamp();
    if (loaded_ && now == stamp_) return;
    lines_.clear();
    encoding_ = TTextEncoding::Utf8;
    lineBreak_ = "\r\n";
    if (now.exists) {
        const std::string text = ReadTextFile(fileName_, &encoding_);
        const size_t firstBreak = text.find_first_of("\r\n");
        if (firstBreak != std::string::npos && text[firstBreak] == '\n') lineBreak_ = "\n";
        TStringList list;
        list.SetText(text);
        lines_ = list.Items();
    }
    stamp_ = now;
    loaded_ = true;
}

void TIniFile::Save() {
    if (fileName_.empty()) return;
    std::string text;
    for (const auto& line : lines_) text += line + lineBreak_;
    std::string bytes;
    if (encoding_ == TTextEncoding::Ansi) {
        // Stay in the ANSI page while every character fits; otherwise switch to UTF-8.
        bytes = EncodeText(text, TTextEncoding::Ansi);
        if (DecodeText(bytes) != text) {
            encoding_ = TTextEncoding::Utf8;
            bytes = text;
        }
    } else {
        bytes = EncodeText(text, encoding_);
    }
    WriteFileBytesAtomic(fileName_, bytes);
    // The lines in memory are the file now; a change by someone else changes the stamp.
    stamp_ = CurrentStamp();
}

int TIniFile::FindSection(const std::string& section, size_t& end) const {
    std::string name;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (!SectionName(lines_[i], name) || !SameText(name, section)) continue;
        end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end], name)) ++end;
        return int(i);
    }
    return -1;
}

int TIniFile::FindKey(const std::string& section, const std::string& key) const {
    size_t end = 0;
    const int start = FindSection(section, end);
    if (start < 0) return -1;
    std::string k, v;
    for (size_t i = size_t(start) + 1; i < end; ++i)
        if (KeyLine(lines_[i], k, v) && SameText(k, key)) return int(i);
    return -1;
}

bool TIniFile::RawValue(const std::string& section, const std::string& key, std::string& value) {
    Refresh();
    const int i = FindKey(section, key);
    if (i < 0) return false;
    std::string k;
    KeyLine(lines_[size_t(i)], k, value);
    value = Unquote(value);
    return true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) {
    std::string value;
    return RawValue(section, key, value) ? value : defaultValue;
}

std::string TIniFile::ReadProfileString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue, size_t capacity) {
    std::string value;
    if (!RawValue(section, key, value)) value = defaultValue;
    const size_t limit = capacity == 0 ? 0 : capacity - 1;
    if (Utf8Length(value) > limit) value.resize(Utf8Offset(value, limit));
    return value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) {
    int value = 0;
    return ParseInteger(ReadString(section, key, std::string()), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) {
    // Hand-written files say true or yes as often as 1.
    const std::string text = Trim(ReadString(section, key, std::string()));
    if (SameText(text, "true") || SameText(text, "yes")) return true;
    if (SameText(text, "false") || SameText(text, "no")) return false;
    int value = 0;
    return ParseInteger(text, value) ? value != 0 : defaultValue;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    CheckOneLine(section, "section name");
    CheckOneLine(key, "key");
    // A key that would read back as another line kind (comment, section) or split elsewhere.
    const std::string trimmedKey = Trim(key);
    if (trimmedKey.empty() || key.find('=') != std::string::npos || IsComment(trimmedKey) || trimmedKey[0] == '[')
        throw EConvertError("Not a usable INI key: \"" + key + "\"");
    CheckOneLine(value, "value");
    Refresh();
    std::string stored = value;
    if (Trim(value) != value || Unquote(value) != value) stored = "\"" + value + "\"";
    const std::string line = key + "=" + stored;
    const int at = FindKey(section, key);
    if (at >= 0) {
        lines_[size_t(at)] = line;
    } else {
        size_t end = 0;
        const int start = FindSection(section, end);
        if (start < 0) {
            if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
            lines_.push_back("[" + section + "]");
            lines_.push_back(line);
        } else {
            // After the section's last non-blank line, so blank separators stay in place.
            while (end > size_t(start) + 1 && Trim(lines_[end - 1]).empty()) --end;
            lines_.insert(lines_.begin() + long(end), line);
        }
    }
    Save();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) {
    Refresh();
    size_t end = 0;
    return FindSection(section, end) >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) {
    Refresh();
    return FindKey(section, key) >= 0;
}

void TIniFile::ReadSections(TStringList& sections) {
    Refresh();
    sections.Clear();
    std::string name;
    for (const auto& line : lines_)
        if (SectionName(line, name) && sections.IndexOf(name) < 0) sections.Add(name);
}

void TIniFile::ReadSection(const std::string& section, TStringList& keys) {
    Refresh();
    keys.Clear();
    size_t end = 0;
    const int start = FindSection(section, end);
    if (start < 0) return;
    std::string k, v;
    for (size_t i = size_t(start) + 1; i < end; ++i)
        if (KeyLine(lines_[i], k, v) && keys.IndexOf(k) < 0) keys.Add(k);
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& pairs) {
    TStringList keys;
    ReadSection(section, keys);
    pairs.Clear();
    for (const auto& k : keys.Items()) pairs.Add(k + "=" + ReadString(section, k, std::string()));
}

void TIniFile::EraseSection(const std::string& section) {
    Refresh();
    size_t end = 0;
    const int start = FindSection(section, end);
    if (start < 0) return;
    lines_.erase(lines_.begin() + start, lines_.begin() + long(end));
    Save();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Refresh();
    const int at = FindKey(section, key);
    if (at < 0) return;
    lines_.erase(lines_.begin() + at);
    Save();
}
