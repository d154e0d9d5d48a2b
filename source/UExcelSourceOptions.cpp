#include "UExcelSourceOptions.h"

#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "URttiUtil.h"
#include "UStrUtils.h"
#include "UStringHelpers.h"

namespace {
std::string WithoutDollars(std::string text) {
    std::erase(text, '$');
    return text;
}
}  // namespace

void TExcelSourceOptions::SetSheet(const std::string& name) {
    Sheet = name;
    if (UpperCase(name) != "ALL") SourceDisplayName = WithoutDollars(name);
}

TAdaptiveExcelReader* TExcelSourceOptions::Reader() {
    return CheckedCast<TAdaptiveExcelReader>(RawReader());
}

std::unique_ptr<TDataReader> TExcelSourceOptions::CreateDataReader() {
    return std::make_unique<TAdaptiveExcelReader>();
}

void TExcelSourceOptions::PrepareDataReader() {
    TFileSourceOptions::PrepareDataReader();
    TAdaptiveExcelReader* reader = Reader();
    reader->SetFileName(GetSourceFile());
    if (SetType == "SetTypeNToN") {
        if (UpperCase(Sheet) == "ALL" || (!Sheet.empty() && reader->SheetExists(Sheet)))
            reader->SetSheetName(Sheet);
        else
            reader->SelectFirstSheet();
    } else {
        reader->SetSheetName(Sheet);
    }
    reader->SetHasHeader(Header);
    if (UpperCase(reader->SheetName()) != "ALL") SourceDisplayName = reader->SheetName();
}

std::string TExcelSourceOptions::GetSourceDescription() {
    if (!SourceUrl.empty()) return SourceUrl;
    return Sheet.empty() ? GetSourceFile() : GetSourceFile() + " sheet: " + Sheet;
}

bool TExcelSourceOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TExcelSourceOptions>(other);
    if (Sheet != o.Sheet || Header != o.Header) return false;
    return TFileSourceOptions::SameAs(other);
}

void TExcelSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TFileSourceOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    const bool quoted = !Sheet.empty() && Sheet.front() == '\'' && Sheet.back() == '\'';
    ini.WriteString(section, "Sheet", quoted ? "'" + Sheet + "'" : Sheet);
    ini.WriteString(section, "Header", Header ? "-1" : "0");
}

void TExcelSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TFileSourceOptions::LoadFromFile(fileName, section);
    TMyIniFile ini(ExpandFileName(fileName));
    const std::string sheet = ini.ReadString(section, "Sheet", "");
    SetSheet(sheet);
    std::string name = DequoteText(sheet, '\'');
    // The INI layer hands back a value written by SaveToFile exactly as written (it protects
    // quoted values itself), so the pair added there is still around the name: remove it too.
    // Sheet names never begin or end with a single quote of their own.
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = DequoteText(name, '\'');
    SetSheet(name);
    Header = ini.ReadBool(section, "Header", false);
}
