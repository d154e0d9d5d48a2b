// URecentFiles.h — a list of recently used files kept under a registry key, newest first:
// values "File1" … "FileN" of the key, at most MaxCount of them. Each change is written at
// once, so two windows see each other's additions.
#pragma once
#include <string>

#include "URegistryStore.h"
#include "UStringList.h"

class TRecentFiles {
public:
    static constexpr int kDefaultMaxCount = 10;

    // The list in `store` (the per-user registry when nullptr; not owned).
    explicit TRecentFiles(TRegistryStore* store = nullptr) : store_(store) {}

    // The registry key path, e.g. "Software\Harrowell\Quillmoor\SessionList".
    void SetRegistryKey(const std::string& key) { key_ = key; }
    const std::string& RegistryKey() const { return key_; }
    void SetMaxCount(int count) { maxCount_ = count < 1 ? 1 : count; }
    int MaxCount() const { return maxCount_; }

    // Puts the file first; an entry with the same path moves up instead of repeating; the
    // oldest entries beyond MaxCount are dropped. Nothing without a key or for an empty name.
    void Add(const std::string& fileName);
    // Removes the file's entry, when present.
    void Remove(const std::string& fileName);
    // The entries, newest first; empty without a key.
    TStringList Files();
    void Clear();

private:
    TRegistryStore& Store();
    void Write(const TStringList& files);

    TRegistryStore* store_;
    std::string key_;
    int maxCount_ = kDefaultMaxCount;
};
