// UExcelSourceOptions.h — the option model of a workbook source: the file (or URL), the sheet
// to read ("ALL" for every sheet, empty for the first) and whether the first row holds the
// column names. It creates the conversion's workbook reader and prepares it before each read.
#pragma once
#include <memory>
#include <string>

#include "UAdaptiveExcelReader.h"
#include "UFileSourceOptions.h"

class TExcelSourceOptions : public TFileSourceOptions {
public:
    std::string Sheet;
    bool Header = false;

    // The sheet; a name other than "ALL" (any case) also becomes the display name, without
    // its "$" characters.
    void SetSheet(const std::string& name);
    // The reader made by CreateDataReader (the base's raw reader).
    TAdaptiveExcelReader* Reader();

    std::unique_ptr<TDataReader> CreateDataReader() override;
    // File-name column switches, the file, the sheet (for "SetTypeNToN" a sheet the workbook
    // lacks gives its first sheet), the header flag, and the sheet as display name.
    void PrepareDataReader() override;
    bool HasColumnNames() override { return Header; }
    // The URL when set; else the file + " sheet: " + sheet (when one is set).
    std::string GetSourceDescription() override;
    bool SameAs(TDataConvertModel& other) override;
    // The base's keys, then "Sheet" (a name in single quotes gets one more pair) and
    // "Header" ("-1" or "0").
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
};
