// UNotifyUpdateDlg.h — the update check's window and its two entry points: the automatic
// check at the start of an interactive run ("Upgrade Notify", shown only when a newer version
// exists) and the manual check of the Help menu ("Check Update", which always answers). The
// check itself is TUpdateCheck; one runs at a time, and its answer is shown on the window's
// thread once its request has ended and no other modal window is open.
#pragma once
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class THyperLink;
class TUpdateCheck;

class TNotifyUpdateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNotifyUpdateDlg(QWidget* parent = nullptr);

    // The automatic check: decides from the registry whether to ask and starts the request;
    // returns at once. Needs no Qt application yet (it starts before the main window).
    static void NotifyUpdate();
    // The manual check. Without an update address it says so; while a check runs, that
    // check's answer is shown as the manual one.
    static void CheckUpdate();
    // Watches a running check until its answer can be shown. Requires the Qt application.
    static void WatchRunningCheck();
    // Abandons a running check without showing anything (at exit); returns within the
    // request's time-out.
    static void EndCheck();
    // The running check; nullptr when none runs.
    static TUpdateCheck* RunningCheck();
    // The request's time-out of checks started from now on (the default is ten seconds).
    static void SetTimeoutMs(long value);

    // The window for a newer version: header, text and the product page's link.
    void ShowUpdateAvailable(const std::string& serverVersion, const std::string& productPage);
    // The window for the latest version: header, text and the update news page's link.
    void ShowLatestVersion(const std::string& currentVersion, const std::string& newsPage);
    // "Do not remind me again": writes "NotNotifyUpdate" as "-1" (checked) or "0".
    void chkNotShowClick();

    QLabel* lblHeader;
    QLabel* lblNotify;
    THyperLink* lblLink;
    QCheckBox* chkNotShow;
    QPushButton* btnClose;
};
