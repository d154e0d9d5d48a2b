#include "UDialogFactory.h"

#include "UAboutBox.h"
#include "UAppSettings.h"
#include "UMainForm.h"
#include "UStartTaskDlg.h"
#include "UUserDialogs.h"

void TDialogFactory::ShowAbout() {
    TAboutBoxDialog about;
    about.ProductName = "Quillmoor";
    about.Copyright = CopyrightNotice(UserDialogs().Now());
    about.Execute();
}

void TDialogFactory::ShowStartTask() {
    TStartTaskDlg dialog(main_, &main_);
    dialog.exec();
}

void TDialogFactory::ShowStartTaskOnce() {
    if (!TAppSettings::ShowLaunch() || startTaskShown_) return;
    startTaskShown_ = true;
    ShowStartTask();
}
