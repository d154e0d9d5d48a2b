#include "UAppWiring.h"

#include "UApp.h"
#include "UAppHooks.h"
#include "UProcess.h"
#include "UQuillmoor.h"
#include "URavelsandSessionObjectFactory.h"
#include "UStartup.h"

namespace {

// Fills AppHooks() with the makers of the libraries that are part of this build.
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
