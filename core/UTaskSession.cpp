/*
 * Gives every task session its save-as, recent-list and modified logic on top of the load, save,
 * compare and create methods that each session kind supplies.
 */
#include "UTaskSession.h"

#include <filesystem>
#include <system_error>

#include "UException.h"
#include "UFileUtils.h"
#include "ULog.h"

void TTaskSession::SaveAs(const std::string& fileName) {
    // The name is set before the backup, the recent-list update and SaveToFile, so it stays set
    // even when SaveToFile raises.
    fileName_ = fileName;
    if (FileExists(fileName)) {
        std::error_code ec;
        // The error_code overload reports a failed backup in ec instead of throwing, and ec is not
        // checked.
        std::filesystem::copy_file(fileName, fileName + ".bak", std::filesystem::copy_options::overwrite_existing,
                                   ec);
    }
    AddToRecentFiles(fileName);
    SaveToFile(fileName);
}

void TTaskSession::AddToRecentFiles(const std::string& fileName) {
    // The list is a convenience: a registry that cannot be written never stops a save or a load.
    try {
        recentFiles_.Add(fileName);
    } catch (const Exception& e) {
        TLog::GlobalLogger().Debug("Recent files not updated: " + e.Message());
    }
}

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting) {
    recentFiles_.SetRegistryKey(std::string(kRecentKeyRoot) + setting.SubKey);
    filter_ = setting.Filter;
    defaultExt_ = setting.DefaultExt;
    section_ = setting.Section;
}

bool TTaskSession::IsModified() {
    if (fileName_.empty()) return true;
    // Each call loads the whole file again into a new session of the same kind; a load that raises
    // passes out of IsModified.
    std::unique_ptr<TTaskSession> fresh = CreateSameType();
    fresh->LoadFromFile(fileName_);
    return !fresh->SameAs(*this);
}

std::string TTaskSession::GetDisplayName() {
    return fileName_.empty() ? GetDescription() : fileName_;
}
