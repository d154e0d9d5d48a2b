#include "UNotifyUpdateDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <memory>

#include "UAboutBox.h"
#include "UGuard.h"
#include "USpecialFolders.h"
#include "UUpdateCheck.h"
#include "UUserDialogs.h"
#include "UVersion.h"

namespace {

// How often the window's thread looks whether the request has ended.
constexpr int kPollMs = 100;

std::unique_ptr<TUpdateCheck>& Running() {
    static std::unique_ptr<TUpdateCheck> check;
    return check;
}

long gTimeoutMs = 10000;
bool gWatching = false;
// Each watch has its number; a watch whose check was abandoned stops.
int gWatch = 0;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QLabel* NewLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Texts come from the network: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The answer of a finished check: the automatic check speaks only of a newer version; the
// manual one always answers, a failed request included.
void Present(const TUpdateCheck& check, bool newer) {
    if (!check.Manual() && !newer) return;
    if (check.Manual() && !newer && !check.Failure().empty()) {
        UserDialogs().ShowError("Check Update", "Cannot check for updates: " + check.Failure());
        return;
    }
    TNotifyUpdateDlg dialog;
    dialog.setWindowTitle(check.Manual() ? "Check Update" : "Upgrade Notify");
    if (newer)
        dialog.ShowUpdateAvailable(check.ServerVersion(), check.ProductPageUrl());
    else
        dialog.ShowLatestVersion(check.CurrentVersion(), check.UpdateNewsUrl());
    dialog.exec();
}

void Poll(int watch) {
    if (watch != gWatch) return;
    TUpdateCheck* check = Running().get();
    if (check == nullptr) {
        gWatching = false;
        return;
    }
    // A logon or another dialog keeps the answer waiting rather than being covered by it.
    if (!check->Finished() || QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(kPollMs, [watch] { Poll(watch); });
        return;
    }
    gWatching = false;
    const std::unique_ptr<TUpdateCheck> done = std::move(Running());
    Guarded([&] { Present(*done, done->Conclude(Now())); });
}

}  // namespace

TNotifyUpdateDlg::TNotifyUpdateDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("frmNotifyUpdate");
    setWindowTitle("Upgrade Notify");
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(14);
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(":/icons/quillmoor.png").scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    lblHeader = NewLabel(this, "lblHeader");
    QFont bold = lblHeader->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    lblHeader->setFont(bold);
    lblHeader->setMinimumWidth(380);
    lblNotify = NewLabel(this, "lblNotify");
    lblLink = new THyperLink(this);
    lblLink->setObjectName("lblLink");
    lblLink->setTextFormat(Qt::PlainText);
    grid->addWidget(lblHeader, 0, 1);
    grid->addWidget(lblNotify, 1, 1);
    grid->addWidget(lblLink, 2, 1, Qt::AlignLeft);
    grid->setRowMinimumHeight(3, 10);
    auto* bottom = new QHBoxLayout;
    chkNotShow = new QCheckBox("Do not remind me again", this);
    chkNotShow->setObjectName("chkNotShow");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    bottom->addWidget(chkNotShow);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    grid->addLayout(bottom, 4, 0, 1, 2);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(chkNotShow, &QCheckBox::clicked, this, [this] { Guarded([this] { chkNotShowClick(); }); });
    // The box shows what is stored; only a click writes.
    Guarded([this] { chkNotShow->setChecked(TUpdateCheck::NotifyIsOff()); });
}

void TNotifyUpdateDlg::ShowUpdateAvailable(const std::string& serverVersion, const std::string& productPage) {
    lblHeader->setText(Q("Updates are available for " + std::string(kProductName) + ", version " + serverVersion));
    lblNotify->setText("Please download and install latest version from ");
    lblLink->setText(Q(productPage));
    lblLink->SetURL(productPage);
}

void TNotifyUpdateDlg::ShowLatestVersion(const std::string& currentVersion, const std::string& newsPage) {
    lblHeader->setText(Q("This is the latest version (" + currentVersion + ") of " + kProductName));
    lblNotify->setText("You can see update news on this page: ");
    lblLink->setText(Q(newsPage));
    lblLink->SetURL(newsPage);
}

void TNotifyUpdateDlg::chkNotShowClick() { TUpdateCheck::SetNotifyOff(chkNotShow->isChecked()); }

void TNotifyUpdateDlg::NotifyUpdate() {
    if (Running()) return;
    auto check = std::make_unique<TUpdateCheck>(TUpdateCheck::ConfiguredAddress());
    check->SetTimeoutMs(gTimeoutMs);
    if (!check->StartAuto(Now())) return;
    Running() = std::move(check);
    WatchRunningCheck();
}

void TNotifyUpdateDlg::CheckUpdate() {
    if (Running()) {
        Running()->SetManual(true);
        WatchRunningCheck();
        return;
    }
    const std::string address = TUpdateCheck::ConfiguredAddress();
    if (address.empty()) {
        UserDialogs().ShowMessage("No update address is set. Add \"UpdateUrl\" to section [Web] of \"" +
                                  AvailablePerUserFolder() + "config.ini\".");
        return;
    }
    auto check = std::make_unique<TUpdateCheck>(address);
    check->SetTimeoutMs(gTimeoutMs);
    check->StartManual();
    Running() = std::move(check);
    WatchRunningCheck();
}

void TNotifyUpdateDlg::WatchRunningCheck() {
    if (QCoreApplication::instance() == nullptr || gWatching || !Running()) return;
    gWatching = true;
    const int watch = ++gWatch;
    QTimer::singleShot(kPollMs, [watch] { Poll(watch); });
}

void TNotifyUpdateDlg::EndCheck() {
    ++gWatch;
    gWatching = false;
    Running().reset();
}

TUpdateCheck* TNotifyUpdateDlg::RunningCheck() { return Running().get(); }

void TNotifyUpdateDlg::SetTimeoutMs(long value) { gTimeoutMs = value; }
