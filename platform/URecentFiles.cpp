#include "URecentFiles.h"

#include <algorithm>

TRegistryStore& TRecentFiles::Store() {
    return store_ ? *store_ : TRegistryStore::Default();
}

TStringList TRecentFiles::Files() {
    TStringList files;
    if (key_.empty()) return files;
    for (int i = 1;; ++i) {
        std::string value;
        if (!Store().ReadString(key_, "File" + std::to_string(i), value)) break;
        if (!value.empty()) files.Add(value);
    }
    return files;
}

void TRecentFiles::Write(const TStringList& files) {
    TStringList names;
    Store().GetValueNames(key_, names);
    for (const auto& name : names.Items())
        if (name.rfind("File", 0) == 0) Store().DeleteValue(key_, name);
    const int n = std::min(files.Count(), maxCount_);
    for (int i = 0; i < n; ++i) Store().WriteString(key_, "File" + std::to_string(i + 1), files[i]);
}

void TRecentFiles::Add(const std::string& fileName) {
    if (key_.empty() || fileName.empty()) return;
    TStringList files = Files();
    if (files.Count() > 0 && files[0] == fileName) return;
    for (int i = files.Count() - 1; i >= 0; --i)
        if (files[i] == fileName) files.Delete(i);
    files.Insert(0, fileName);
    Write(files);
}

void TRecentFiles::Remove(const std::string& fileName) {
    if (key_.empty()) return;
    TStringList files = Files();
    const int before = files.Count();
    for (int i = files.Count() - 1; i >= 0; --i)
        if (files[i] == fileName) files.Delete(i);
    if (files.Count() != before) Write(files);
}

void TRecentFiles::Clear() {
    if (key_.empty()) return;
    Write(TStringList());
}
