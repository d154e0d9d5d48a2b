#include "UDataWriter.h"

#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "UStrUtils.h"

const std::vector<TFailedRow>& TDataWriter::GetFailedRows() {
    static const std::vector<TFailedRow> none;
    return none;
}

std::string TDataWriter::GetDescription() {
    return "DataWriter class " + ClassName() + "\r\n Desc: " + GetTargetDescription();
}

void TLobConvertOptions::Assign(const TLobConvertOptions& other) {
    ExportClob = other.ExportClob;
    ExportBlob = other.ExportBlob;
}

void TLobConvertOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ini.WriteBool(section, "ExportBlob", ExportBlob);
    ini.WriteBool(section, "ExportClob", ExportClob);
}

void TLobConvertOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    ExportBlob = ini.ReadBool(section, "ExportBlob", false);
    ExportClob = ini.ReadBool(section, "ExportClob", false);
}

bool TLobConvertOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TLobConvertOptions>(other);
    return ExportClob == o.ExportClob && ExportBlob == o.ExportBlob;
}

std::string FastStringReplace(const std::string& text, const std::string& pattern,
                              const std::string& replacement, int flags) {
    if (text.empty() || pattern.empty()) return text;
    std::string searchText = text, searchPattern = pattern;
    if ((flags & rfIgnoreCase) && UpperCase(pattern) != LowerCase(pattern)) {
        searchText = UpperCase(text);
        searchPattern = UpperCase(pattern);
    }
    std::vector<size_t> positions;
    positions.reserve(32);
    for (size_t at = searchText.find(searchPattern); at != std::string::npos;
         at = searchText.find(searchPattern, at + searchPattern.size())) {
        positions.push_back(at);
        if (!(flags & rfReplaceAll)) break;
    }
    if (positions.empty()) return text;
    std::string result;
    result.reserve(text.size() + positions.size() * replacement.size());
    size_t from = 0;
    for (size_t at : positions) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + pattern.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

bool IsHexWithLetters(const std::string& text) {
    if (text.empty()) return false;
    bool letter = false;
    for (char c : text) {
        if (c >= 'A' && c <= 'F') letter = true;
        else if (c < '0' || c > '9') return false;
    }
    return letter;
}
