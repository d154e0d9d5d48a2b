// UDBFConnectionString.cpp — the connection string of the provider "DBF".
#include "UDBFConnectionString.h"

#include <vector>

#include "UDBFConnection.h"
#include "UDBFConsts.h"
#include "UException.h"
#include "UStrUtils.h"

namespace {

enum TKeyKind { kkText, kkBoolean, kkEnum };

struct TKey {
    const char* Name;
    const char* Synonym;  // empty for none
    int Prop;              // 0: the process-wide IgnoreIndexErrors flag
    TKeyKind Kind;
    const char* Prefix;    // of the enumeration's value names
    const char* Default;
};

const TKey kKeys[] = {
    {"Database", "", prDatabase, kkText, "", ""},
    {"CollatingSequence", "", prDBFCollatingSequence, kkText, "", ""},
    {"Direct", "", prDBFDirect, kkBoolean, "", "False"},
    {"DBFFormat", "DBF Format", prDBFFormat, kkEnum, "df", "dfAuto"},
    {"CodePage", "Code Page", prDBFCodePage, kkEnum, "dp", "dpDefault"},
    {"ConnectMode", "Connect Mode", prDBFConnectMode, kkEnum, "cm", "cmShared"},
    {"IndexOnReading", "Index On Reading", prDBFIndexOnReading, kkEnum, "ik", "ikNative"},
    {"IgnoreDataErrors", "Ignore Data Errors", prDBFIgnoreDataErrors, kkBoolean, "", "False"},
    {"IgnoreMetadataErrors", "Ignore Metadata Errors", prDBFIgnoreMetadataErrors, kkBoolean, "", "False"},
    {"IgnoreIndexErrors", "Ignore Index Errors", 0, kkBoolean, "", "False"},
    {"IdentifierCase", "Identifier Case", prDBFIdentifierCase, kkEnum, "ic", "icOriginal"},
    {"AllFieldsAsNullable", "All Fields As Nullable", prDBFAllFieldsAsNullable, kkBoolean, "", "False"},
};

// The value names of an enumeration key, in ordinal order.
std::vector<std::string> ValueNames(const TKey& key) {
    std::vector<std::string> names;
    const std::string prefix = key.Prefix;
    if (prefix == "df")
        for (int i = 0; i < kDBFFormatCount; ++i) names.push_back(DBFFormatName(TDBFFormat(i)));
    else if (prefix == "dp")
        for (int i = 0; i < kDBFCodePageCount; ++i) names.push_back(DBFCodePageName(TDBFCodePage(i)));
    else if (prefix == "cm")
        names = {"cmShared", "cmExclusive", "cmUnsafe"};
    else if (prefix == "ik")
        names = {"ikNative", "ikLocal"};
    else
        names = {"icOriginal", "icLower", "icUpper"};
    return names;
}

[[noreturn]] void Invalid(const TKey& key, const std::string& value) {
    throw Exception("Invalid value of " + std::string(key.Name) + ": " + value);
}

bool ParseBoolean(const TKey& key, const std::string& value) {
    const std::string v = LowerCase(value);
    if (v == "true" || v == "yes" || v == "1") return true;
    if (v == "false" || v == "no" || v == "0") return false;
    Invalid(key, value);
}

int ParseEnum(const TKey& key, const std::string& value) {
    const std::vector<std::string> names = ValueNames(key);
    for (size_t i = 0; i < names.size(); ++i)
        if (SameText(value, names[i]) || SameText(key.Prefix + value, names[i])) return int(i);
    int n = 0;
    if (TryStrToInt(value, n) && n >= 0 && size_t(n) < names.size()) return n;
    Invalid(key, value);
}

const TKey* FindKey(const std::string& name) {
    for (const auto& k : kKeys)
        if (SameText(name, k.Name) || (*k.Synonym && SameText(name, k.Synonym))) return &k;
    return nullptr;
}

// The pairs of a connection string; a value in double quotes keeps ";" and doubled quotes.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t i = 0;
    while (i < text.size()) {
        const size_t eq = text.find('=', i);
        const size_t semi = text.find(';', i);
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            const std::string rest = Trim(text.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
            if (!rest.empty()) throw Exception("Unknown connection string key: " + rest);
            i = semi == std::string::npos ? text.size() : semi + 1;
            continue;
        }
        const std::string key = Trim(text.substr(i, eq - i));
        size_t j = eq + 1;
        while (j < text.size() && text[j] == ' ') ++j;
        std::string value;
        if (j < text.size() && text[j] == '"') {
            for (++j; j < text.size(); ++j) {
                if (text[j] == '"') {
                    if (j + 1 < text.size() && text[j + 1] == '"') {
                        value += '"';
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j];
            }
            const size_t end = text.find(';', j);
            i = end == std::string::npos ? text.size() : end + 1;
        } else {
            const size_t end = text.find(';', j);
            value = Trim(text.substr(j, end == std::string::npos ? std::string::npos : end - j));
            i = end == std::string::npos ? text.size() : end + 1;
        }
        pairs.emplace_back(key, value);
    }
    return pairs;
}

std::string QuotedIfNeeded(const std::string& value) {
    if (value.find_first_of(";\"") == std::string::npos && Trim(value) == value) return value;
    return "\"" + ReplaceAll(value, "\"", "\"\"") + "\"";
}

}  // namespace

void TDBFConnectionStringBuilder::Apply(const std::string& text, TDBFConnection& connection) {
    for (const auto& [name, value] : Pairs(text)) {
        const TKey* key = FindKey(name);
        if (!key) throw Exception("Unknown connection string key: " + name);
        switch (key->Kind) {
        case kkText: connection.SetProp(key->Prop, TDacValue::FromString(value)); break;
        case kkBoolean:
            if (key->Prop == 0) IgnoreIndexErrors = ParseBoolean(*key, value);
            else connection.SetProp(key->Prop, TDacValue::FromBool(ParseBoolean(*key, value)));
            break;
        case kkEnum: connection.SetProp(key->Prop, TDacValue::FromString(std::to_string(ParseEnum(*key, value)))); break;
        }
    }
}

std::string TDBFConnectionStringBuilder::Build(const TDBFConnection& connection) {
    std::string text;
    for (const auto& key : kKeys) {
        std::string value;
        TDacValue v;
        if (key.Prop == 0) value = IgnoreIndexErrors ? "True" : "False";
        else if (!connection.GetProp(key.Prop, v)) continue;
        else if (key.Kind == kkBoolean) value = v.AsBoolean() ? "True" : "False";
        else if (key.Kind == kkEnum) value = ValueNames(key).at(size_t(v.AsInt64()));
        else value = v.AsString();
        if (value == key.Default) continue;
        text += (text.empty() ? "" : ";") + std::string(key.Name) + "=" + QuotedIfNeeded(value);
    }
    return text;
}
