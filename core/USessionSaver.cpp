#include "USessionSaver.h"

#include "USessionSaveDlg.h"
#include "USessionUI.h"
#include "UStrUtils.h"

bool TSessionSaver::ShouldSave() { return !session_.IsEmpty() && session_.IsModified() && AskSave(); }

bool TSessionSaver::AskSave() { return SessionUI().Confirm("Save changed session now?\r\n" + session_.GetDisplayName()); }

void TSessionSaver::ShowSaveDialog() {
    TSessionSaveDlg dialog;
    dialog.FileNameEdit = session_.FileName();
    dialog.Filter = session_.Filter();
    dialog.DefaultExt = session_.DefaultExt();
    dialog.Description = "Save Session (" + ReplaceAll(session_.GetDisplayName(), "\r\n", "  ") + ")";
    makeBatch_ = false;
    if (dialog.Execute()) session_.SaveAs(dialog.FileNameEdit);
    makeBatch_ = dialog.MakeBatch();
}
