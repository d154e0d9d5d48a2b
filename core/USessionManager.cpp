#include "USessionManager.h"

#include "UConvertApp.h"
#include "UFileUtils.h"
#include "USessionSaver.h"

bool TSessionManager::QuerySave(TTaskSession& session) { return TSessionSaver(session).ShouldSave(); }

bool TSessionManager::Save(TTaskSession& session) {
    TSessionSaver saver(session);
    saver.ShowSaveDialog();
    const bool result = !session.FileName().empty() && FileExists(session.FileName());
    if (result && saver.MakeBatch() && batchFileCreator_) batchFileCreator_->ExecuteForSession(session.FileName());
    return result;
}

TSessionManager* TSessionManager::ApplicationManager() {
    auto* app = dynamic_cast<TConvertApp*>(TApp::Instance());
    return app ? dynamic_cast<TSessionManager*>(app->SessionManager()) : nullptr;
}
