#include "USessionSaveWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UGuard.h"
#include "USessionSaveDlg.h"
#include "UUserDialogs.h"
#include "ui_SessionSaveWindow.h"

TSessionSaveWindow::TSessionSaveWindow(TSessionSaveDlg& dlg, QWidget* parent)
    : QDialog(parent), dlg_(dlg), ui_(std::make_unique<Ui::SessionSaveWindow>()) {
    ui_->setupUi(this);
    ui_->lblSessionDesc->setText(QString::fromStdString(dlg_.Description));
    ui_->edtSessionFile->Edit()->setText(QString::fromStdString(dlg_.FileNameEdit));
    ui_->edtSessionFile->SetFilter(QString::fromStdString(dlg_.Filter));
    ui_->edtSessionFile->SetDefaultExt(QString::fromStdString(dlg_.DefaultExt));
    ui_->edtSessionFile->SetSaveMode(true);
    connect(ui_->btnSave, &QPushButton::clicked, this, [this] { Press(&TSessionSaveDlg::SaveClick); });
    connect(ui_->btnBatch, &QPushButton::clicked, this, [this] { Press(&TSessionSaveDlg::BatchClick); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { Press(&TSessionSaveDlg::CancelClick); });
}

TSessionSaveWindow::~TSessionSaveWindow() = default;

void TSessionSaveWindow::Press(void (TSessionSaveDlg::*operation)()) {
    Guarded([this, operation] {
        TSessionSaveDlg& dlg = dlg_;
        dlg.FileNameEdit = ui_->edtSessionFile->Edit()->text().toStdString();
        (dlg.*operation)();
        ui_->edtSessionFile->Edit()->setText(QString::fromStdString(dlg.FileNameEdit));
        if (dlg.Closed()) accept();
    });
}

void ShowCrontabWindow(const std::string& line) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("frmCrontabLine");
    dialog.setWindowTitle("Schedule Task");
    auto* layout = new QVBoxLayout(&dialog);
    auto* hint = new QLabel(
        "Nothing has been scheduled. To run the batch file every day at 02:00, add this line "
        "to your crontab (crontab -e):",
        &dialog);
    hint->setWordWrap(true);
    auto* text = new QPlainTextEdit(QString::fromStdString(line), &dialog);
    text->setObjectName("memCrontabLine");
    text->setReadOnly(true);
    text->setMinimumWidth(520);
    text->setMaximumHeight(80);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
    copy->setObjectName("btnCopy");
    QObject::connect(copy, &QPushButton::clicked, &dialog, [line] { Guarded([&] { UserDialogs().SetClipboardText(line); }); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(hint);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.exec();
}

void TSessionSaveWindow::reject() {
    // Closing the window is cancelling it.
    if (!dlg_.Closed()) dlg_.CancelClick();
    QDialog::reject();
}
