// USessionSaveWindow.h — the "Save Session" window over the dialog state of the core: the edit
// is kept in step with the state, and the buttons call the state's operations, which decide
// when the window closes.
#pragma once
#include <QDialog>
#include <memory>

class TSessionSaveDlg;
namespace Ui {
class SessionSaveWindow;
}

class TSessionSaveWindow : public QDialog {
    Q_OBJECT
public:
    explicit TSessionSaveWindow(TSessionSaveDlg& dlg, QWidget* parent = nullptr);
    ~TSessionSaveWindow() override;

protected:
    void reject() override;

private:
    // Runs a button's operation on the state, then shows the completed name or closes.
    void Press(void (TSessionSaveDlg::*operation)());

    TSessionSaveDlg& dlg_;
    std::unique_ptr<Ui::SessionSaveWindow> ui_;
};

// Shows the crontab line that would run a batch file, with a button that copies it.
void ShowCrontabWindow(const std::string& line);
