// ScriptedSessionUI.h — a user interface for tests of session saving and batch files: it
// keeps every message, question, shown file and crontab line, answers questions as told and
// lets the test play the user in the two windows.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ULogonBatchFileCreator.h"
#include "USessionSaveDlg.h"
#include "USessionUI.h"

class TScriptedSessionUI : public ISessionUI {
public:
    std::vector<std::string> Messages, Questions, Opened, CrontabLines;
    bool Answer = true;
    // The user in the window; a window the script leaves open is cancelled.
    std::function<void(TSessionSaveDlg&)> OnSaveDlg;
    std::function<void(TLogonBatchFileCreateDlg&)> OnBatchDlg;
    int SaveDlgShown = 0, BatchDlgShown = 0;

    TScriptedSessionUI() { SetSessionUI(this); }
    ~TScriptedSessionUI() override { SetSessionUI(nullptr); }

    bool Confirm(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowSessionSaveDlg(TSessionSaveDlg& dlg) override {
        ++SaveDlgShown;
        if (OnSaveDlg) OnSaveDlg(dlg);
        if (!dlg.Closed()) dlg.CancelClick();
    }
    void ShowBatchFileDlg(TLogonBatchFileCreateDlg& dlg) override {
        ++BatchDlgShown;
        if (OnBatchDlg) OnBatchDlg(dlg);
        if (!dlg.Closed()) dlg.CancelClick();
    }
    void OpenDocument(const std::string& fileName) override { Opened.push_back(fileName); }
    void ShowCrontabLine(const std::string& line) override { CrontabLines.push_back(line); }
};
