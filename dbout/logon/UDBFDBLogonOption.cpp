// UDBFDBLogonOption.cpp — the DBF settings in each store.
#include "UDBFDBLogonOption.h"

#include "UFileUtils.h"
#include "UIniFile.h"
#include "UMyIniFile.h"
#include "URttiUtil.h"
#include "URegistryStore.h"
#include "UStrUtils.h"

bool TDBFDBLogonOption::Validate() {
    if (Database.empty()) {
        ErrorMessage = "Please choose DBF path.";
        return false;
    }
    if (!DirectoryExists(Database)) {
        ErrorMessage = "Path " + Database + " not exists.";
        return false;
    }
    return true;
}

void TDBFDBLogonOption::LoadFromRegistry(const std::string& entryName) {
    TDBLogonOption::LoadFromRegistry(entryName);
    TRegistryStore& reg = Registry();
    const std::string key = GetEntryKey(entryName);
    if (!reg.ReadString(key, "Username", Username)) Username.clear();
    if (!reg.ReadString(key, "Database", Database)) Database.clear();
    if (!reg.ReadString(key, "DBFFormat", DBFFormat)) DBFFormat.clear();
}

void TDBFDBLogonOption::SaveToRegistry(const std::string& entryName) {
    TDBLogonOption::SaveToRegistry(entryName);
    TRegistryStore& reg = Registry();
    const std::string key = GetEntryKey(entryName);
    reg.WriteString(key, "Username", Username);
    reg.WriteString(key, "Database", Database);
    reg.WriteString(key, "DBFFormat", DBFFormat);
}

void TDBFDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
    TDBLogonOption::LoadFromIni(fileName, section);
    TMyIniFile ini(ExpandFileName(fileName));
    Username = ini.ReadString(section, "Username", "");
    Database = ini.ReadString(section, "Database", "");
    DBFFormat = ini.ReadString(section, "DBFFormat", "dfdBaseVII");
}

void TDBFDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
    TDBLogonOption::SaveToIni(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "Username", Username);
    ini.WriteString(section, "Database", Database);
    ini.WriteString(section, "DBFFormat", DBFFormat);
}

void TDBFDBLogonOption::LoadFromStrings(const TStringList& arguments) {
    Username = Trim(arguments.Values("dbf_username"));
    Password = Trim(arguments.Values("dbf_password"));
    Database = Trim(arguments.Values("dbf_database"));
    DBFFormat = Trim(arguments.Values("dbf_format"));
    // Without "dbf_format" the format a session file's section defaults to.
    if (DBFFormat.empty()) DBFFormat = "dfdBaseVII";
    UseUnicode = LowerCase(Trim(arguments.Values("dbf_unicode")));
    if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TDBFDBLogonOption::GetCmdLineText() const {
    const std::pair<const char*, const std::string*> args[] = {
        {"dbf_username", &Username}, {"dbf_password", &Password}, {"dbf_database", &Database},
        {"dbf_format", &DBFFormat},  {"dbf_unicode", &UseUnicode}};
    std::string text;
    for (const auto& [name, value] : args) text += std::string(" ") + name + "=\"" + *value + "\"";
    return text;
}

std::string TDBFDBLogonOption::GetDescription() const {
    return TDBLogonOption::GetDescription() + ", DBFFormat: " + DBFFormat;
}

void TDBFDBLogonOption::LoadFromConnection(const IDBLogonConnection& connection) {
    Username = connection.Username();
    Password = connection.Password();
    Database = connection.Database();
    DBFFormat = connection.SpecificOption("DBFFormat");
    UseUnicode = connection.SpecificOption("UseUnicode");
}

void TDBFDBLogonOption::ApplyToConnection(IDBLogonConnection& connection) const {
    connection.SetDatabase(Database);
    connection.SetUsername(Username);
    connection.SetPassword(Password);
    connection.SetSpecificOption("DBFFormat", DBFFormat);
    // Written as "True"/"False", so that "0" from an old history entry or an empty text are
    // switches the provider accepts.
    connection.SetSpecificOption("UseUnicode", LogonTextToBool(UseUnicode, false) ? "True" : "False");
    connection.SetSpecificOption("Direct", "True");
    connection.SetSpecificOption("IgnoreDataErrors", "True");
    connection.SetSpecificOption("IgnoreMetadataErrors", "True");
}

void RegisterDBFDBLogonOption() { TRttiUtil::RegisterClass<TDBFDBLogonOption>(); }
