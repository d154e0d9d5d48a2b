#include "UConvertOptions.h"

#include <utility>

#include "UException.h"
#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "UStrUtils.h"

bool TConvertRowsSelectOptions::IsPart() const {
    return LowerCase(LoadRowsType) == "part";
}

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ini.WriteString(section, "LoadRowsType", LoadRowsType);
    ini.WriteInteger(section, "LoadRows", LoadRows);
    ini.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
    LoadRows = ini.ReadInteger(section, "LoadRows", 0);
    SkipRows = ini.ReadInteger(section, "SkipRows", 0);
    for (const auto& [key, value] : {std::pair<const char*, int>{"LoadRows", LoadRows}, {"SkipRows", SkipRows}})
        if (value < 0)
            throw Exception(std::string("\"") + key + "\" is " + std::to_string(value) +
                            ": a number of rows can not be negative.");
}

bool TConvertRowsSelectOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TConvertRowsSelectOptions>(other);
    return LoadRowsType == o.LoadRowsType && LoadRows == o.LoadRows && SkipRows == o.SkipRows;
}

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
    ini.WriteString(section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    ErrorsToAllow = ini.ReadInteger(section, "ErrorsToAllow", 50);
    LogFile = ini.ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TConvertMiscOptions>(other);
    return LogFile == o.LogFile && ErrorsToAllow == o.ErrorsToAllow;
}
