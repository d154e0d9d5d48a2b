// UDBSettings.h — the database settings of "config.ini" in the per-user folder: the default
// field type of new text columns ("DefaultFieldType" of section "DBImport") and the reader's
// fetch size ("ReadBuffer" of section "DBRead", else of section "Unload").
#pragma once
#include <string>

class TDBImportSettings {
public:
    // Empty when not set.
    static const std::string& DefaultFieldType();
    static void SetDefaultFieldType(const std::string& type);
    // Reads the value when "config.ini" exists.
    static void Load();
    // Writes the value, creating the file when missing.
    static void Save();
};

class TDBReadSettings {
public:
    // 50 unless the file says otherwise.
    static int ReadBuffer();
    static void SetReadBuffer(int rows);
    static void Load();
};
