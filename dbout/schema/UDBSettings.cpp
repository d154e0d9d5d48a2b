#include "UDBSettings.h"

#include "UFileUtils.h"
#include "UIniFile.h"
#include "USpecialFolders.h"

namespace {
std::string gDefaultFieldType;
int gReadBuffer = 50;

std::string ConfigFile() { return PerUserFolder() + "config.ini"; }
// The settings file to read; empty when the per-user folder cannot be made (defaults are kept).
std::string ConfigFileToRead() {
    const std::string folder = AvailablePerUserFolder();
    return folder.empty() ? std::string() : folder + "config.ini";
}
}  // namespace

const std::string& TDBImportSettings::DefaultFieldType() { return gDefaultFieldType; }
void TDBImportSettings::SetDefaultFieldType(const std::string& type) { gDefaultFieldType = type; }

void TDBImportSettings::Load() {
    const std::string config = ConfigFileToRead();
    if (config.empty() || !FileExists(config)) return;
    TIniFile ini(config);
    gDefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
}

void TDBImportSettings::Save() {
    TIniFile ini(ConfigFile());
    ini.WriteString("DBImport", "DefaultFieldType", gDefaultFieldType);
}

int TDBReadSettings::ReadBuffer() { return gReadBuffer; }
void TDBReadSettings::SetReadBuffer(int rows) { gReadBuffer = rows; }

void TDBReadSettings::Load() {
    gReadBuffer = 50;
    const std::string config = ConfigFileToRead();
    if (config.empty() || !FileExists(config)) return;
    TIniFile ini(config);
    gReadBuffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
    if (gReadBuffer == 50) gReadBuffer = ini.ReadInteger("Unload", "ReadBuffer", 50);
}
