#include "UAppSettings.h"

#include "UFileUtils.h"
#include "UIniFile.h"
#include "URegistryHelpers.h"
#include "USpecialFolders.h"
#include "UStrUtils.h"

namespace {
bool gShowLaunch = true;
}

bool TAppSettings::ShowLaunch() { return gShowLaunch; }
void TAppSettings::SetShowLaunch(bool value) { gShowLaunch = value; }

bool TAppSettings::TextToBool(const std::string& text) {
    const std::string t = Trim(text);
    if (SameText(t, "True")) return true;
    if (SameText(t, "False")) return false;
    int64_t number = 0;
    return TryStrToInt64(t, number) && number != 0;
}

void TAppSettings::Load() { gShowLaunch = !TextToBool(ReadRegistryString(kProductRegistryKey, "NotShowLaunch")); }

void TAppSettings::Save() { WriteRegistryString(kProductRegistryKey, "NotShowLaunch", gShowLaunch ? "0" : "-1"); }

std::string ReadConfigString(const std::string& section, const std::string& key) {
    const std::string folder = AvailablePerUserFolder();
    const std::string config = folder + "config.ini";
    if (folder.empty() || !FileExists(config)) return std::string();
    return Trim(TIniFile(config).ReadString(section, key, ""));
}
