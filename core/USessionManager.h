// USessionManager.h — the application's one place that decides about saving sessions: whether
// an edited session should be saved before its wizard closes, saving it through the "Save
// Session" dialog, and the batch file offered after a save.
#pragma once
#include "UBatchFileCreator.h"
#include "UTaskSession.h"

class TSessionManager : public TObject {
public:
    // The batch file creator used after saving (not owned; nullptr: no batch files).
    explicit TSessionManager(TBatchFileCreator* batchFileCreator) : batchFileCreator_(batchFileCreator) {}

    // True when the user wants the session saved (see TSessionSaver::ShouldSave).
    bool QuerySave(TTaskSession& session);
    // Shows the save dialog; true when the session file exists afterwards. When the user
    // asked for a batch file too, the batch-file dialog follows. Throws what the save throws.
    bool Save(TTaskSession& session);

    // The application's session manager; nullptr when there is none.
    static TSessionManager* ApplicationManager();

private:
    TBatchFileCreator* batchFileCreator_;
};
