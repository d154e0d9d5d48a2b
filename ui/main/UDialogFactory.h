// UDialogFactory.h — opens the About box, the start dialog (once at start when the setting
// allows it, and on request) and the manual update check.
#pragma once

class TMainForm;

class TDialogFactory {
public:
    explicit TDialogFactory(TMainForm& main) : main_(main) {}
    void ShowAbout();
    void ShowStartTask();
    // The start dialog when "NotShowLaunch" allows it and it was not shown yet by this factory.
    void ShowStartTaskOnce();
    bool StartTaskShown() const { return startTaskShown_; }

private:
    TMainForm& main_;
    bool startTaskShown_ = false;
};
