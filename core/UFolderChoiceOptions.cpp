#include "UFolderChoiceOptions.h"

#include "UFileHelpers.h"
#include "UFileSourceOptions.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UMyIniFile.h"
#include "URttiUtil.h"
#include "UStrUtils.h"

void TFolderChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ini.WriteString(section, "DataFolder", DataFolder);
    ini.WriteBool(section, "Recursive", Recursive);
    ini.WriteString(section, "Filter", Filter);
    ini.WriteBool(section, "MoveFiles", MoveFiles);
    ini.WriteString(section, "MoveToFolder", MoveToFolder);
}

void TFolderChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    DataFolder = ini.ReadString(section, "DataFolder", "");
    Recursive = ini.ReadBool(section, "Recursive", false);
    Filter = ini.ReadString(section, "Filter", "");
    if (Filter.empty()) {
        const std::string ext = ini.ReadString(section, "Ext", "");
        Filter = ext.empty() ? kDefaultFilter : ext == "all" ? "*.*" : "*." + ext;
    }
    MoveFiles = ini.ReadBool(section, "MoveFiles", false);
    MoveToFolder = ini.ReadString(section, "MoveToFolder", "");
    Refresh();
}

bool TFolderChoiceOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TFolderChoiceOptions>(other);
    return DataFolder == o.DataFolder && Filter == o.Filter && Recursive == o.Recursive;
}

void TFolderChoiceOptions::Refresh() {
    scanner_.Clear();
    itemNames_.Clear();
    // No folder chosen yet: nothing to scan (never the file system's root).
    if (DataFolder.empty()) return;
    scanner_.SetFolder(IncludeTrailingPathDelimiter(DataFolder));
    scanner_.SetFilter(Filter);
    scanner_.SetRecursive(Recursive);
    scanner_.Scan();
    for (const auto& file : scanner_.Files().Items()) itemNames_.Add(GetItemName(file));
}

std::string TFolderChoiceOptions::GetDescription() {
    return TDataConvertModel::GetDescription() + "\r\nFolder: " + DataFolder + ", Filter: " + Filter +
           ", Recursive: " + (Recursive ? "1" : "0");
}

std::string TFolderChoiceOptions::GetItemName(const std::string& fullName) {
    const size_t at = DataFolder.empty() ? std::string::npos : fullName.find(DataFolder);
    if (at == std::string::npos) return fullName;
    std::string rest = fullName.substr(at + DataFolder.size());
    while (!rest.empty() && rest[0] == PathDelim) rest.erase(0, 1);
    return rest;
}

std::string TFolderChoiceOptions::GetFullName(const std::string& itemName) {
    if (!DataFolder.empty() && itemName.find(DataFolder) != std::string::npos) return itemName;
    std::string rest = itemName;
    while (!rest.empty() && rest[0] == PathDelim) rest.erase(0, 1);
    return IncludeTrailingPathDelimiter(DataFolder) + rest;
}

std::string TFolderChoiceOptions::GetItemCaption(const std::string& name) {
    return RemoveFileExt(GetItemName(name));
}

int TFolderChoiceOptions::IndexOfItem(const std::string& name) {
    const std::string full = GetFullName(name);
    const auto& files = scanner_.Files().Items();
    for (size_t i = 0; i < files.size(); ++i)
        if (SameText(files[i], full)) return int(i);
    return -1;
}

void TFolderChoiceOptions::ConfigSourceOptions(TSourceOptions& sourceOptions, int index) {
    auto* fileOptions = dynamic_cast<TFileSourceOptions*>(&sourceOptions);
    if (!fileOptions) throw EInvalidCast();
    fileOptions->FileNameAsColumn = FileNameAsColumn;
    fileOptions->WithoutExt = WithoutExt;
    fileOptions->SetSourceItem(GetFullName(scanner_.Files()[index]));
}

std::string TFolderChoiceOptions::CheckItems() {
    if (!DirectoryExists(DataFolder)) throw Exception("Data folder \"" + DataFolder + "\" not exists.");
    if (GetItemCount() > 0) return std::string();
    return "No file in the data folder \"" + DataFolder + "\" matches the filter \"" + Filter +
           "\"; nothing is converted.";
}

void TFolderChoiceOptions::AfterConvertItems(const TStringList& files) {
    if (!MoveFiles) return;
    std::string failures;
    for (const auto& file : files.Items()) {
        const std::string target = IncludeTrailingPathDelimiter(MoveToFolder) + ExtractFileName(file);
        TLog::GlobalLogger().Debug("Move file " + file + " to " + target);
        const std::string reason = MoveFileTo(file, target);
        if (reason.empty()) continue;
        const std::string line = "Can not move file " + file + " to " + target + ": " + reason;
        TLog::GlobalLogger().Error(line);
        failures += (failures.empty() ? "" : "\n") + line;
    }
    if (!failures.empty()) throw EFileError(failures);
}
