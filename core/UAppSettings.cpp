#include "UAppSettings.h"

#include "URegistryHelpers.h"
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
