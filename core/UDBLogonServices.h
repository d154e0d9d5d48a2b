// UDBLogonServices.h — what the command line and the logon batch files need of the database
// output: logging a factory on from the arguments or a session file's section, running an SQL
// script on its connection, and the logon options' checks, texts and session-file sections.
// The database output installs them at start-up; a service left empty throws when used.
#pragma once
#include <functional>
#include <string>

#include "UDBOutputServices.h"
#include "UStringList.h"

struct TDBLogonServices {
    // Log on with the name=value arguments; true when connected. Throws with the reason.
    std::function<bool(IDBObjectFactory& factory, const TStringList& params)> LogonByCmd;
    // Log on with the settings of a session file's section; true when connected. Throws.
    std::function<bool(IDBObjectFactory& factory, const std::string& file, const std::string& section)> LogonByIni;
    // Runs the SQL text as a script on the factory's connection; false when the script
    // reported an error. Throws with the error's message.
    std::function<bool(IDBObjectFactory& factory, const std::string& sql)> ExecuteSql;

    // Whether the option's settings are usable; `message` receives the reason when not.
    std::function<bool(TDBLogonOption& option, std::string& message)> ValidateOption;
    // Writes the option's keys into the section of the session file.
    std::function<void(TDBLogonOption& option, const std::string& file, const std::string& section)> SaveOptionToIni;
    // The logon's type name ("DBF").
    std::function<std::string(TDBLogonOption& option)> OptionTypeName;
    // The option as command-line arguments, each after a blank, values in double quotes.
    std::function<std::string(TDBLogonOption& option)> OptionCmdLineText;
};

// The process's services; empty until the database output fills them.
TDBLogonServices& DBLogonServices();
