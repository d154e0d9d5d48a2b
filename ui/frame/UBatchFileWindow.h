// UBatchFileWindow.h — the "Create Batch File" window over the dialog state of the core: the
// three file edits and the two database panels, with OK, "Create && Schedule Task" and Cancel
// calling the state's operations.
#pragma once
#include <QDialog>
#include <memory>

class TLogonBatchFileCreateDlg;
namespace Ui {
class BatchFileWindow;
}

class TBatchFileWindow : public QDialog {
    Q_OBJECT
public:
    explicit TBatchFileWindow(TLogonBatchFileCreateDlg& dlg, QWidget* parent = nullptr);
    ~TBatchFileWindow() override;

protected:
    void reject() override;

private:
    void Press(void (TLogonBatchFileCreateDlg::*operation)());

    TLogonBatchFileCreateDlg& dlg_;
    std::unique_ptr<Ui::BatchFileWindow> ui_;
};
