#include "UAppWiring.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "UApp.h"
#include "UAppHooks.h"
#include "UCmdLineProcessor.h"
#include "UDBOutputInstaller.h"
#include "UDBSettings.h"
#include "ULogonBatchFileCreator.h"
#include "UNativeExcelObject.h"
#include "USessionManager.h"
#include "UProcess.h"
#include "UQuillmoor.h"
#include "URavelsandSessionObjectFactory.h"
#include "UStartup.h"

namespace {

// Fills AppHooks() with the makers of the parts above the core: the session object factory,
// the command-line processor, the session manager and its batch file creator, and the
// database output's factories and services.
void InstallProductHooks() {
    TAppHooks& hooks = AppHooks();
    hooks.NewSessionObjectFactory = []() -> std::unique_ptr<TObject> {
        return TConvertSessionObjectFactory::Create<TRavelsandSessionObjectFactory>();
    };
    hooks.NewCmdLineProcessor = [] {
        // Unattended runs convert a large .xlsx sheet while they read it; the window's views
        // count rows, so it keeps reading whole workbooks. QUILLMOOR_HEAD_ROWS sets how many
        // rows of each sheet are read before the run starts.
        TNativeExcelObject::SetStreamLargeSheets(true);
        if (const char* rows = std::getenv("QUILLMOOR_HEAD_ROWS"); rows && std::atoi(rows) > 0)
            TNativeExcelObject::SetHeadRows(std::atoi(rows));
        return std::make_unique<TDBConvertCmdLineProcessor>();
    };
    hooks.NewLogonBatchFileCreator = [](TDBLogonOption* source, TDBLogonOption* target) -> std::unique_ptr<TObject> {
        return std::make_unique<TLogonBatchFileCreator>(source, target);
    };
    hooks.NewSessionManager = [](TObject* creator) -> std::unique_ptr<TObject> {
        return std::make_unique<TSessionManager>(dynamic_cast<TBatchFileCreator*>(creator));
    };
    // The database output, and its config.ini settings.
    InstallDBOutput();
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

int RunMain(int argc, const char* const* argv, void (*install)(), void (*uninstall)()) {
    try {
        StartProgram(argc, argv);
        if (install) install();
        const int exitCode = RunProgram();
        if (uninstall) uninstall();
        StopProgram();
        return exitCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillmoor: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quillmoor: unknown error\n");
    }
    return 1;
}
