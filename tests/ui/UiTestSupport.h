// UiTestSupport.h — what the window's tests share: a recorder in place of the message boxes,
// file dialogs, links and clock; acting on the modal window that opens next; and a fixture
// folder of DBF tables.
#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "UUserDialogs.h"

// Records every box and answers from queues (Yes, OK and "cancel" by default).
class TRecordingDialogs : public IUserDialogs {
public:
    std::vector<std::string> Messages, Errors, Opened, Clipboard, Inputs;
    std::deque<bool> ConfirmAnswers;
    std::deque<std::string> InputAnswers;  // empty: the box is cancelled
    std::deque<std::string> FileAnswers;  // empty: the dialog is cancelled
    std::time_t Clock = 1767225600;       // 2026-01-01

    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowError(const std::string& title, const std::string& text) override { Errors.push_back(title + ": " + text); }
    bool InputText(const std::string& caption, const std::string& prompt, std::string& value) override {
        Inputs.push_back(caption + ": " + prompt);
        if (InputAnswers.empty()) return false;
        value = InputAnswers.front();
        InputAnswers.pop_front();
        return true;
    }
    bool Confirm(const std::string& text) override { return Answer(text); }
    bool ConfirmOkCancel(const std::string& text) override { return Answer(text); }
    bool OpenFileName(const std::string&, const std::string&, std::string& fileName) override { return File(fileName); }
    bool SaveFileName(const std::string&, const std::string&, std::string& fileName) override { return File(fileName); }
    bool ChooseFolder(std::string& folder) override { return File(folder); }
    bool OpenUrl(const std::string& target) override {
        Opened.push_back(target);
        return true;
    }
    void SetClipboardText(const std::string& text) override { Clipboard.push_back(text); }
    std::time_t Now() override { return Clock; }

private:
    bool Answer(const std::string& text) {
        Messages.push_back(text);
        if (ConfirmAnswers.empty()) return true;
        const bool answer = ConfirmAnswers.front();
        ConfirmAnswers.pop_front();
        return answer;
    }
    bool File(std::string& name) {
        if (FileAnswers.empty()) return false;
        name = FileAnswers.front();
        FileAnswers.pop_front();
        return !name.empty();
    }
};

// Counts the tests' dialog scopes, so that a watcher of one test never acts in the next.
inline int& ScopeGeneration() {
    static int generation = 0;
    return generation;
}

// Installs a recorder for one test; its end also ends the test's pending modal watchers. A
// window still open after 20 s fails the test and is closed, so that no test hangs.
class TDialogsScope {
public:
    TDialogsScope() {
        SetUserDialogs(&Dialogs);
        const int generation = ScopeGeneration();
        QTimer::singleShot(20000, [generation] {
            if (generation != ScopeGeneration()) return;
            ADD_FAILURE() << "a window was still open after 20 s";
            for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i)
                QApplication::activeModalWidget()->close();
        });
    }
    ~TDialogsScope() {
        ++ScopeGeneration();
        SetUserDialogs(nullptr);
    }
    TRecordingDialogs Dialogs;
};

// Runs `act` on the next modal window once it is shown and active (polling the event loop), so
// that a test can drive a window whose exec() it is about to call. Acting before the window
// system has activated it would leave that activation queued, and a window closed by `act`
// would then become active after it was hidden, taking the keys of the window under it.
// Gives up after `tries` polls.
inline void WhenModal(std::function<void(QWidget*)> act, const QWidget* notThis = nullptr, int tries = 200,
                      int generation = -1) {
    if (generation < 0) generation = ScopeGeneration();
    QTimer::singleShot(5, [act, notThis, tries, generation] {
        if (generation != ScopeGeneration()) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != notThis && modal->isVisible() && QApplication::activeWindow() == modal) {
            act(modal);
        } else if (tries > 0) {
            WhenModal(act, notThis, tries - 1, generation);
        }
    });
}

// The child widget of that object name and class; fails the test when missing.
template <class T>
T* Child(QWidget* parent, const char* name) {
    T* child = parent ? parent->findChild<T*>(name) : nullptr;
    if (child == nullptr) ADD_FAILURE() << "no " << name << " in " << (parent ? parent->objectName().toStdString() : "(none)");
    return child;
}

// A new folder holding three empty DBF tables, under the test's temporary folder.
std::string MakeDbfFolder(const std::string& parent);
// The temporary folder of the whole test run.
const std::string& TestRunFolder();
