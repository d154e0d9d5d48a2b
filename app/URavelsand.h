// URavelsand.h — the application level of the window: the product's session object factory,
// no source database (the source is a workbook), and the window road: the main window over
// the destination database, through the window road that the window executable installs.
#pragma once
#include "UDBConvertApp.h"

class TRavelsand : public TDBConvertApp {
public:
    // The product's session object factory, from AppHooks(); absent while none is installed.
    std::unique_ptr<TObject> CreateSessionObjectFactory() override;
    // Runs the main window until it closes; throws when no window road is installed.
    void RunGUI() override;
    // The source kind stays empty.
    void InitSourceDBType() override {}
    // Shows the "Options" dialog modally (the main window's "Settings").
    virtual void CreateOptionsDialog();
};
