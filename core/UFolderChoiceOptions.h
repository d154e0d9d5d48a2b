// UFolderChoiceOptions.h — the folder of workbook files that an N-to-1 session converts:
// folder, mask, subfolders, and moving the converted files afterwards. Keys "DataFolder",
// "Recursive", "Filter" (older files: "Ext"), "MoveFiles", "MoveToFolder"; loading rescans.
// Without a filter the set takes the workbooks the program reads (kDefaultFilter).
#pragma once
#include <string>

#include "UFolderScanner.h"
#include "USourceSetChoiceOptions.h"

class TFolderChoiceOptions : public TSourceSetChoiceOptions {
public:
    // The workbook files the program reads.
    static constexpr const char* kDefaultFilter = "*.xls;*.xlsx;*.xlsm";

    // Without a trailing "/".
    std::string DataFolder;
    // Masks separated by ";", letter case ignored.
    std::string Filter = kDefaultFilter;
    bool Recursive = false;
    bool FileNameAsColumn = false;
    bool WithoutExt = false;
    bool MoveFiles = false;
    std::string MoveToFolder;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // Reads the keys (an empty "Filter" and "Ext" give kDefaultFilter), then Refresh.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    // DataFolder, Filter (exact) and Recursive equal; the move settings are not compared.
    bool SameAs(TDataConvertModel& other) override;
    // Rescans the folder and rebuilds the item names.
    void Refresh() override;
    // "Folder: " + DataFolder, the filter and whether subfolders count.
    std::string GetDescription() override;

    // The text after DataFolder's first occurrence without leading "/"; else unchanged.
    std::string GetItemName(const std::string& fullName) override;
    // Unchanged when it holds DataFolder; else DataFolder + "/" + the name.
    std::string GetFullName(const std::string& itemName) override;
    // GetItemName without the file extension.
    std::string GetItemCaption(const std::string& name) override;
    std::string GetFirstItem() override { return scanner_.FirstFile(); }
    int GetItemCount() override { return scanner_.Count(); }
    TStringList GetItemNames() override { return itemNames_; }
    std::string GetLocation() override { return DataFolder; }
    // Position of GetFullName(name) among the files found, ignoring case; −1 when absent.
    int IndexOfItem(const std::string& name) override;
    // The options must be file source options (EInvalidCast otherwise): they get the
    // file-name-column flags and file `index` as their source item.
    void ConfigSourceOptions(TSourceOptions& sourceOptions, int index) override;
    // With MoveFiles, each file (a path) is moved into MoveToFolder, never over an existing
    // file; every move is tried and logged. Throws, naming each file that stayed, when any
    // move failed: the next run would convert that file again.
    void AfterConvertItems(const TStringList& files) override;
    // Throws "Data folder \"…\" not exists." for a missing folder; the warning naming the
    // folder and the filter when no file matches.
    std::string CheckItems() override;

    const TFolderScanner& Scanner() const { return scanner_; }

private:
    TStringList itemNames_;
    TFolderScanner scanner_;
};
