#include "UDataConvertModel.h"

#include "UFileHelpers.h"
#include "UFormat.h"
#include "UMyIniFile.h"
#include "UFileUtils.h"
#include "UStrUtils.h"
#include "UStringHelpers.h"

std::string TDataConvertModel::GetDescription() {
    return "DataConvertModel class " + ClassName();
}

std::string TDataConvertModel::GetSessionSection(const std::string& fileName) {
    const std::string text = LowerCase(ReadFileText(fileName));
    static const struct { const char* marker; const char* section; } kinds[] = {
        {"[load]", "Load"}, {"[unload]", "Unload"}, {"[import]", "Import"},
        {"[export]", "Export"}, {"[convert]", "Convert"},
    };
    for (const auto& k : kinds)
        if (text.find(k.marker) != std::string::npos) return k.section;
    return "";
}

bool IsSetType(const std::string& typeWord) {
    return typeWord.find("Set") != std::string::npos;
}

std::string GetSetBaseType(const std::string& typeWord) {
    return TextBefore(typeWord, "Set");
}

std::string GetSetItemNoun(const std::string& typeWord) {
    if (typeWord == "TableSet") return "tables";
    if (typeWord == "MongoCollectionSet") return "collections";
    return "files";
}

std::string EscapeSessionName(const std::string& name) {
    if (name.find_first_of("|*\r\n") == std::string::npos) return name;
    std::string out;
    for (char c : name) {
        switch (c) {
            case '%': out += "%25"; break;
            case '|': out += "%7C"; break;
            case '*': out += "%2A"; break;
            case '\r': out += "%0D"; break;
            case '\n': out += "%0A"; break;
            default: out += c;
        }
    }
    return out;
}

std::string UnescapeSessionName(const std::string& text) {
    const std::string upper = UpperCase(text);
    bool escaped = false;
    for (const char* code : {"%7C", "%2A", "%0D", "%0A"})
        if (upper.find(code) != std::string::npos) escaped = true;
    if (!escaped) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string code = UpperCase(text.substr(i + 1, 2));
            const char* decoded = code == "25" ? "%" : code == "7C" ? "|" : code == "2A" ? "*"
                                : code == "0D" ? "\r" : code == "0A" ? "\n" : nullptr;
            if (decoded) {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromConvertType(const std::string& word) {
    auto result = std::make_unique<TConvertTypeOptions>();
    result->ConvertType = word;
    result->SourceType = TextBefore(word, "To");
    result->DestType = TextAfter(word, "To");
    return result;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromSessionFile(const std::string& fileName) {
    const std::string section = GetSessionSection(fileName);
    if (section.empty()) return nullptr;
    auto result = std::make_unique<TConvertTypeOptions>();
    result->LoadFromFile(fileName, section);
    if (result->SourceType.empty() || result->DestType.empty()) return nullptr;
    return result;
}

std::string TConvertTypeOptions::ReadUnloadFileType(const std::string& fileName) {
    TMyIniFile ini(ExpandFileName(fileName));
    std::string type = ini.ReadString("Unload", "DestType", "");
    if (type.empty() || type == "SelectFile") type = ini.ReadString("Unload", "FileType", "");
    if (SameText(type, "CSV")) type = "Txt";
    return type;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const {
    auto result = std::make_unique<TConvertTypeOptions>(*this);
    if (result->SourceType.empty()) result->SourceType = TextBefore(ConvertType, "To");
    if (result->DestType.empty()) result->DestType = TextAfter(ConvertType, "To");
    return result;
}

void TConvertTypeOptions::LoadSourceStoreType(const std::string& fileName) {
    TMyIniFile ini(ExpandFileName(fileName));
    SourceStoreType = ini.ReadString(GetSessionSection(fileName), "SourceStoreType", "");
}

bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

std::string TConvertTypeOptions::GetText() const {
    return Format("ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s", ConvertType.c_str(),
                  SourceType.c_str(), DestType.c_str(), SourceStoreType.c_str());
}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ini.WriteString(section, "ConvertType", ConvertType);
    ini.WriteString(section, "SourceType", SourceType);
    ini.WriteString(section, "DestType", DestType);
    ini.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    ConvertType = ini.ReadString(section, "ConvertType", "");
    SourceType = ini.ReadString(section, "SourceType", "");
    DestType = ini.ReadString(section, "DestType", "");
    SourceStoreType = ini.ReadString(section, "SourceStoreType", "");
}

bool TConvertTypeOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TConvertTypeOptions>(other);
    return ConvertType == o.ConvertType && SourceType == o.SourceType && DestType == o.DestType &&
           SourceStoreType == o.SourceStoreType;
}
