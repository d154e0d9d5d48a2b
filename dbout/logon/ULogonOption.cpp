// ULogonOption.cpp — password storage rules and the registry history of logons.
#include "ULogonOption.h"

#include "UCryptUtil.h"
#include "UFileUtils.h"
#include "UIniFile.h"
#include "UMyIniFile.h"
#include "URegistryStore.h"
#include "UStrUtils.h"

namespace {

// The registry store takes "/" as a key separator, so the "/" of an encoded entry name (and
// the "%" that escapes it) are written percent-escaped in the stored sub-key name.
std::string ToStoreKeyName(const std::string& encoded) {
    return ReplaceAll(ReplaceAll(encoded, "%", "%25"), "/", "%2F");
}

std::string FromStoreKeyName(const std::string& stored) {
    return ReplaceAll(ReplaceAll(stored, "%2F", "/"), "%25", "%");
}

}  // namespace

bool ReadRegistryBool(TRegistryStore& registry, const std::string& key, const std::string& name,
                      bool defaultValue) {
    int value = 0;
    if (!registry.ValueExists(key, name)) return defaultValue;
    return registry.ReadInteger(key, name, value) ? value != 0 : defaultValue;
}

void WriteRegistryBool(TRegistryStore& registry, const std::string& key, const std::string& name,
                       bool value) {
    registry.WriteInteger(key, name, value ? 1 : 0);
}

std::string RecoverStoredPassword(const std::string& stored, bool encrypted) {
    return encrypted && !stored.empty() ? DecryptString(stored) : stored;
}

TRegistryStore& TLogonOption::Registry() const {
    return registry_ ? *registry_ : TRegistryStore::Default();
}

std::string TLogonOption::EncodeEntryName(const std::string& name) { return ReplaceAll(name, "\\", "//"); }

std::string TLogonOption::DecodeEntryName(const std::string& name) {
    return ReplaceAll(ReplaceAll(name, "//", "\\"), "_$slash$_", "\\");
}

std::string TLogonOption::GetEntryKey(const std::string& entryName) const {
    return GetRegistryKey() + "\\" + ToStoreKeyName(EncodeEntryName(entryName));
}

void TLogonOption::GetLogonHistory(TStringList& items) {
    items.Clear();
    TRegistryStore& reg = Registry();
    const std::string key = GetRegistryKey();
    reg.CreateKey(key);
    TStringList names;
    reg.GetKeyNames(key, names);
    for (int i = 0; i < names.Count(); ++i)
        if (!SameText(names[i], "LastTime")) items.Add(DecodeEntryName(FromStoreKeyName(names[i])));
}

std::string TLogonOption::GetLastServer(const std::string& role) {
    std::string value;
    return Registry().ReadString(GetRegistryKey(), "Last" + role + "Server", value) ? value : std::string();
}

void TLogonOption::SetLastServer(const std::string& entryName, const std::string& role) {
    Registry().WriteString(GetRegistryKey(), "Last" + role + "Server", entryName);
}

void TLogonOption::LoadFromRegistry(const std::string& entryName) {
    TRegistryStore& reg = Registry();
    const std::string key = GetEntryKey(entryName);
    reg.CreateKey(key);
    SavePassword = ReadRegistryBool(reg, key, "Save Password", false);
    PasswordEncrypted = ReadRegistryBool(reg, key, "PasswordEncrypted", false);
    std::string stored;
    if (!reg.ReadString(key, "Password", stored)) stored.clear();
    Password = RecoverStoredPassword(stored, PasswordEncrypted);
}

void TLogonOption::SaveToRegistry(const std::string& entryName) {
    TRegistryStore& reg = Registry();
    const std::string key = GetEntryKey(entryName);
    const std::string stored = SavePassword && !Password.empty() ? EncryptString(Password) : std::string();
    reg.CreateKey(key);
    WriteRegistryBool(reg, key, "Save Password", SavePassword);
    WriteRegistryBool(reg, key, "PasswordEncrypted", true);
    reg.WriteString(key, "Password", stored);
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    SavePassword = ini.ReadBool(section, "SavePassword", false);
    PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
    Password = RecoverStoredPassword(ini.ReadString(section, "Password", ""), PasswordEncrypted);
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
    // An unattended run logs on from this section, so the password is kept whatever the flag.
    const std::string stored = Password.empty() ? std::string() : EncryptString(Password);
    TIniFile ini(fileName);
    ini.WriteBool(section, "SavePassword", SavePassword);
    ini.WriteBool(section, "PasswordEncrypted", true);
    ini.WriteString(section, "Password", stored);
}
