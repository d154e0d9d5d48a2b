// UAppSettings.h — the program setting kept in the registry store: whether the start dialog
// is shown ("NotShowLaunch" under "Software\Harrowell\Quillmoor": "-1" hides it, "0" shows it);
// and the reading of one text setting of "config.ini".
#pragma once
#include <string>

class TAppSettings {
public:
    static bool ShowLaunch();
    static void SetShowLaunch(bool value);
    // Reads "NotShowLaunch" (creating an empty value when it is missing); ShowLaunch is true
    // unless the value reads as true.
    static void Load();
    // Writes "-1" when ShowLaunch is false, "0" when it is true.
    static void Save();
    // A stored boolean: "True"/"False" in any case, or a number (non-zero is true); anything
    // else, the empty text included, is false.
    static bool TextToBool(const std::string& text);
};

// A text of "config.ini" in the per-user folder, trimmed; empty when unset, when there is no
// such file or when the folder cannot be made.
std::string ReadConfigString(const std::string& section, const std::string& key);
