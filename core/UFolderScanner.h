// UFolderScanner.h — lists the files of a folder (and optionally its subfolders) that match
// a file filter, as the workbook set of an N-to-1 session needs them. Entries are taken in
// name order, the folder's own files before those of its subfolders. The program's own
// files (bad files, logs) are never listed, so a run never reads what an earlier run wrote.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UStringList.h"

class TFolderScanner {
public:
    // The folder to scan, ending with "/".
    void SetFolder(const std::string& folder) { folder_ = folder; }
    // One mask or several separated by ";", e.g. "*.xls;*.xlsx".
    void SetFilter(const std::string& filter) { filter_ = filter; }
    void SetRecursive(bool value) { recursive_ = value; }
    const std::string& Folder() const { return folder_; }

    // Count 0, FirstFile empty, Files empty.
    void Clear();
    // Adds the matching files to what is there: the name matches one of the masks, letter
    // case ignored. Names holding "DS_Store", bad files ("…_bad.csv", "…_bad.txt") and logs
    // ("….log") are skipped. FirstFile is the first non-empty file found. Hidden subfolders
    // are skipped, and a folder reached again through a link is scanned once.
    void Scan();

    // The masks of a filter: its parts between ";", trimmed, empty ones left out.
    static std::vector<std::string> Masks(const std::string& filter);
    // Whether the scan takes a file of this name under `masks`.
    static bool Matches(const std::string& name, const std::vector<std::string>& masks);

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
