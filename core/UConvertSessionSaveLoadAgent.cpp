#include "UConvertSessionSaveLoadAgent.h"

#include "UException.h"
#include "ULog.h"
#include "USessionUI.h"

TSessionManager& TConvertSessionSaveLoadAgent::Manager() {
    TSessionManager* manager = manager_ ? manager_ : TSessionManager::ApplicationManager();
    if (!manager) throw Exception("No session manager");
    return *manager;
}

bool TConvertSessionSaveLoadAgent::QuerySave() {
    try {
        mapper_.SaveSessionOptions();
        if (!Manager().QuerySave(session_)) return true;
        if (!mapper_.Validate()) return false;
        // A save dialog the user cancels lets the wizard close, as No would have.
        Manager().Save(session_);
        return true;
    } catch (const std::exception& e) {
        TLog::GlobalLogger().Error(std::string("TConvertSessionSaveLoadAgent.QuerySave: ") + e.what());
        SessionUI().ShowMessage(e.what());
        return false;
    }
}

bool TConvertSessionSaveLoadAgent::Save() {
    try {
        if (!mapper_.Validate()) return false;
        mapper_.SaveSessionOptions();
        return Manager().Save(session_);
    } catch (const std::exception& e) {
        TLog::GlobalLogger().Error(std::string("TConvertSessionSaveLoadAgent.Save: ") + e.what());
        SessionUI().ShowMessage(e.what());
        return false;
    }
}

void TConvertSessionSaveLoadAgent::Load(const std::string& fileName) {
    session_.LoadFromFile(fileName);
    mapper_.LoadSessionOptions();
}
