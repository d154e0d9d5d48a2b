#include "USessionSaveDlg.h"

#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "USessionUI.h"
#include "USpecialFolders.h"
#include "UStrUtils.h"

bool TSessionSaveDlg::Execute() {
    result_ = false;
    makeBatch_ = false;
    closed_ = false;
    SessionUI().ShowSessionSaveDlg(*this);
    return result_;
}

bool TSessionSaveDlg::ValidateFileName() {
    std::string name = Trim(FileNameEdit);
    if (name.empty()) {
        SessionUI().ShowMessage("Please choose/enter Sessoin file.");
        return false;
    }
    if (ExtractFileName(name) == name) {
        std::string bare = name;
        for (char& c : bare)
            if (c == ' ') c = '_';
        const std::string folder = DocumentsFolder() + "/Quillmoor";
        ForceDirectories(folder);
        name = folder + "/" + bare;
    }
    if (ExtractFileExt(name).empty()) name += "." + DefaultExt;
    FileNameEdit = name;
    if (FileExists(name)) return true;
    const std::string reason = TryCreateFile(name);
    if (!reason.empty()) {
        SessionUI().ShowMessage("Can not create Session file \"" + name + "\": " + reason +
                                ", please select another file.");
        return false;
    }
    return true;
}

void TSessionSaveDlg::SaveClick() {
    if (!ValidateFileName()) return;
    result_ = true;
    closed_ = true;
}

void TSessionSaveDlg::BatchClick() {
    if (!ValidateFileName()) return;
    result_ = true;
    makeBatch_ = true;
    closed_ = true;
}

void TSessionSaveDlg::CancelClick() {
    result_ = false;
    closed_ = true;
}
