// UIniFile.h — INI files read and written by the rules of the system's profile functions:
// section and key names match without regard to case, blanks around names and values are
// dropped, one pair of matching quotes around a value is removed, the first of duplicate
// sections or keys wins, and a write keeps every other line (comments and unknown keys).
// Every call sees the file as it is on disk; each write is saved at once (temporary file
// renamed into place). The file's encoding (ANSI, UTF-8, UTF-16 with BOM) and line breaks
// are kept; a new file is UTF-8 with CR LF.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UStringList.h"
#include "UTextFile.h"

class TIniFile {
public:
    // An empty file name gives a profile that lives in memory only (nothing is read or saved).
    explicit TIniFile(std::string fileName);
    virtual ~TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    // The value, or `defaultValue` when the section or key is missing. No length limit.
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue);
    // The profile read into a buffer of `capacity` characters, its terminator included: the
    // value (or the default) is cut to capacity − 1 characters.
    std::string ReadProfileString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue, size_t capacity);
    // Decimal or hexadecimal ("$1F", "0x1F") integer; the default when missing or not a number.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue);
    // "true"/"yes" and "false"/"no" in any letter case, or an integer (≠ 0 is true); the
    // default when missing or anything else.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue);

    // Sets the value, adding the key at the end of its section, or the section at the end of
    // the file. A value that would not read back as itself (blanks at either end, or quotes
    // around it) is written inside double quotes. Throws EConvertError for a value, key or
    // section that holds a line break and for a key that is empty, holds "=" or begins with
    // ";", "#" or "["; EFileError when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // "1" or "0"

    bool SectionExists(const std::string& section);
    bool ValueExists(const std::string& section, const std::string& key);
    void ReadSections(TStringList& sections);
    void ReadSection(const std::string& section, TStringList& keys);
    // Entries "key=value" of the section, values as ReadString gives them.
    void ReadSectionValues(const std::string& section, TStringList& pairs);
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    struct TStamp {
        bool exists = false;
        uint64_t inode = 0, size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const TStamp&) const = default;
    };

    TStamp CurrentStamp() const;
    void Refresh();
    void Save();
    // Index of the first "[section]" line, or -1; `end` receives the index after its last line.
    int FindSection(const std::string& section, size_t& end) const;
    // Index of the key's line inside the section, or -1.
    int FindKey(const std::string& section, const std::string& key) const;
    bool RawValue(const std::string& section, const std::string& key, std::string& value);

    std::string fileName_;
    std::vector<std::string> lines_;
    TTextEncoding encoding_ = TTextEncoding::Utf8;
    std::string lineBreak_ = "\r\n";
    TStamp stamp_;
    bool loaded_ = false;
};
