#include "UBatchFileWindow.h"

#include "UGuard.h"
#include "ULogonBatchFileCreator.h"
#include "ui_BatchFileWindow.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TBatchFileWindow::TBatchFileWindow(TLogonBatchFileCreateDlg& dlg, QWidget* parent)
    : QDialog(parent), dlg_(dlg), ui_(std::make_unique<Ui::BatchFileWindow>()) {
    ui_->setupUi(this);
    ui_->lblSessionFile->setText(Q(dlg_.SessionFileLabel));
    ui_->edtSessionFile->Edit()->setText(Q(dlg_.SessionFileEdit));
    ui_->edtLogFile->Edit()->setText(Q(dlg_.LogFileEdit));
    ui_->edtLogFile->SetSaveMode(true);
    ui_->edtBatchFile->Edit()->setText(Q(dlg_.BatchFileEdit));
    ui_->edtBatchFile->SetFilter("Batch files (*.sh)|*.sh");
    ui_->edtBatchFile->SetDefaultExt("sh");
    ui_->edtBatchFile->SetSaveMode(true);
    ui_->lblSourceDBType->setText(Q(dlg_.SourceDBTypeLabel));
    ui_->lblSourceDBOptionString->setText(Q(dlg_.SourceDBOptionLabel));
    ui_->pnlSourceDB->setVisible(!dlg_.SourceDBTypeLabel.empty());
    ui_->lblDestDBType->setText(Q(dlg_.DestDBTypeLabel));
    ui_->lblDestDBOptionString->setText(Q(dlg_.DestDBOptionLabel));
    ui_->pnlDestDB->setVisible(!dlg_.DestDBTypeLabel.empty());
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] { Press(&TLogonBatchFileCreateDlg::OKClick); });
    connect(ui_->btnScheduleTask, &QPushButton::clicked, this,
            [this] { Press(&TLogonBatchFileCreateDlg::ScheduleTaskClick); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { Press(&TLogonBatchFileCreateDlg::CancelClick); });
}

TBatchFileWindow::~TBatchFileWindow() = default;

void TBatchFileWindow::Press(void (TLogonBatchFileCreateDlg::*operation)()) {
    Guarded([this, operation] {
        TLogonBatchFileCreateDlg& dlg = dlg_;
        dlg.SessionFileEdit = ui_->edtSessionFile->Edit()->text().toStdString();
        dlg.LogFileEdit = ui_->edtLogFile->Edit()->text().toStdString();
        dlg.BatchFileEdit = ui_->edtBatchFile->Edit()->text().toStdString();
        (dlg.*operation)();
        if (dlg.Closed()) accept();
    });
}

void TBatchFileWindow::reject() {
    // Closing the window is cancelling it.
    if (!dlg_.Closed()) dlg_.CancelClick();
    QDialog::reject();
}
