#include "UStartTaskDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "UAppSettings.h"
#include "UGuard.h"
#include "UMainForm.h"
#include "URecentFiles.h"

namespace {

const char* const kSessionListKey = "Software\\Harrowell\\Quillmoor\\SessionList";
const char* const kNTo1SessionListKey = "Software\\Harrowell\\Quillmoor\\NTo1SessionList";

QLabel* Heading(QWidget* parent, const QString& text) {
    auto* label = new QLabel("<b>" + text + "</b>", parent);
    return label;
}

}  // namespace

TStartTaskDlg::TStartTaskDlg(TMainForm& main, QWidget* parent) : QDialog(parent), main_(main) {
    setObjectName("frmStartTask");
    setWindowTitle("Start a task - Quillmoor");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    grid->addWidget(Heading(this, "Wizard Import"), 0, 0, 1, 3);
    AddLink(grid, 1, "alblWizardImportFile", "Wizard - 1 File To 1 Table", ":/icons/import.png",
            [this] { WizardImportFileClick(); }, nullptr, nullptr);
    AddLink(grid, 2, "alblWizardImportFolder", "Wizard - N Files To 1 Table ", ":/icons/import.png",
            [this] { WizardImportFolderClick(); }, nullptr, nullptr);
    grid->addWidget(Heading(this, "Open Saved Session"), 3, 0, 1, 3);
    AddLink(grid, 4, "alblOpenFileSession", "Session - 1 File To 1 Table", ":/icons/session.png",
            [this] { OpenFileSessionClick(); }, &pmFileSessions_, "btnFileSessions");
    AddLink(grid, 5, "alblOpenFolderSession", "Session - N Files To 1 Table", ":/icons/session.png",
            [this] { OpenFolderSessionClick(); }, &pmFolderSessions_, "btnFolderSessions");
    grid->setColumnStretch(1, 1);
    FillRecent(pmFileSessions_, kSessionListKey, [this](const std::string& f) { FileSessionClick(f); });
    FillRecent(pmFolderSessions_, kNTo1SessionListKey, [this](const std::string& f) { FolderSessionClick(f); });

    auto* bottom = new QHBoxLayout;
    chkNotShow_ = new QCheckBox("Do not show on start", this);
    chkNotShow_->setObjectName("chkNotShow");
    chkNotShow_->setChecked(!TAppSettings::ShowLaunch());
    connect(chkNotShow_, &QCheckBox::clicked, this, [this] { Guarded([this] { NotShowClick(); }); });
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(chkNotShow_);
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addSpacing(8);
    layout->addLayout(bottom);
}

void TStartTaskDlg::AddLink(QGridLayout* grid, int row, const char* name, const QString& text, const char* icon,
                            std::function<void()> click, QMenu* recent, const char* arrowName) {
    auto* image = new QToolButton(this);
    image->setIcon(QIcon(icon));
    image->setAutoRaise(true);
    auto* link = new QLabel("<a href=\"#\">" + text.toHtmlEscaped() + "</a>", this);
    link->setObjectName(name);
    link->setCursor(Qt::PointingHandCursor);
    auto run = [click] { Guarded(click); };
    connect(image, &QToolButton::clicked, this, run);
    connect(link, &QLabel::linkActivated, this, run);
    grid->addWidget(image, row, 0);
    grid->addWidget(link, row, 1);
    if (recent) {
        auto* arrow = new QToolButton(this);
        arrow->setObjectName(arrowName);
        arrow->setText("...");
        arrow->setPopupMode(QToolButton::MenuButtonPopup);
        arrow->setMenu(recent);
        connect(arrow, &QToolButton::clicked, this, run);
        grid->addWidget(arrow, row, 2);
    }
}

void TStartTaskDlg::FillRecent(QMenu& menu, const std::string& key, std::function<void(const std::string&)> open) {
    TRecentFiles recent;
    recent.SetRegistryKey(key);
    const TStringList files = recent.Files();
    for (int i = 0; i < files.Count(); ++i) {
        const std::string file = files[i];
        QAction* item = menu.addAction(QString::fromStdString(file));
        connect(item, &QAction::triggered, this, [open, file] { Guarded([&] { open(file); }); });
    }
}

void TStartTaskDlg::WizardImportFileClick() {
    main_.Import1To1();
    accept();
}

void TStartTaskDlg::WizardImportFolderClick() {
    main_.ImportNTo1();
    accept();
}

void TStartTaskDlg::OpenFileSessionClick() {
    main_.Open1To1Session();
    accept();
}

void TStartTaskDlg::OpenFolderSessionClick() {
    main_.OpenNTo1Session();
    accept();
}

void TStartTaskDlg::FileSessionClick(const std::string& fileName) {
    main_.OpenSession1To1(fileName);
    accept();
}

void TStartTaskDlg::FolderSessionClick(const std::string& fileName) {
    main_.OpenSessionNTo1(fileName);
    accept();
}

void TStartTaskDlg::NotShowClick() {
    TAppSettings::SetShowLaunch(!chkNotShow_->isChecked());
    TAppSettings::Save();
}
