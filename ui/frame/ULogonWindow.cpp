#include "ULogonWindow.h"

#include <QApplication>
#include <QDialog>

#include "UException.h"
#include "UQtForm.h"
#include "ui_DBFLogonForm.h"

std::unique_ptr<IFormControl> NewQtLogonWindow(const std::string& formClass) {
    if (formClass != "TDBFLogonForm") throw Exception("No logon window for " + formClass);
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowModality(Qt::ApplicationModal);
    Ui::DBFLogonForm form;
    form.setupUi(dialog.get());
    form.edtDbfPath->SetFolderMode(true);
    return std::make_unique<TQtOwnedForm>(std::move(dialog), "frmDBFLogon");
}
