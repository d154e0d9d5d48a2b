// UConvertSessionSaveLoadAgent.h — a wizard's link between its pages and its session: saving
// before the wizard closes, saving on request and loading a session file into the pages.
#pragma once
#include <string>

#include "UConvertSessionFormMapper.h"
#include "USessionManager.h"

class TConvertSessionSaveLoadAgent : public TObject {
public:
    // All borrowed; `manager` nullptr uses the application's session manager.
    TConvertSessionSaveLoadAgent(TTaskSession& session, TConvertSessionFormMapper& mapper,
                                 TSessionManager* manager = nullptr)
        : session_(session), mapper_(mapper), manager_(manager) {}

    // Before the wizard closes: pages to models; when the user wants to save, the pages must
    // validate, then the save dialog shows. True: the wizard may close. A failed save shows
    // its error and answers false, so no edit is lost.
    bool QuerySave();
    // False when a page does not validate or the save fails (its error shown); else pages
    // to models and whether the session file exists after the save dialog.
    bool Save();
    // The session from the file, then models to pages. Throws what the load throws.
    void Load(const std::string& fileName);

private:
    TSessionManager& Manager();
    TTaskSession& session_;
    TConvertSessionFormMapper& mapper_;
    TSessionManager* manager_;
};
