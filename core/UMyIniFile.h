// UMyIniFile.h — the INI reader of session files, whose values (field lists, SQL texts) can be
// far longer than the usual limit: values are read through a buffer of 307,201 characters.
#pragma once
#include <string>

#include "UIniFile.h"

class TMyIniFile : public TIniFile {
public:
    static constexpr size_t kBufferSize = 307201;

    using TIniFile::TIniFile;

    // The value cut at 307,200 characters; the default when missing; one pair of matching
    // quotes around it removed.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) override {
        return ReadProfileString(section, key, defaultValue, kBufferSize);
    }
};
