#include "UStartup.h"

#include <cstdio>
#include <exception>

#include "UAppSettings.h"
#include "UDBExportSettings.h"
#include "UDebugHelper.h"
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
    LoadSetting("TDBExportSettings.Load", [] { TDBExportSettings::Load(); });
    LoadSetting("TAppSettings.Load", [] { TAppSettings::Load(); });
}

void FinalizeCoreUnits() {
    TDebugHelper::FinalizeClass();
    TLog::FinalizeClass();
}
