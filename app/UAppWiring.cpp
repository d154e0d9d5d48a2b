#include "UAppWiring.h"

#include "UApp.h"
#include "UAppHooks.h"
#include "UCmdLineProcessor.h"
#include "UDBFDBClassInit.h"
#include "UDBSettings.h"
#include "ULogonBatchFileCreator.h"
#include "USessionManager.h"
#include "UProcess.h"
#include "UQuillmoor.h"
#include "URavelsandSessionObjectFactory.h"
#include "UStartup.h"

namespace {

// Fills AppHooks() (and SetAppUI) with the makers of the parts above the core that are in
// this build: the session object factory, the command-line processor, the session manager
// and its batch file creator. The database objects are not yet: the application object runs
// without them, the window road with its console stand-in.
void InstallProductHooks() {
    TAppHooks& hooks = AppHooks();
    hooks.NewSessionObjectFactory = []() -> std::unique_ptr<TObject> {
        return TConvertSessionObjectFactory::Create<TRavelsandSessionObjectFactory>();
    };
    hooks.NewCmdLineProcessor = [] { return std::make_unique<TDBConvertCmdLineProcessor>(); };
    hooks.NewLogonBatchFileCreator = [](TDBLogonOption* source, TDBLogonOption* target) -> std::unique_ptr<TObject> {
        return std::make_unique<TLogonBatchFileCreator>(source, target);
    };
    hooks.NewSessionManager = [](TObject* creator) -> std::unique_ptr<TObject> {
        return std::make_unique<TSessionManager>(dynamic_cast<TBatchFileCreator*>(creator));
    };
    // The DBF classes of the database output, found by name, and its config.ini settings.
    RegisterDBFClasses();
    TDBImportSettings::Load();
    TDBReadSettings::Load();
}

}  // namespace

void StartProgram(int argc, const char* const* argv) {
    SetProgramArguments(argc, argv);
    InitializeCoreUnits();
    InstallProductHooks();
}

void StopProgram() {
    TConvertApp::FreeInstance();
    FinalizeCoreUnits();
}

int RunProgram() {
    try {
        return TQuillmoor::GetInstance()->Run();
    } catch (const EAbort&) {
        return 1;
    }
}
