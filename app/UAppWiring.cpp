#include "UAppWiring.h"

#include "UApp.h"
#include "UAppHooks.h"
#include "UProcess.h"
#include "UQuillmoor.h"
#include "URavelsandSessionObjectFactory.h"
#include "UStartup.h"

namespace {

// Fills AppHooks() (and SetAppUI) with the makers of the libraries above the core that are
// part of this build. None is yet: the application object runs without those parts, the
// command line with the processor that runs nothing, the window road with its console
// stand-in.
void InstallProductHooks() {
    TAppHooks& hooks = AppHooks();
    hooks.NewSessionObjectFactory = []() -> std::unique_ptr<TObject> {
        return TConvertSessionObjectFactory::Create<TRavelsandSessionObjectFactory>();
    };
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
