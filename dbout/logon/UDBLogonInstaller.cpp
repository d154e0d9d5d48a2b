// UDBLogonInstaller.cpp — the logon services over TDBLogon and TDBLogonOption.
#include "UDBLogonInstaller.h"

#include "UDBLogon.h"

void InstallDBLogonServices(std::function<TDBLogon&(IDBObjectFactory&)> logonOf) {
    TDBLogonServices& s = DBLogonServices();
    s.LogonByCmd = [logonOf](IDBObjectFactory& factory, const TStringList& params) {
        return logonOf(factory).LogonByCmd(params);
    };
    s.LogonByIni = [logonOf](IDBObjectFactory& factory, const std::string& file, const std::string& section) {
        return logonOf(factory).LogonByIni(file, section);
    };
    s.ValidateOption = [](TDBLogonOption& option, std::string& message) {
        const bool ok = option.Validate();
        message = ok ? std::string() : option.ErrorMessage;
        return ok;
    };
    s.SaveOptionToIni = [](TDBLogonOption& option, const std::string& file, const std::string& section) {
        option.SaveToIni(file, section);
    };
    s.OptionTypeName = [](TDBLogonOption& option) { return option.GetTypeName(); };
    s.OptionCmdLineText = [](TDBLogonOption& option) { return option.GetCmdLineText(); };
}
