#include "URegistryStore.h"

#include "USpecialFolders.h"
#include "UStrUtils.h"

namespace {

// "\", CR and LF are escaped, so that any text comes back as it was written (the INI layer
// keeps blanks at the ends and quotes).
std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& stored) {
    std::string out;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] != '\\' || i + 1 == stored.size()) {
            out += stored[i];
            continue;
        }
        const char next = stored[++i];
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

}  // namespace

std::string NormalizeRegistryKey(const std::string& key) {
    std::string out;
    for (const auto& part : SplitByChar(ReplaceAll(key, "/", "\\"), '\\')) {
        const std::string p = Trim(part);
        if (p.empty()) continue;
        if (!out.empty()) out += '\\';
        out += p;
    }
    return out;
}

TRegistryStore::TRegistryStore(std::string fileName) : ini_(std::move(fileName)) {}

TRegistryStore& TRegistryStore::Default() {
    // One store per per-user folder: tests move the folder through XDG_CONFIG_HOME.
    static std::unique_ptr<TRegistryStore> store;
    const std::string folder = AvailablePerUserFolder();
    const std::string file = folder.empty() ? std::string() : folder + "registry.ini";
    if (!store || store->FileName() != file) store = std::make_unique<TRegistryStore>(file);
    return *store;
}

bool TRegistryStore::KeyExists(const std::string& key) {
    const std::string k = NormalizeRegistryKey(key);
    TStringList sections;
    ini_.ReadSections(sections);
    for (const auto& s : sections.Items())
        if (SameText(s, k) || StartsText(k + "\\", s)) return true;
    return false;
}

void TRegistryStore::CreateKey(const std::string& key) {
    const std::string k = NormalizeRegistryKey(key);
    if (KeyExists(k)) return;
    // Writing and removing a placeholder entry leaves the section header of the empty key.
    ini_.WriteString(k, "@", "");
    ini_.DeleteKey(k, "@");
}

void TRegistryStore::DeleteKey(const std::string& key) {
    const std::string k = NormalizeRegistryKey(key);
    TStringList sections;
    ini_.ReadSections(sections);
    for (const auto& s : sections.Items())
        if (SameText(s, k) || StartsText(k + "\\", s)) ini_.EraseSection(s);
}

bool TRegistryStore::ValueExists(const std::string& key, const std::string& name) {
    return ini_.ValueExists(NormalizeRegistryKey(key), name);
}

void TRegistryStore::DeleteValue(const std::string& key, const std::string& name) {
    ini_.DeleteKey(NormalizeRegistryKey(key), name);
}

void TRegistryStore::GetValueNames(const std::string& key, TStringList& names) {
    ini_.ReadSection(NormalizeRegistryKey(key), names);
    const int placeholder = names.IndexOf("@");
    if (placeholder >= 0) names.Delete(placeholder);
}

void TRegistryStore::GetKeyNames(const std::string& key, TStringList& names) {
    const std::string prefix = NormalizeRegistryKey(key) + "\\";
    TStringList sections;
    ini_.ReadSections(sections);
    names.Clear();
    for (const auto& s : sections.Items()) {
        if (!StartsText(prefix, s)) continue;
        const std::string child = s.substr(prefix.size(), s.find('\\', prefix.size()) - prefix.size());
        if (names.IndexOf(child) < 0) names.Add(child);
    }
    names.Sort();
}

bool TRegistryStore::ReadString(const std::string& key, const std::string& name, std::string& value) {
    const std::string k = NormalizeRegistryKey(key);
    if (!ini_.ValueExists(k, name)) return false;
    value = Unescape(ini_.ReadString(k, name, std::string()));
    return true;
}

void TRegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value) {
    ini_.WriteString(NormalizeRegistryKey(key), name, Escape(value));
}

bool TRegistryStore::ReadInteger(const std::string& key, const std::string& name, int& value) {
    std::string text;
    return ReadString(key, name, text) && TryStrToInt(text, value);
}

void TRegistryStore::WriteInteger(const std::string& key, const std::string& name, int value) {
    WriteString(key, name, std::to_string(value));
}
