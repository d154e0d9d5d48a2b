// USessionSaveDlg.h — the "Save Session" dialog's state and buttons: the session file edit
// with its filter and default extension, the description, and the check of the typed name
// (a bare name goes to the product's folder under the user's documents).
#pragma once
#include <string>

#include "UObject.h"

class TSessionSaveDlg : public TObject {
public:
    // The edit and its file dialog's filter and default extension (without the dot).
    std::string FileNameEdit, Filter, DefaultExt;
    // The word-wrapped description label.
    std::string Description;

    // Shows the window (SessionUI); the result: true when the user chose to save.
    bool Execute();
    // Completes and checks the edit's name; a message and false when it cannot be used.
    bool ValidateFileName();
    // The buttons: "OK", "Save && Make Batch File" and cancel.
    void SaveClick();
    void BatchClick();
    void CancelClick();

    bool Result() const { return result_; }
    bool MakeBatch() const { return makeBatch_; }
    bool Closed() const { return closed_; }

private:
    bool result_ = false;
    bool makeBatch_ = false;
    bool closed_ = false;
};
