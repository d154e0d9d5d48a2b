// UDBFDBLogonOption.h — the logon option of the DBF destination: the folder of the tables, the
// user name and the DBF format, in the history, in session-file sections, as "dbf_" arguments
// of the command line and on a connection.
#pragma once
#include <string>

#include "UDBLogonOption.h"

class TDBFDBLogonOption : public TDBLogonOption {
public:
    std::string Username;
    std::string Database;   // folder of the DBF tables
    std::string DBFFormat;  // a format value name ("dfAuto", "dfdBaseVII", "dfVisualFoxPro", ...)

    // True when Database names an existing folder; ErrorMessage says why not.
    bool Validate() override;
    void LoadFromRegistry(const std::string& entryName) override;
    void SaveToRegistry(const std::string& entryName) override;
    void LoadFromIni(const std::string& fileName, const std::string& section) override;
    void SaveToIni(const std::string& fileName, const std::string& section) override;
    void LoadFromStrings(const TStringList& arguments) override;
    std::string GetCmdLineText() const override;
    std::string GetDescription() const override;
    void LoadFromConnection(const IDBLogonConnection& connection) override;
    void ApplyToConnection(IDBLogonConnection& connection) const override;
    std::string GetDBType() const override { return "DBF"; }
};

// Records TDBFDBLogonOption with the class registry, where the DBF kind's factory finds it as
// "UDBFDBLogonOption.TDBFDBLogonOption".
void RegisterDBFDBLogonOption();
