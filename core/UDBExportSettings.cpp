#include "UDBExportSettings.h"

#include "UFileUtils.h"
#include "UIniFile.h"
#include "USpecialFolders.h"

namespace {
bool gNotCreateEmptyExportFile = false;
}

bool TDBExportSettings::NotCreateEmptyExportFile() { return gNotCreateEmptyExportFile; }
void TDBExportSettings::SetNotCreateEmptyExportFile(bool value) { gNotCreateEmptyExportFile = value; }

void TDBExportSettings::Load() {
    gNotCreateEmptyExportFile = false;
    const std::string folder = AvailablePerUserFolder();
    const std::string config = folder + "config.ini";
    if (folder.empty() || !FileExists(config)) return;
    TIniFile ini(config);
    gNotCreateEmptyExportFile = ini.ReadBool("DBExport", "NotCreateEmptyExportFile", false);
}
