// UStartTaskDlg.h — the start dialog: links that start the two wizards or open a saved
// session (each session link with a drop-down list of recent session files) and the switch
// that keeps the dialog from showing at start. Every link runs its main-window command and
// then closes the dialog.
#pragma once
#include <QDialog>
#include <QMenu>

class QCheckBox;
class QToolButton;
class TMainForm;

class TStartTaskDlg : public QDialog {
    Q_OBJECT
public:
    // `main` is the main window whose commands the links run (borrowed).
    explicit TStartTaskDlg(TMainForm& main, QWidget* parent = nullptr);

    void WizardImportFileClick();
    void WizardImportFolderClick();
    void OpenFileSessionClick();
    void OpenFolderSessionClick();
    void FileSessionClick(const std::string& fileName);
    void FolderSessionClick(const std::string& fileName);
    // "Do not show on start": the setting follows the box and is saved at once.
    void NotShowClick();
    QMenu& FileSessions() { return pmFileSessions_; }
    QMenu& FolderSessions() { return pmFolderSessions_; }

private:
    void AddLink(class QGridLayout* grid, int row, const char* name, const QString& text, const char* icon,
                 std::function<void()> click, QMenu* recent, const char* arrowName);
    void FillRecent(QMenu& menu, const std::string& key, std::function<void(const std::string&)> open);

    TMainForm& main_;
    QCheckBox* chkNotShow_;
    QMenu pmFileSessions_, pmFolderSessions_;
};
