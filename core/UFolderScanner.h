// UFolderScanner.h — lists the files of a folder (and optionally its subfolders) that match
// one file mask, as the workbook set of an N-to-1 session needs them. Entries are taken in
// name order, the folder's own files before those of its subfolders.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "UStringList.h"

class TFolderScanner {
public:
    // The folder to scan, ending with "/".
    void SetFolder(const std::string& folder) { folder_ = folder; }
    // One mask, e.g. "*.xlsx".
    void SetFilter(const std::string& filter) { filter_ = filter; }
    void SetRecursive(bool value) { recursive_ = value; }
    const std::string& Folder() const { return folder_; }

    // Count 0, FirstFile empty, Files empty.
    void Clear();
    // Adds the matching files to what is there: the name matches the mask (letter case
    // ignored) and its extension equals the mask's exactly, or the mask's is ".*"; names
    // holding "DS_Store" are skipped. FirstFile is the first non-empty file found. Hidden
    // subfolders are skipped, and a folder reached again through a link is scanned once.
    void Scan();

    int Count() const { return count_; }
    const std::string& FirstFile() const { return firstFile_; }
    const TStringList& Files() const { return files_; }

private:
    void ScanFolder(const std::string& folder);

    // Device and inode of the folders scanned by the current Scan.
    std::set<std::pair<uint64_t, uint64_t>> visited_;
    std::string folder_, filter_;
    bool recursive_ = false;
    int count_ = 0;
    std::string firstFile_;
    TStringList files_;
};
