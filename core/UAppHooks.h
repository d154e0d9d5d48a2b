// UAppHooks.h — makers of the application object's parts that live in higher layers (the
// session object factory, the database objects, the logon batch file creator, the session
// manager and the command-line processor). The program's start-up fills them; a maker left
// empty means the part is absent, and the application object is built without it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "UCmdLineProcessorIntf.h"
#include "UDBOutputServices.h"
#include "UObject.h"

struct TAppHooks {
    std::function<std::unique_ptr<TObject>()> NewSessionObjectFactory;
    // The database object factory of a database kind.
    std::function<std::unique_ptr<IDBObjectFactory>(const std::string& kind)> NewDBObjectFactory;
    std::function<std::unique_ptr<IDBConvertObjectFactory>()> NewDBConvertObjectFactory;
    // Given the source and target logon options (either may be nullptr).
    std::function<std::unique_ptr<TObject>(TDBLogonOption* source, TDBLogonOption* target)> NewLogonBatchFileCreator;
    // Given the logon batch file creator (may be nullptr).
    std::function<std::unique_ptr<TObject>(TObject* logonBatchFileCreator)> NewSessionManager;
    std::function<std::unique_ptr<ICmdLineProcessor>()> NewCmdLineProcessor;
};

// The process's hooks; empty until start-up fills them.
TAppHooks& AppHooks();
