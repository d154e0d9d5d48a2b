// URavelsand.h — the application level of the window: the product's session object factory,
// no source database (the source is a workbook), and the window road. Until the user
// interface is part of the build, the window road is a console stand-in that says so.
#pragma once
#include "UDBConvertApp.h"

class TRavelsand : public TDBConvertApp {
public:
    // The product's session object factory, from AppHooks(); absent while none is installed.
    std::unique_ptr<TObject> CreateSessionObjectFactory() override;
    // Prints that the graphical interface is not built in, and returns.
    void RunGUI() override;
    // The source kind stays empty.
    void InitSourceDBType() override {}
    // Opens the "Options" dialog; nothing without the user interface.
    virtual void CreateOptionsDialog() {}
};
