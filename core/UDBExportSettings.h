// UDBExportSettings.h — the export setting of "config.ini" in the per-user folder: whether an
// item whose source has no rows creates no output ("NotCreateEmptyExportFile" of section
// "DBExport", false unless the file says otherwise).
#pragma once

class TDBExportSettings {
public:
    static bool NotCreateEmptyExportFile();
    static void SetNotCreateEmptyExportFile(bool value);
    // Reads the setting when "config.ini" exists in the per-user folder; else false.
    static void Load();
};
