#include "UQtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>

#include "UAppUI.h"
#include "UBatchFileWindow.h"
#include "UExceptionReportDlg.h"
#include "UMessagePump.h"
#include "UNotifyUpdateDlg.h"
#include "USessionSaveWindow.h"
#include "USessionUI.h"
#include "UUserDialogs.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// "Text (*.a;*.b)|*.a;*.b|..." as Qt's ";;"-separated name filters.
QString QtFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split('|');
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        const int open = parts[i].indexOf('(');
        names << (open >= 0 ? parts[i].left(open).trimmed() : parts[i]) + " (" + patterns + ")";
    }
    return names.join(";;");
}

QWidget* ActiveWindow() { return QApplication::activeWindow(); }

class TQtUserDialogs : public IUserDialogs {
public:
    void ShowMessage(const std::string& text) override {
        QMessageBox::information(ActiveWindow(), QApplication::applicationName(), Q(text));
    }
    void ShowError(const std::string& title, const std::string& text) override {
        QMessageBox::critical(ActiveWindow(), Q(title), Q(text));
    }
    bool InputText(const std::string& caption, const std::string& prompt, std::string& value) override {
        bool ok = false;
        const QString text = QInputDialog::getText(ActiveWindow(), Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
        if (ok) value = text.toStdString();
        return ok;
    }
    bool Confirm(const std::string& text) override {
        return QMessageBox::question(ActiveWindow(), QApplication::applicationName(), Q(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    bool ConfirmOkCancel(const std::string& text) override {
        return QMessageBox::question(ActiveWindow(), QApplication::applicationName(), Q(text),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
    bool OpenFileName(const std::string& filter, const std::string& defaultExt, std::string& fileName) override {
        return Ask(QFileDialog::AcceptOpen, filter, defaultExt, fileName);
    }
    bool SaveFileName(const std::string& filter, const std::string& defaultExt, std::string& fileName) override {
        return Ask(QFileDialog::AcceptSave, filter, defaultExt, fileName);
    }
    bool ChooseFolder(std::string& folder) override {
        const QString chosen = QFileDialog::getExistingDirectory(ActiveWindow(), QString(), Q(folder));
        if (chosen.isEmpty()) return false;
        folder = chosen.toStdString();
        return true;
    }
    bool OpenUrl(const std::string& target) override {
        return QDesktopServices::openUrl(QUrl::fromUserInput(Q(target)));
    }
    void SetClipboardText(const std::string& text) override { QApplication::clipboard()->setText(Q(text)); }
    std::time_t Now() override { return std::time(nullptr); }

private:
    static bool Ask(QFileDialog::AcceptMode mode, const std::string& filter, const std::string& defaultExt,
                    std::string& fileName) {
        QFileDialog dialog(ActiveWindow(), QString(), Q(fileName), QtFilter(filter));
        dialog.setAcceptMode(mode);
        dialog.setDefaultSuffix(Q(defaultExt));
        if (mode == QFileDialog::AcceptOpen) dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        fileName = dialog.selectedFiles().first().toStdString();
        return true;
    }
};

class TQtSessionUI : public ISessionUI {
public:
    bool Confirm(const std::string& text) override { return UserDialogs().Confirm(text); }
    void ShowMessage(const std::string& text) override { UserDialogs().ShowMessage(text); }
    void ShowSessionSaveDlg(TSessionSaveDlg& dlg) override { TSessionSaveWindow(dlg).exec(); }
    void ShowBatchFileDlg(TLogonBatchFileCreateDlg& dlg) override { TBatchFileWindow(dlg).exec(); }
    void OpenDocument(const std::string& fileName) override { UserDialogs().OpenUrl(fileName); }
    void ShowCrontabLine(const std::string& line) override { ShowCrontabWindow(line); }
};

class TQtAppUI : public IAppUI {
public:
    void NotifyUpdate() override { TNotifyUpdateDlg::NotifyUpdate(); }
    void ShowExceptionReport(const std::string& message) override {
        // Before the window's application exists (a start that failed) there is nothing to
        // show a window in.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            std::fprintf(stderr, "Quillmoor error: %s\n", message.c_str());
            return;
        }
        TExceptionReportDlg::ShowReport(message);
    }
};

TQtAppUI& QtAppUI() {
    static TQtAppUI ui;
    return ui;
}

TQtUserDialogs& QtDialogs() {
    static TQtUserDialogs dialogs;
    return dialogs;
}

IUserDialogs*& InstalledDialogs() {
    static IUserDialogs* dialogs = nullptr;
    return dialogs;
}

}  // namespace

IUserDialogs& UserDialogs() { return InstalledDialogs() ? *InstalledDialogs() : QtDialogs(); }

void SetUserDialogs(IUserDialogs* dialogs) { InstalledDialogs() = dialogs; }

void ProcessWindowEvents() { QCoreApplication::processEvents(); }

std::function<void()> ThrottledMessagePump() {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [clock] {
        if (clock->elapsed() < 25) return;
        ProcessWindowEvents();
        clock->restart();
    };
}

void InstallQtServices() {
    static TQtSessionUI sessionUI;
    SetSessionUI(&sessionUI);
    SetMessagePump(ThrottledMessagePump());
}

void UninstallQtServices() {
    SetSessionUI(nullptr);
    SetMessagePump({});
}

void InstallQtAppUI() { SetAppUI(&QtAppUI()); }

void UninstallQtAppUI() {
    TNotifyUpdateDlg::EndCheck();
    SetAppUI(nullptr);
}
