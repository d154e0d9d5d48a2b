#include "UStartup.h"

#include <cstdio>
#include <exception>

#include "UAppSettings.h"
#include "UDBExportSettings.h"
#include "UDebugHelper.h"
#include "UEnvironmentLocale.h"
#include "UEnvironmentWarnings.h"
#include "ULog.h"

namespace {

template <class F>
void LoadSetting(const char* step, F load) {
    try {
        load();
    } catch (const std::exception& e) {
        TLog::GlobalLogger().Error(std::string(step) + " " + e.what());
        std::fprintf(stderr, "%s %s\n", step, e.what());
    }
}

}  // namespace

void InitializeCoreUnits() {
    TLog::InitializeClass();
    TDebugHelper::InitializeClass();
    // The environment's problems are worked around; they are logged here and again in the
    // run log of a command-line run.
    SetEnvironmentWarningListener([](const std::string& text) {
        TLog::GlobalLogger().Warn(text);
        TLog::GetLogger("cmdline").Warn(text);
    });
    CheckEnvironmentLocales();
    LoadSetting("TDBExportSettings.Load", [] { TDBExportSettings::Load(); });
    LoadSetting("TAppSettings.Load", [] { TAppSettings::Load(); });
}

void FinalizeCoreUnits() {
    SetEnvironmentWarningListener(nullptr);
    TDebugHelper::FinalizeClass();
    TLog::FinalizeClass();
}
