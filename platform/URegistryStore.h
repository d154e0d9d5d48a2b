// URegistryStore.h — the per-user registry (HKEY_CURRENT_USER) as a file: one INI section per
// key path ("Software\Harrowell\Quillmoor"), one entry per value. Key paths keep "\" as their
// separator and, like value names, match without regard to case. Values are texts; integers
// and booleans are stored as their decimal texts. Each write is saved at once through a
// temporary file renamed into place.
#pragma once
#include <memory>
#include <string>

#include "UIniFile.h"
#include "UStringList.h"

class TRegistryStore {
public:
    // The store in `fileName` (created on the first write); in memory for an empty name.
    explicit TRegistryStore(std::string fileName);
    // The store of the per-user folder: "registry.ini" in PerUserFolder(); a store in memory
    // (with an environment warning) when that folder cannot be made.
    static TRegistryStore& Default();

    const std::string& FileName() const { return ini_.FileName(); }

    bool KeyExists(const std::string& key);
    // Creates the key (an empty section) when it does not exist.
    void CreateKey(const std::string& key);
    // Removes the key with its values and sub-keys.
    void DeleteKey(const std::string& key);
    bool ValueExists(const std::string& key, const std::string& name);
    void DeleteValue(const std::string& key, const std::string& name);
    // Names of the key's values, in stored order.
    void GetValueNames(const std::string& key, TStringList& names);
    // Names of the key's direct sub-keys, sorted.
    void GetKeyNames(const std::string& key, TStringList& names);

    // The value, or false when it does not exist.
    bool ReadString(const std::string& key, const std::string& name, std::string& value);
    void WriteString(const std::string& key, const std::string& name, const std::string& value);
    // The value as an integer; false when missing or not a number.
    bool ReadInteger(const std::string& key, const std::string& name, int& value);
    void WriteInteger(const std::string& key, const std::string& name, int value);

private:
    TIniFile ini_;
};

// The key path in its stored form: "/" read as "\", no "\" at either end, no empty parts.
std::string NormalizeRegistryKey(const std::string& key);
