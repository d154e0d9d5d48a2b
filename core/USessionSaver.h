// USessionSaver.h — asks whether an edited session should be saved, and saves it through the
// "Save Session" dialog, remembering whether the user also asked for a batch file.
#pragma once
#include "UTaskSession.h"

class TSessionSaver : public TObject {
public:
    // Not owned.
    explicit TSessionSaver(TTaskSession& session) : session_(session) {}

    // True when the session is not empty, was modified and the user answers Yes.
    bool ShouldSave();
    // "Save changed session now?" and the session's name; true for Yes.
    bool AskSave();
    // Shows the dialog and saves the session under the chosen name (Save As). Throws what
    // the save throws.
    void ShowSaveDialog();
    bool MakeBatch() const { return makeBatch_; }

private:
    TTaskSession& session_;
    bool makeBatch_ = false;
};
